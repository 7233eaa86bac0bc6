#pragma once
// The model parameter grid: name/value pairs of one model type, three to a row, in a
// dialog (labels 1000-1059, edits 2000-2059) with a scroll bar (3020) when the type has
// more parameters than the visible rows hold. It keeps one text per parameter, as the
// model statement gives it ("undefined" for a parameter without a value).

#include "platform/dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace ob7 {

class ModelParameterGrid {
public:
    static constexpr int kPairs = 60, kPerRow = 3, kFirstLabel = 1000, kFirstEdit = 2000, kScrollBar = 3020;
    static constexpr const char* kUndefined = "undefined";

    // Adds the 60 pairs and the scroll bar to a template, rows of `rowHeight` dialog
    // units from the area's top; pairs below the area's bottom start hidden.
    static void AddControls(platform::DialogTemplate& t, const platform::Rect& area, int rowHeight);
    static bool IsEdit(int id) { return id >= kFirstEdit && id < kFirstEdit + kPairs; }

    // The dialog whose controls the grid drives and how many pairs it shows.
    void Attach(platform::Dialog& dialog, int visiblePairs);
    int VisiblePairs() const { return visible_; }
    // Shows the parameters of the type with their texts (one a parameter); the first
    // rows shown when the count changed.
    void Load(int modelType, std::vector<std::string> texts);
    // No type: every pair hidden.
    void Clear();
    int ModelType() const { return type_; }
    int ParamCount() const { return static_cast<int>(texts_.size()); }
    const std::string& Text(int param) const { return texts_.at(static_cast<size_t>(param)); }
    const std::vector<std::string>& Texts() const { return texts_; }
    void SetText(int param, const std::string& text);
    // The parameter an edit shows, -1 for none.
    int ParamOfEdit(int editId) const;
    // Takes the edit's text into its parameter; true when that changed the text. A value
    // outside the parameter's limits is not taken; on leaving the edit (`leaving`) it is
    // reported and the edit shows the old text again.
    bool TakeEdit(int editId, bool leaving);
    // Defines substituted into a value before its limits are checked (none when unset).
    std::function<std::string(const std::string&)> substituteDefines;
    // The scroll bar moved: the rows show the parameters from its row on.
    void Scrolled();
    void Enable(bool enabled);
    // Hides every pair and the scroll bar while set (the box of a stimulus' ".define" takes
    // the grid's place), shows them again when cleared.
    void Hide(bool hidden);

private:
    void Fill();
    platform::Dialog* dialog_ = nullptr;
    int visible_ = 0;
    int type_ = -1;
    int firstRow_ = 0;
    bool filling_ = false;
    bool hidden_ = false;
    std::vector<std::string> texts_;
};

}  // namespace ob7
