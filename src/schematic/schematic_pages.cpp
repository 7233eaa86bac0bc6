// The pages of a schematic: which page each pane shows, the tabs that switch them and the
// adding of pages.
#include "schematic/schematic_view.h"

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "schematic/page_tab_bar.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <strings.h>

namespace ob7 {

namespace {

constexpr int kMsgPageNameTaken = 13515;
constexpr size_t kPageNameLimit = 40;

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
    UpdatePaneScrollBars(pane);
    if (tabBars[static_cast<size_t>(pane)])
        tabBars[static_cast<size_t>(pane)]->Invalidate();
    Invalidate(PaneRect(pane));
    KeepPaneSettings();
}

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
        paneFirstTab[pane] = std::min(paneFirstTab[pane], tab - 1);
        ShowTab(pane, tab - 2);
    } else if (tab < static_cast<int>(document->pages.size())) {
        activePane = pane;
        EnsureTabVisible(tab + 1);
        // From the text tab the pane goes back to a drawing: the first page.
        ShowTab(pane, tab);
    }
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
    return strcasecmp(name.c_str(), "Text") == 0 || FindPage(name) >= 0;
}

int CCirDraw::AddPage(int index, const std::string& name)
{
    if (!document || Shell.analysisKind != -1)
        return 0;
    auto& pages = document->pages;
    index = std::clamp(index, 0, static_cast<int>(pages.size()));
    const int pane = GetActivePane();
    if (pane >= 0) {
        activePane = pane;
        panePage[pane] = index;
    }
    pages.insert(pages.begin() + index, PageRecord{});
    if (index < static_cast<int>(pages.size()) - 1) {
        for (auto& o : document->objects)
            if (o->page >= index)
                ++o->page;
        for (auto& t : document->gridTexts)
            if (t->page >= index)
                ++t->page;
        for (int other = 0; other < 4; ++other)
            if (other != pane && panePage[other] >= index)
                ++panePage[other];
    }
    std::string chosen = name;
    if (chosen.empty()) {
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
    if (pane >= 0 && IsTextPane(pane))
        ShowTab(pane, index);
    UpdateAllPaneScrollBars();
    KeepPaneSettings();
    OnDocumentChanged();
    Invalidate();
    return 0;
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
