#pragma once
// The watch window: one MDI child listing the watch expressions of the current analysis
// with their values, edited in place (the empty last row takes a new expression); and
// the Breakpoints dialog, which edits the conditions that pause a running analysis.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "circuit/watch_settings.h"
#include "platform/dialog.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_window.h"

namespace ob7 {

// What the watch window and the Breakpoints dialog take from the program.
struct WatchHost {
    // The lists of the circuit the analysis belongs to; null when there is none.
    std::function<WatchSettings*()> settings;
    // The analysis whose lists are shown (0 transient, 1 AC, 2 DC).
    std::function<int()> analysis;
    // The value text of an expression at the present solution.
    std::function<std::string(const std::string& expression)> evaluate;
    // The circuit changed (its lists or the value format).
    std::function<void()> modified;
    // After OK in the Breakpoints dialog: compiles the breakpoints of a running analysis
    // again.
    std::function<void()> breakpointsChanged;
};
extern WatchHost WatchWindowHost;

enum WatchCommand : int { kCmdWatchWindow = 17176, kCmdBreakpoints = 17179 };

class CWatchDraw;

// The list control of the watch window, a report list filling the drawing window.
class CWatchList : public platform::Dialog {
public:
    static constexpr int kList = 100;
    explicit CWatchList(CWatchDraw& owner);
    void OnControlNotify(int id, platform::Notify code) override;
    bool OnControlKey(int id, const platform::KeyEvent& event) override;
    void OnHeaderClick(int id, int column) override;
    void OnColumnResized(int id, int column, int width) override;

private:
    CWatchDraw& owner_;
};

class CWatchDraw : public CDraw {
public:
    CWatchDraw();
    ~CWatchDraw() override;

    // -1: every row afresh (and the empty last row), the selection kept; n >= 0: the
    // values of the expressions from n on, in place.
    void UpdateValues(int start);
    // "Expr" takes its percent of the list's width, "Value" the rest.
    void SizeColumns();
    // The number format of the values (F10).
    void Properties() override;
    void OnDocumentChanged() override {}

    CWatchList list{*this};

    // The list's notifications.
    void LabelEdited(int row, const std::string& text);
    bool ListKey(const platform::KeyEvent& event);
    void SortExpressions();
    void ColumnDragged(int width);
    void DeleteExpression(int row);

    void OnCreate() override;
    void OnSize(int width, int height) override;
    void OnSetFocus() override;

private:
    std::vector<std::string>* Expressions() const;
};

class CWatchFrame : public CMDIFrame {
public:
    CWatchFrame();
    ~CWatchFrame() override;
    bool Open(platform::FrameWindow& main);
    void OnDestroy() override;

    CWatchDraw view;
};

// The watch window, null when it is not open.
CWatchFrame* WatchWindow();
// Ctrl+W: opens the watch window (once) or brings it to the front.
void ShowWatchWindow(platform::FrameWindow& main);
// Refreshes every row of an open watch window; paint: at once.
void RefreshWatchWindow(bool paint);

class CBreakpointDlg : public CDialog2 {
public:
    enum Control : int { kTemplate = 1080, kList = 1081, kRemove = 1085, kRemoveAll = 1086, kExpression = 1087 };
    explicit CBreakpointDlg(platform::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnOK() override;
    // The check list's lines: the breakpoint's text after its box.
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;

    std::vector<std::string> texts;
    std::vector<uint8_t> enabled;

private:
    void FillList(int select);
    void Remove();
    void RemoveAll();
    void EditChanged();
    int busy_ = 0;
};

}  // namespace ob7
