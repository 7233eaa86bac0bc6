// Property sheets, built from a dialog with a tab bar and pages created as its children.

#include "platform/property_sheet.h"

#include <algorithm>

#include "platform/desktop.h"

namespace platform {
namespace {

// Dialog-unit geometry of the sheet around its pages.
constexpr int kMargin = 4, kTabHeight = 14, kButtonWidth = 50, kButtonHeight = 14, kGap = 4;

}  // namespace

// Apply follows all pages together: it is on while at least one page of the sheet is modified, so
// clearing one page leaves it on if another still has changes. Until the sheet is created only the
// flag is kept.
void PropertyPage::SetModified(bool modified) {
    modified_ = modified;
    if (sheet_ && sheet_->IsCreated()) {
        bool any = false;
        for (PropertyPage* page : sheet_->pages_) any = any || page->modified_;
        sheet_->EnableItem(PropertySheet::kApply, any);
    }
}

PropertySheet::PropertySheet(std::string caption, int startPage) : Dialog(DialogTemplate{0, std::move(caption), {}, {}}),
                                                                   start_(startPage) {
    OnCommand(kApply, [this](int) { ApplyNow(); });
    OnCommand(kBack, [this](int) { WizardStep(-1); });
    OnCommand(kNext, [this](int) { WizardStep(1); });
    // Finish asks twice: the active page may refuse first, then OnApply of a created page may.
    // Only when both pass does the dialog end, with the same result 1 as OK.
    OnCommand(kFinish, [this](int) {
        PropertyPage* page = Page(active_);
        if (page && !page->OnWizardFinish()) return;
        if (ApplyNow()) EndDialog(1);
    });
    // Builds a template without pages. AddPage, SetWizardMode and SetHelpButton each rebuild it,
    // so their order among themselves does not matter.
    Layout();
}

void PropertySheet::SetWizardMode() {
    wizard_ = true;
    Layout();
}

void PropertySheet::SetHelpButton() {
    helpButton_ = true;
    Layout();
}

// The page's answer picks the target: -1 stays, 0 goes to the neighbour, another value is itself a
// page index. On page 1, Next with answer 0 leads to page 2, with answer 4 to page 4. A target
// outside the page list is ignored.
void PropertySheet::WizardStep(int direction) {
    PropertyPage* page = Page(active_);
    if (!page) return;
    int answer = direction < 0 ? page->OnWizardBack() : page->OnWizardNext();
    if (answer == -1) return;
    int target = answer == 0 ? active_ + direction : answer;
    if (target >= 0 && target < PageCount()) SetActivePage(target);
    UpdateWizardButtons();
}

// Reads active_, so it has to run after SetActivePage. With three pages, Finish takes the place of
// Next at index 2.
void PropertySheet::UpdateWizardButtons() {
    if (!wizard_ || !IsCreated()) return;
    EnableItem(kBack, active_ > 0);
    bool last = active_ == PageCount() - 1;
    ShowItem(kNext, !last);
    ShowItem(kFinish, last);
}

// Only the address is kept, so the page has to live as long as the sheet uses it. The layout is
// redone because a larger page enlarges the sheet.
void PropertySheet::AddPage(PropertyPage& page) {
    page.sheet_ = this;
    pages_.push_back(&page);
    Layout();
}

PropertyPage* PropertySheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

// Takes the largest width and the largest height separately, in dialog units. Pages of 200x80 and
// 150x120 give 200x120, that is the rectangle 4, 18, 204, 138.
Rect PropertySheet::PageArea() const {
    Size page;
    for (PropertyPage* p : pages_) {
        page.cx = std::max(page.cx, p->Template().size.cx);
        page.cy = std::max(page.cy, p->Template().size.cy);
    }
    int top = kMargin + kTabHeight;
    return Rect{kMargin, top, kMargin + page.cx, top + page.cy};
}

Rect PropertySheet::PageRect() const {
    Rect r = MapDialogRect(PageArea());
    // Added after the mapping because extraWidth_ is already in pixels.
    r.right += extraWidth_;
    return r;
}

// Widens the running sheet until its tabs fit. Pages take PageRect() when they are created, so
// only those created after this call get the extra room.
void PropertySheet::FitTabs() {
    // A sheet inside a page has the page's room; a wizard shows no tabs.
    extraWidth_ = 0;
    if (wizard_ || !IsModalRunning()) return;
    const Rect bar = ItemRect(kTabs);
    const Rect r = WindowRect(), outer = ScreenRect(), work = desktop::WorkArea();
    int extra = TabsNeededWidth(kTabs) - bar.Width();
    // Never wider than the screen: there the tabs scroll as they must.
    if (!work.IsEmpty()) extra = std::min(extra, work.Width() - outer.Width());
    if (extra <= 0) return;
    extraWidth_ = extra;
    MoveItem(kTabs, Rect{bar.left, bar.top, bar.right + extra, bar.bottom});
    // OK, Cancel, Apply and Help move by the full extra width and so keep their distance from the
    // right edge.
    for (int id : {1, 2, static_cast<int>(kApply), kHelp}) {
        if (!HasItem(id)) continue;
        const Rect b = ItemRect(id);
        MoveItem(id, Rect{b.left + extra, b.top, b.right + extra, b.bottom});
    }
    // Grows about its centre, where it was placed, and stays on the screen.
    int left = r.left - extra / 2;
    if (!work.IsEmpty()) {
        // The frame lies outside WindowRect, so its two sides are measured apart. With the client
        // at 560 to 960, a frame of 8, extra 100 and a work area 0 to 1000, left is first 510,
        // then cut to 1000 - 8 - 500 = 492. The left limit comes last and wins if both cannot
        // hold.
        const int frameLeft = r.left - outer.left, frameRight = outer.right - r.right;
        left = std::min(left, work.right - frameRight - (r.Width() + extra));
        left = std::max(left, work.left + frameLeft);
    }
    Move(Rect{left, r.top, left + r.Width() + extra, r.bottom});
}

void PropertySheet::Layout() {
    Rect area = PageArea();
    const int buttons = !wizard_ && helpButton_ ? 4 : 3;
    // The button row sets a lower bound: three buttons need 3 * 54 + 4 = 166 units, four need 220.
    int width = std::max(area.right + kMargin, buttons * (kButtonWidth + kGap) + kMargin);
    int buttonsTop = area.bottom + kGap;
    DialogTemplate& t = MutableTemplate();
    t.size = Size{width, buttonsTop + kButtonHeight + kMargin};
    // At width 166, slot 0 spans 112 to 162, slot 1 spans 58 to 108 and slot 2 spans 4 to 54.
    auto button = [&](int slot) {  // slots from the right edge
        int right = width - kMargin - slot * (kButtonWidth + kGap);
        return Rect{right - kButtonWidth, buttonsTop, right, buttonsTop + kButtonHeight};
    };
    if (wizard_) {
        // No tabs: the pages start at the top; Next and Finish share a place.
        t.controls = {
            {ControlKind::TabControl, kTabs, "", Rect{kMargin, kMargin, width - kMargin, kMargin + kTabHeight}, kCtlHidden},
            {ControlKind::PushButton, kBack, "< &Back", button(2)},
            {ControlKind::DefPushButton, kNext, "&Next >", button(1)},
            {ControlKind::DefPushButton, kFinish, "&Finish", button(1), kCtlHidden},
            {ControlKind::PushButton, 2, "Cancel", button(0)},
        };
        return;
    }
    t.controls = {
        {ControlKind::TabControl, kTabs, "", Rect{kMargin, kMargin, width - kMargin, kMargin + kTabHeight}},
        {ControlKind::DefPushButton, 1, "OK", button(2)},
        {ControlKind::PushButton, 2, "Cancel", button(1)},
        {ControlKind::PushButton, kApply, "&Apply", button(0), kCtlDisabled},
    };
    if (helpButton_) t.controls.push_back({ControlKind::PushButton, kHelp, "&Help", button(3)});
}

// Pages are created on their first showing and afterwards only hidden and shown. False means that
// the index is bad, the sheet is not created or the current page refused to be left.
bool PropertySheet::SetActivePage(int index) {
    PropertyPage* next = Page(index);
    if (!next || !IsCreated()) return false;
    if (index == active_) return true;
    if (PropertyPage* current = Page(active_)) {
        if (!current->OnKillActive()) {
            // After a click the tab control already shows the new tab, so a refusal has to put the
            // old one back.
            SetCurSel(kTabs, active_);
            return false;
        }
        current->Show(false);
    }
    if (!next->IsCreated()) next->CreateAsChild(*this, PageRect());
    next->Show(true);
    // Set before SetCurSel: a selection notice raised by that call would find the index already
    // active and end there.
    active_ = index;
    SetCurSel(kTabs, index);
    next->OnSetActive();
    return true;
}

// Goes through the created pages in order and stops at the first refusal. Pages before it stay
// applied with their flags cleared, and the Apply button stays as it was.
bool PropertySheet::ApplyNow() {
    for (PropertyPage* page : pages_) {
        if (!page->IsCreated()) continue;
        if (!page->OnApply()) return false;
        page->modified_ = false;
    }
    EnableItem(kApply, false);
    return true;
}

void PropertySheet::OnOK() {
    // The active page gets the same chance to refuse as on a tab change, before a page is applied.
    if (PropertyPage* current = Page(active_); current && !current->OnKillActive()) return;
    if (ApplyNow()) EndDialog(1);
}

void PropertySheet::OnCancel() {
    for (PropertyPage* page : pages_)
        if (page->IsCreated()) page->OnReset();
    EndDialog(2);
}

void PropertySheet::OnControlNotify(int id, Notify code) {
    if (id == kTabs && code == Notify::SelChange) SetActivePage(CurSel(kTabs));
}

}  // namespace platform
