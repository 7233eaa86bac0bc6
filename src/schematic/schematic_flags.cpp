// Flags: grid texts marked as flags name places of the drawing. Edit/Go To Flag... lists
// them, the drop-down of its tool button offers them as a menu, and the one chosen is
// shown: its page in a pane, centred on it.
#include "schematic/schematic_view.h"

#include "platform/menu.h"
#include "ui/framework/dialogs.h"

#include <algorithm>
#include <strings.h>

namespace ob7 {

namespace {

constexpr int kSelectFlagTemplate = 17318, kIdFlagList = 17319;
// The flag menu starts a new column after every 20 items.
constexpr int kFlagMenuColumn = 20;

// The buttons carry the ids 1 and 2. OnOK ends the dialog with 1 as well, and that is the result
// the Go To Flag command tests for before it reads the choice.
platform::DialogTemplate SelectFlagTemplate()
{
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{kSelectFlagTemplate, "Select Flag", {160, 136}, {
        {ControlKind::ListBox, kIdFlagList, "", Rect{7, 7, 153, 107}},
        {ControlKind::DefPushButton, 1, "OK", Rect{29, 115, 79, 129}},
        {ControlKind::PushButton, 2, "Cancel", Rect{83, 115, 133, 129}},
    }};
}

// The list of flag texts; OK (or a double click) with a flag chosen gives its position.
class CSelectFlagDlg : public CDialog2 {
public:
    CSelectFlagDlg(std::vector<std::string> texts, platform::Window* parent)
        : CDialog2(SelectFlagTemplate(), nullptr, parent), texts_(std::move(texts))
    {
    }
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        // Rows go in by the order of texts_, because the caller uses the chosen row number as an
        // index into its own list of flags.
        for (const std::string& text : texts_)
            AddString(kIdFlagList, text);
        // The first row starts out selected, so pressing Enter at once goes to the first flag.
        SetCurSel(kIdFlagList, 0);
        FocusItem(kIdFlagList);
        return true;
    }
    void OnOK() override
    {
        chosen = CurSel(kIdFlagList);
        EndDialog(1);
    }
    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kIdFlagList && code == platform::Notify::DoubleClick)
            OnOK();
    }
    // Row chosen in the list; stays -1 unless OnOK has run.
    int chosen = -1;

private:
    std::vector<std::string> texts_;
};

}  // namespace

// The flags in document order, leaving out empty texts; an empty list without a document. The
// pointers belong to the document, so they hold only as long as its grid texts do. Menu ids and
// dialog rows are positions in this list.
std::vector<const GridText*> CCirDraw::Flags() const
{
    std::vector<const GridText*> flags;
    if (document)
        for (const auto& t : document->gridTexts)
            if ((t->textFlags & GT_FLAG) && !t->text.empty())
                flags.push_back(t.get());
    return flags;
}

// Searches every grid text, not only flags, on all pages and ignoring case; of several equal texts
// the first in the document wins.
const GridText* CCirDraw::FindGridText(const std::string& name) const
{
    if (!document)
        return nullptr;
    for (const auto& t : document->gridTexts)
        if (strcasecmp(t->text.c_str(), name.c_str()) == 0)
            return t.get();
    return nullptr;
}

// Works in drawing units, 8 to a grid step, with the zoom as units per pixel. For x = 100 in a
// pane 600 pixels wide at zoom 1, the scroll position is 800 - 300 = 500; at zoom 2 it is 800 -
// 600 = 200. A point near the left or top edge would give a negative position, which is held at 0,
// so it ends up off centre.
void CCirDraw::CentreOnPoint(platform::Point grid, int pane)
{
    const int32_t gx = grid.x, gy = grid.y;
    const PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    if (!record || r.right <= r.left || r.bottom <= r.top)
        return;
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const int32_t h = std::max(0, gx * 8 - static_cast<int32_t>(s * 0.5 * (r.right - r.left)));
    const int32_t v = std::max(0, gy * 8 - static_cast<int32_t>(s * 0.5 * (r.bottom - r.top)));
    if (!ScrollPane(pane, h, v))
        Invalidate(r);
    KeepPaneSettings();
}

void CCirDraw::GoToFlag(int pane, const GridText& flag)
{
    // A pane that is out of range or hidden is replaced by the active one.
    if (pane < 0 || pane > 3 || !IsPaneVisible(pane))
        pane = GetActivePane();
    if (pane < 0)
        return;
    // A pane that shows the text area gives it up for the drawing (ShowTab).
    activePane = pane;
    // The page must be shown first: CentreOnPoint takes the zoom from the record of the page in
    // the pane.
    ShowTab(pane, flag.page);
    CentreOnPoint({flag.x, flag.y}, pane);
}

void CCirDraw::SyncPanesOnPage(int page, platform::Point grid)
{
    for (int pane = 0; pane < 4; ++pane)
        if (IsPaneVisible(pane) && !IsTextPane(pane) && panePage[pane] == page)
            CentreOnPoint(grid, pane);
}

void CCirDraw::FillFlagMenu(platform::Menu& menu)
{
    // The choice arrives later as a separate command, so the pane is remembered here for it.
    flagMenuPane = GetActivePane();
    const std::vector<const GridText*> flags = Flags();
    // Flags beyond the reserved command range get no menu item.
    const int count = std::min<int>(static_cast<int>(flags.size()), kCmdLastFlag - kCmdFirstFlag + 1);
    // Items 20, 40 and so on open a new column; item 0 never does.
    for (int i = 0; i < count; ++i)
        menu.Append(kCmdFirstFlag + i, flags[static_cast<size_t>(i)]->text,
                    i > 0 && i % kFlagMenuColumn == 0 ? platform::kMenuBreak : 0);
}

void CCirDraw::InstallFlagCommands()
{
    OnCommand(kCmdGoToFlag, [this](int) {
        const std::vector<const GridText*> flags = Flags();
        if (flags.empty())
            return;
        CommitInPlaceEdit();
        std::vector<std::string> texts;
        for (const GridText* flag : flags)
            texts.push_back(flag->text);
        CSelectFlagDlg dialog(texts, this);
        if (dialog.DoModal() == 1 && dialog.chosen >= 0 && dialog.chosen < static_cast<int>(flags.size()))
            GoToFlag(GetActivePane(), *flags[static_cast<size_t>(dialog.chosen)]);
    });
    OnUpdate(kCmdGoToFlag, [this](platform::CommandUI& ui) { ui.Enable(!Flags().empty()); });
    // The id gives back the position FillFlagMenu assigned, looked up in a newly built list; a
    // position past its end is ignored.
    OnCommandRange(kCmdFirstFlag, kCmdLastFlag, [this](int id) {
        CommitInPlaceEdit();
        const std::vector<const GridText*> flags = Flags();
        const size_t i = static_cast<size_t>(id - kCmdFirstFlag);
        if (i < flags.size())
            GoToFlag(flagMenuPane, *flags[i]);
    });
    OnUpdateRange(kCmdFirstFlag, kCmdLastFlag, [](platform::CommandUI& ui) { ui.Enable(); });
}

}  // namespace ob7
