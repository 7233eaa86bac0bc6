// The pages of a schematic: which page each pane shows, the tabs that switch them, and the
// adding, deleting and renaming of pages.
#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "schematic/page_tab_bar.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <strings.h>

namespace ob7 {

namespace {

// Keeps page numbers consistent wherever they are held: a tab number is a page index plus one,
// with tab 0 standing for the text area. Objects, grid texts and the four panes refer to pages by
// index, so adding or deleting a page has to renumber all of them. Adding is done in one call.
// Deleting is split: the command opens the undo step, removes the chosen pages one at a time, then
// runs a single follow-up that renumbers nodes, brings the panes back into range and repaints.
constexpr int kMsgPageNameTaken = 13515, kMsgKeepOnePage = 13553, kMsgPageNotEmpty = 13555;
constexpr size_t kPageNameLimit = 40;

// Edit/Delete Page...: the pages to delete, chosen from a list; choosing every page is
// refused while the list stays open.
class CDeletePagesDlg : public CListChoiceDlg {
public:
    explicit CDeletePagesDlg(platform::Window* parent) : CListChoiceDlg(kCmdDeletePage, parent) {}
    void OnOK() override
    {
        // The base OnOK is reached only when at least one page stays unselected; with three pages
        // listed, selecting two passes and selecting three is refused.
        if (static_cast<int>(SelectedItems(kIdChoiceList).size()) == ItemCount(kIdChoiceList)) {
            ReportMessage("PE", this, kMsgKeepOnePage);
            FocusItem(kIdChoiceList);
            return;
        }
        CListChoiceDlg::OnOK();
    }
};

}  // namespace

int CCirDraw::CurrentTab(int pane) const { return IsTextPane(pane) ? 0 : panePage[pane] + 1; }

std::string CCirDraw::PageTabName(int tab) const
{
    if (tab == 0)
        return "Text";
    if (!document || tab < 1 || tab > static_cast<int>(document->pages.size()))
        return {};
    return document->pages[static_cast<size_t>(tab - 1)].name;
}

// `page` is a page index, or -1 for the text area. A pane that already shows the page as a drawing
// is left alone, so calling this again does no fitting or repainting.
void CCirDraw::ShowTab(int pane, int page)
{
    if (pane < 0 || pane > 3 || !document)
        return;
    if (page == -1 || IsTextPane(pane)) {
        // The text area moves into the pane, or out of it when it was there.
        if (!(textPane & kNoTextPane) && (textPane & 0xfff) != pane && tabBars[static_cast<size_t>(textPane & 0xfff)])
            tabBars[static_cast<size_t>(textPane & 0xfff)]->Invalidate();
        SetActivePane(pane, false);
        if (page == -1)
            return;
    }
    if (panePage[pane] == page && !IsTextPane(pane))
        return;
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    panePage[pane] = page;
    // The page shows as this pane last showed it, or fitted.
    fitted_[pane] = false;
    FitPanesWithoutView();
    UpdatePaneScrollBars(pane);
    if (tabBars[static_cast<size_t>(pane)])
        tabBars[static_cast<size_t>(pane)]->Invalidate();
    Invalidate(PaneRect(pane));
    KeepPaneSettings();
}

// Tab and page numbers differ by one, which gives the odd arguments below. From tab 3 (page index
// 2), next shows page index 3 and previous shows index 1; from tab 1, previous passes -1, the text
// area.
void CCirDraw::StepTab(bool next)
{
    CommitInPlaceEdit();
    const int pane = GetActivePane();
    if (pane < 0 || !document)
        return;
    const int tab = CurrentTab(pane);
    if (!next) {
        if (tab == 0)
            return;
        // EnsureTabVisible only scrolls the tabs forward, so going back has to pull the first
        // shown tab down to the target here.
        paneFirstTab[pane] = std::min(paneFirstTab[pane], tab - 1);
        ShowTab(pane, tab - 2);
    } else if (tab < static_cast<int>(document->pages.size())) {
        // EnsureTabVisible works on activePane, so it must be set before the call.
        activePane = pane;
        EnsureTabVisible(tab + 1);
        // From the text tab the pane goes back to a drawing: the first page.
        ShowTab(pane, tab);
    }
    // ShowTab returns before its own KeepPaneSettings when it switches to the text area, so the
    // settings are kept here as well.
    KeepPaneSettings();
}

void CCirDraw::EnsureTabVisible(int tab)
{
    if (!document || tab < 0 || tab > static_cast<int>(document->pages.size()))
        return;
    const int pane = activePane;
    if (pane < 0 || pane > 3 || !tabBars[static_cast<size_t>(pane)])
        return;
    CPageTabBar& bar = *tabBars[static_cast<size_t>(pane)];
    // Drops tabs from the left until the wanted one fits. The loop stops at that tab itself, so
    // one wider than the bar still comes first.
    while (paneFirstTab[pane] < tab && !bar.TabsFit(paneFirstTab[pane], tab))
        ++paneFirstTab[pane];
    bar.Invalidate();
}

int CCirDraw::FindPage(const std::string& name) const
{
    if (!document)
        return -1;
    for (size_t i = 0; i < document->pages.size(); ++i)
        if (strcasecmp(document->pages[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

bool CCirDraw::IsPageNameTaken(const std::string& name) const
{
    // "Text" is reserved because PageTabName gives it to tab 0. Case is ignored, so "TEXT" is
    // taken too.
    return strcasecmp(name.c_str(), "Text") == 0 || FindPage(name) >= 0;
}

// Inserts a page before `index`, or at the end when `index` is the page count or more. An empty
// name asks for a generated one; a given name is used as it stands, so its uniqueness is up to the
// caller.
int CCirDraw::AddPage(int index, const std::string& name)
{
    if (!document || Shell.analysisKind != -1)
        return 0;
    BeginEditUndo("Add Page");
    auto& pages = document->pages;
    index = std::clamp(index, 0, static_cast<int>(pages.size()));
    const int pane = GetActivePane();
    if (pane >= 0) {
        activePane = pane;
        panePage[pane] = index;
    }
    pages.insert(pages.begin() + index, PageRecord{});
    // The page is already inserted, so this holds only when others follow it. Adding at index 1 of
    // three pages moves what was on pages 1 and 2 to 2 and 3.
    if (index < static_cast<int>(pages.size()) - 1) {
        for (auto& o : document->objects)
            if (o->page >= index)
                ++o->page;
        for (auto& t : document->gridTexts)
            if (t->page >= index)
                ++t->page;
        // The active pane is skipped because it was already pointed at the new page; raising it
        // would show the page after.
        for (int other = 0; other < 4; ++other)
            if (other != pane && panePage[other] >= index)
                ++panePage[other];
    }
    std::string chosen = name;
    if (chosen.empty()) {
        // Counts from the new total: a third page tries "Page 3" first, then "Page 4" if that is
        // taken.
        for (int n = static_cast<int>(pages.size());; ++n) {
            chosen = "Page " + std::to_string(n);
            if (!IsPageNameTaken(chosen))
                break;
        }
    }
    pages[static_cast<size_t>(index)].name = chosen;
    // The active pane's tab bar widens by the new tab while its scroll bar has room.
    if (pane >= 0 && tabBars[static_cast<size_t>(pane)]) {
        const int width = tabBars[static_cast<size_t>(pane)]->TabWidth(index + 1);
        if (width < PaneRect(pane).Width() - paneTabWidth[pane])
            paneTabWidth[pane] += width;
        LayoutPaneWindows(false);
    }
    EnsureTabVisible(index + 1);
    // panePage already holds the new index, so this call serves to take the text area out of the
    // pane.
    if (pane >= 0 && IsTextPane(pane))
        ShowTab(pane, index);
    UpdateAllPaneScrollBars();
    KeepPaneSettings();
    OnDocumentChanged();
    Invalidate();
    return 0;
}

// Returns 1 if the page was removed, 0 if the index is out of range or the user declined. It
// neither opens an undo step nor checks that a page remains; DeletePagesCommand sees to both.
int CCirDraw::DeletePage(int page)
{
    if (!document || page < 0 || page >= static_cast<int>(document->pages.size()))
        return 0;
    CircuitDocument& doc = *document;
    auto onPage = [page](const auto& element) { return element->page == page; };
    const bool used = std::any_of(doc.objects.begin(), doc.objects.end(), onPage) ||
                      std::any_of(doc.gridTexts.begin(), doc.gridTexts.end(), onPage);
    if (used && ReportMessage("PSE", this, kStyleYesNoCancel | kIconQuestion, kMsgPageNotEmpty,
                              doc.pages[static_cast<size_t>(page)].name.c_str()) != kButtonYes)
        return 0;
    // Removed one by one, so that what points at a part (kept text offsets, the unresolved
    // part) goes with it and the value texts are dropped with the change count.
    for (size_t i = doc.objects.size(); i-- > 0;)
        if (doc.objects[i]->page == page)
            doc.RemoveObject(i);
    std::erase_if(doc.gridTexts, onPage);
    for (auto& o : doc.objects)
        if (o->page > page)
            --o->page;
    for (auto& t : doc.gridTexts)
        if (t->page > page)
            --t->page;
    doc.pages.erase(doc.pages.begin() + page);
    // A pane showing the deleted page keeps its index and so shows the page that followed. If
    // there was none, the index is one past the end until AfterPagesDeleted lowers it.
    for (int& shown : panePage)
        if (shown > page)
            --shown;
    return 1;
}

void CCirDraw::AfterPagesDeleted()
{
    if (!document)
        return;
    OnDocumentChanged();
    NumberSchematicNodes(*document, false);
    const int last = static_cast<int>(document->pages.size()) - 1;
    for (int pane = 0; pane < 4; ++pane) {
        panePage[pane] = std::min(panePage[pane], last);
        // The limit is one higher than for pages because tab 0 is the text area: with three pages
        // left, `last` is 2 and the highest tab is 3.
        paneFirstTab[pane] = std::min(paneFirstTab[pane], last + 1);
    }
    FitPanesWithoutView();
    UpdateAllPaneScrollBars();
    KeepPaneSettings();
    for (const auto& bar : tabBars)
        if (bar)
            bar->Invalidate();
    Invalidate();
}

void CCirDraw::DeletePagesCommand()
{
    if (!document || document->pages.size() < 2)
        return;
    CommitInPlaceEdit();
    CDeletePagesDlg dialog(this);
    dialog.caption = "Delete Page";
    for (const PageRecord& p : document->pages)
        dialog.items.push_back(p.name);
    const int pane = GetActivePane();
    dialog.initialSelection = pane >= 0 ? panePage[pane] : 0;
    if (dialog.DoModal() != 1)
        return;
    std::vector<int> chosen = dialog.results;
    // Highest index first, so each deletion leaves the remaining choices valid. For pages 1 and 3,
    // deleting 1 first would turn 3 into 2.
    std::sort(chosen.rbegin(), chosen.rend());
    BeginEditUndo("Delete Page");
    bool any = false;
    // DeletePage stands left of || so that it runs for every chosen page; the other way round, the
    // first success would skip the rest.
    for (int page : chosen)
        any = DeletePage(page) || any;
    if (any)
        AfterPagesDeleted();
}

void CCirDraw::InstallPageCommands()
{
    OnCommand(kCmdDeletePage, [this](int) { DeletePagesCommand(); });
    OnUpdate(kCmdDeletePage, [this](platform::CommandUI& ui) {
        ui.Enable(CanChangePages() && document && document->pages.size() > 1);
    });
    // Renaming is asked of a page tab (its menu, a double click).
    OnUpdate(kCmdRenamePage, [this](platform::CommandUI& ui) { ui.Enable(CanChangePages()); });
}

bool CCirDraw::CanChangePages() const
{
    return Shell.analysisKind == -1 && !Shell.digitalPathDialogOpen;
}

void CCirDraw::RenamePage(int page)
{
    if (!document || Shell.analysisKind != -1 || page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    std::string& name = document->pages[static_cast<size_t>(page)].name;
    FieldInputRecord field;
    field.text = name;
    field.templateId = kCmdRenamePage;
    field.parent = this;
    field.flags = 0x400;
    if (RunFieldInputDialog(field) != 1 || field.text.empty() || field.text == name)
        return;
    BeginEditUndo("Rename Page");
    // A change of case alone, such as "power" to "Power", would match the page's own name in
    // FindPage, so it bypasses the check.
    if (strcasecmp(field.text.c_str(), name.c_str()) != 0 && IsPageNameTaken(field.text)) {
        ReportMessage("E", kMsgPageNameTaken);
        return;
    }
    name = field.text.substr(0, kPageNameLimit);
    KeepPaneSettings();
    OnDocumentChanged();
    for (const auto& bar : tabBars)
        if (bar)
            bar->Invalidate();
}

}  // namespace ob7
