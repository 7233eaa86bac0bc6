#pragma once
// The model parameter panel: a scrolling grid of label/edit cells over the parameters of
// one model type, with its own scroll bar and "Parameters" group box. It is a child area
// that any window or dialog embeds at a rectangle of its client area:
//
//   ModelParameterPanel panel;
//   panel.CreateIn(hostWindow, rect);          // once; Place(rect) when the host resizes
//   panel.ShowValues(type, slots);             // library mode: edits the value slots
//   panel.ShowTexts(type, &texts);             // text mode: edits one text per parameter
//   panel.onModified = [..] { .. };            // a value or text changed
//
// The grid is a fixed pool of 110 cells created once; scrolling rewrites their texts.
// Cells fill row by row (as many pairs a row as the width holds, or a fixed number); Up, Down, Page Up and Page Down in a cell move and scroll.

#include <functional>
#include <string>
#include <vector>

#include "sim/devices/model_types.h"
#include "platform/dialog.h"

namespace ob7 {

class ModelParameterPanel : public platform::Dialog {
public:
    static constexpr int kCells = 110;
    static constexpr int kFirstLabel = 1000, kFirstEdit = 2000;
    static constexpr int kScrollBar = 12405, kGroupBox = 12412;
    // Commands of the keys in a cell.
    static constexpr int kCmdUp = 762, kCmdDown = 763, kCmdPageUp = 17640, kCmdPageDown = 17641;
    // Text mode: the text of a parameter without a value (a blank cell stores it).
    static constexpr const char* kUndefined = "undefined";

    ModelParameterPanel();

    bool CreateIn(platform::Window& host, const platform::Rect& where);
    // Moves the panel and lays the cells out again for its new size.
    void Place(const platform::Rect& where);

    // Library mode: `values` holds one slot per parameter of the type (the caller keeps
    // it). Text mode: one text per parameter (the caller keeps the vector). Null shows
    // no model: every cell hidden.
    void ShowValues(int modelType, ModelValueSlot* values);
    void ShowTexts(int modelType, std::vector<std::string>* texts);

    // Called after a commit changed the value or the text.
    std::function<void()> onModified;
    // Enter in a cell, once the cell is committed: the host's OK (unset: nothing).
    std::function<void()> onEnter;
    // Text mode: defines substituted into a text before it is checked (none by default).
    std::function<std::string(const std::string&)> substituteDefines;
    // The status-line prompt of the cell under the mouse (empty when it holds nothing).
    std::function<void(const std::string&)> onPrompt;

    // Enables or disables every label and edit and the scroll bar.
    void EnableCells(bool enabled);
    // While the cells are enabled, the edits of the parameters it refuses stay greyed
    // (every edit is typed in when it is unset). EnableCells applies a change of it.
    std::function<bool(int index)> editable;
    // A fixed number of pairs in a row (1 to 4); 0 fits as many as the width holds.
    void SetColumns(int columns);
    // Shows the stored texts or values again (after the caller changed them).
    void Refill() { FillRows(false); }

    // Commits the cell that has the focus (before a save or a command reads the values).
    void CommitFocused();
    // Go To: the parameter named (or aliased) by the text, else the first whose name
    // starts with it; scrolls it into view and selects its text. False when none.
    bool GoToParameter(const std::string& text);
    // Scrolls by a scroll-bar request (LineUp, LineDown, PageUp, PageDown, Track/Position).
    void Scroll(platform::ScrollCode code, int position = 0);

    int ModelType() const { return modelType_; }
    // The height the rows shown take (with the group box's caption), in pixels.
    int UsedHeight() const { return usedHeight_; }
    int Columns() const { return columns_; }
    int VisibleCells() const { return visible_; }
    int ScrollPosition() const { return scroll_; }
    // The parameter shown by the edit of that control id.
    int ParameterIndexFromId(int id) const { return scroll_ * columns_ + id - kFirstEdit; }
    // The edit id that shows parameter `index`, or 0 when it is scrolled out of view.
    int EditIdOfParameter(int index) const;
    // The text a cell shows for a parameter.
    std::string DisplayText(int index) const;

    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    bool OnControlKey(int id, const platform::KeyEvent& event) override;
    void OnControlHover(int id) override;
    void OnSize(int width, int height) override;

private:
    void SetType(int modelType);
    void Layout();
    void UpdateScrollBar();
    void ShowRows();
    void FillRows(bool withNames);
    void CommitCell(int id);
    void Navigate(int id, int command);
    void FocusCell(int cell);
    void ApplyEnabling();
    int MaxScroll() const;
    bool Fill() const { return values_ || texts_; }

    int modelType_ = 0;
    int paramCount_ = 0;
    ModelValueSlot* values_ = nullptr;
    std::vector<std::string>* texts_ = nullptr;
    int charWidth_ = 6, lineHeight_ = 13, editHeight_ = 19;
    int columns_ = 0, visible_ = 0, scroll_ = 0;
    int fixedColumns_ = 0;
    int usedHeight_ = 0;
    bool enabled_ = true;
    bool filling_ = false;
};

}  // namespace ob7
