/*
 * Makes and runs the button bar inside each drawing window, and supplies tool tips and picture
 * strips for the program's bars. InstallDrawToolBars registers a maker that copies a window type's
 * button table into a new bar; LoadButtons turns that list into platform buttons and creates,
 * refills or destroys the bar to match. Each bar remembers the offset of the strips it has loaded,
 * so that record and the strips themselves have to be cleared together. Size and position run from
 * CalcLayout to PlaceInParent, while RecalcParentLayout decides who carries the layout out.
 */
#include "app/main_tool_bar.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "app/circuit_tool_bar.h"
#include "app/main_frame.h"
#include "app/tool_icons.h"
#include "circuit/views/cct_draw.h"
#include "foundation/string_table.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "platform/frame.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

bool IsCheckCommand(int command) {
    return (command >= 17561 && command <= 17586) || (command >= 18670 && command <= 18678) ||
           (command >= 18400 && command <= 18407);
}

// The program's icons, read once from the program folder.
const std::vector<ToolIcon>& Icons() {
    static std::string path;
    static std::vector<ToolIcon> icons;
    // The path is the cache key: the icons are read again when it changes, which ends the life of
    // pointers into the old list.
    if (path != ToolIconPath()) {
        path = ToolIconPath();
        icons = ReadToolIcons(path);
    }
    return icons;
}

// What the status bar says of a component button: its part's name, or name and memo.
std::string ComponentStatus(int command) {
    // The range check also guards the index: 14219 reads entry 19.
    if (command < 14200 || command > 14219) return {};
    ComponentDef* def = FindComponentByName(ComponentButtons.partNames[command - 14200], nullptr, false);
    if (!def) return {};
    return def->memo.empty() ? def->name : def->name + ":" + def->memo;
}

}  // namespace

std::string ToolTipText(int id) {
    if (id >= 14200 && id <= 14219) return ComponentButtons.partNames[id - 14200].substr(0, 79);
    // Id 9 borrows the text of 18009.
    const char* text = FindResString(id == 9 ? 18009 : id);
    if (!text) return {};
    std::string tip = text;
    size_t nl = tip.find('\n');
    tip = nl == std::string::npos ? std::string() : tip.substr(nl + 1);
    return tip.substr(0, 79);
}

std::string PaletteToolTip(int k, const std::string& name) {
    char text[128];
    // k counts from 0 and the keys from 1, so palette 0 shows "(Ctrl+1)".
    std::snprintf(text, sizeof text, "%s (Ctrl+%d)", name.c_str(), k + 1);
    return std::string(text).substr(0, 79);
}

int GetMDIClientTop(const platform::Window& window) {
    auto* main = MainFrame;
    if (!main || !main->IsCreated() || !window.IsCreated()) return 0;
    // Both tops are taken on the screen, so their difference is in the window's own coordinates: a
    // client area at 120 and a window at 150 give -30.
    return main->MdiClientOrigin().y - window.ClientToScreen(platform::Point{0, 0}).y;
}

platform::Image ToolStripImage(int bitmapId, int size) {
    const ToolIcon* generic = nullptr;
    for (const ToolIcon& icon : Icons())
        if (icon.command == 0) generic = &icon;
    // The strip is as long as its highest picture index needs: indexes 0, 1 and 4 make 5 cells,
    // and cells 2 and 3 keep an empty ToolIcon.
    int cells = 0;
    for (const ToolButtonInfo& row : ToolButtonTable)
        if (row.BitmapId == bitmapId && row.Group != kGroupComponent) cells = std::max(cells, row.Image + 1);
    std::vector<ToolIcon> pictures(cells);
    std::vector<bool> set(cells, false);
    for (const ToolButtonInfo& row : ToolButtonTable) {
        // Several rows may share a picture index; the first one in the table decides the picture.
        if (row.BitmapId != bitmapId || row.Group == kGroupComponent || set[row.Image]) continue;
        auto own = std::find_if(Icons().begin(), Icons().end(), [&](const ToolIcon& c) { return c.command == row.Command; });
        if (own != Icons().end()) pictures[row.Image] = *own;
        else if (generic) pictures[row.Image] = *generic;
        set[row.Image] = true;
    }
    return DrawIconStrip(pictures, size, ToolButtonFace());
}

// ---- CProgramToolBar -----------------------------------------------------------------

void CProgramToolBar::OnMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    if (event.action == MouseAction::Move) {
        ShowCursorStatus(event.point);
    } else if (event.action == MouseAction::LeftDown || event.action == MouseAction::RightDown) {
        CDraw* top = GetTopDraw();
        if (top && top->drawType == kDrawSchematic) top->CommitInPlaceEdit();
    }
}

// ---- CMainToolBar --------------------------------------------------------------------

bool CMainToolBar::SetButtonTable(const ToolButtonEntry* entries, int count) {
    if (!entries || count < 0) return false;
    // An empty table is accepted here, but LoadButtons then returns false.
    list_.assign(entries, entries + count);
    return true;
}

int CMainToolBar::PictureOffset(int bitmapId) {
    for (const auto& [id, offset] : strips_)
        if (id == bitmapId) return offset;
    platform::Image strip = bitmapId < 20 ? ComponentBarStrip(kPictureSize) : ToolStripImage(bitmapId, kPictureSize);
    const int offset = AddStrip(strip);
    // Beyond 20 remembered strips the offset returned is still right, but the next request for
    // that id adds the strip again.
    if (strips_.size() < 20) strips_.emplace_back(bitmapId, offset);
    return offset;
}

bool CMainToolBar::LoadButtons(platform::Window* parent) {
    // Stored before the early returns, because later refills and layouts use it.
    parent_ = parent;
    if (list_.empty()) return false;
    if (Shell.batchMode) return true;
    // The last visible button ends the useful list.
    int last = -1;
    for (int i = 0; i < static_cast<int>(list_.size()); ++i)
        if (list_[i].Command != 0 && list_[i].Visible) last = i;
    // Counts what will show, by the same separator rule as the fill below. For A, separator,
    // hidden B, separator, C, separator, the last useful entry is C and the count is 3: A, one
    // separator, C.
    int slots = 0;
    bool afterButton = false;
    for (int i = 0; i <= last; ++i) {
        if (list_[i].Command == 0) {
            if (afterButton) ++slots;
            afterButton = false;
        } else if (list_[i].Visible) {
            ++slots;
            afterButton = true;
        }
    }
    // With nothing to show the bar is removed and the parent laid out again, which counts as
    // success.
    if (slots == 0) {
        if (IsCreated()) {
            Destroy();
            RecalcParentLayout();
        }
        return true;
    }
    if (!IsCreated()) {
        if (!parent || !CreateBar(parent, kToolBarId, {kPictureSize, kPictureSize})) return false;
        // A newly created bar holds no pictures, so offsets remembered from an earlier one would
        // point at nothing.
        strips_.clear();
        ClearStrips();
    }
    std::vector<platform::ToolButton> buttons;
    bool buttonSinceSeparator = false;
    for (int i = 0; i < static_cast<int>(list_.size()); ++i) {
        const ToolButtonEntry& entry = list_[i];
        // Every entry yields one button, hidden or not, so positions in the bar equal positions in
        // list_.
        platform::ToolButton button;
        if (entry.Command == 0) {
            // Shown only between visible buttons, never after the last useful entry.
            if (!buttonSinceSeparator || i > last) button.style = platform::kToolHidden;
            buttonSinceSeparator = false;
            buttons.push_back(button);
            continue;
        }
        button.command = entry.Command;
        if (entry.Row >= 0) {
            const ToolButtonInfo& row = ToolButtonTable[entry.Row];
            // Component rows find their picture by BitmapId, the others by Image: at offset 32, a
            // component with BitmapId 7 uses picture 39 and another row with Image 3 uses 35.
            button.image = PictureOffset(row.BitmapId) + (row.Group == kGroupComponent ? row.BitmapId : row.Image);
        } else {
            button.image = -1;
        }
        if (IsCheckCommand(entry.Command)) button.style |= platform::kToolCheck;
        // 17584 is also in a check range and gets both styles; 17317 gets the drop-down only.
        if (entry.Command == 17584 || entry.Command == 17317) button.style |= platform::kToolDropDown;
        if (!entry.Visible) button.style |= platform::kToolHidden;
        else buttonSinceSeparator = true;
        button.tip = ToolTipText(entry.Command);
        buttons.push_back(button);
    }
    SetButtons(buttons);
    SetBorderSide(top ? platform::DockSide::Bottom : platform::DockSide::Right);
    if (parent) {
        RecalcParentLayout();
        Invalidate();
    }
    return true;
}

void CMainToolBar::OnSysColorChange() {
    if (!IsCreated()) return;
    // The cached strips are forgotten; refilling the bar adds them again in the new colours.
    strips_.clear();
    // Needed here because LoadButtons clears strips only when it creates the bar, and this one
    // already exists.
    ClearStrips();
    LoadButtons(parent_);
}

platform::Size CMainToolBar::CalcLayout(platform::Size parentClient) {
    if (top) return Wrap(parentClient.cx);
    const int step = ButtonSize().cx;
    platform::Size size = Wrap(step + 2 * kBorder);
    // With a step of 24 and a border of 2, the widths tried are 28, 52, 76 and so on up to 220. A
    // height equal to the parent's still widens.
    for (int widen = 1; widen <= 8; ++widen) {
        if (size.cy < parentClient.cy || size.cx > parentClient.cx) break;
        size = Wrap(step * (widen + 1) + 2 * kBorder);
    }
    return size;
}

platform::Rect CMainToolBar::PlaceInParent(const platform::Rect& client) {
    const platform::Size size = CalcLayout({client.Width(), client.Height()});
    platform::Rect rest = client;
    if (top) {
        Move({client.left, client.top, client.right, client.top + size.cy});
        // Clamped so the rest is empty, not inverted, when the bar is taller than the client area.
        rest.top = std::min(client.bottom, client.top + size.cy);
    } else {
        Move({client.left, client.top, client.left + size.cx, client.bottom});
        rest.left = std::min(client.right, client.left + size.cx);
    }
    return rest;
}

void CMainToolBar::RecalcParentLayout() {
    if (!parent_ || !parent_->IsCreated()) return;
    // The order matters: a parent that sizes itself or an MDI child frame does its own layout, and
    // only for other parents is the bar placed from here.
    if (parentSizesItself) {
        const platform::Rect client = parent_->ClientRect();
        parent_->OnSize(client.Width(), client.Height());
        parent_->Invalidate();
    } else if (auto* frame = dynamic_cast<platform::MdiChildFrame*>(parent_)) {
        frame->RecalcLayout();
    } else if (IsCreated()) {
        const platform::Rect rest = PlaceInParent(parent_->ClientRect());
        // The remaining rectangle is in the parent's client coordinates, so it fits the view only
        // as a direct child of that parent.
        if (view_ && view_->IsCreated() && view_->Parent() == parent_) view_->Move(rest);
    }
}

void CMainToolBar::ShowCursorStatus(platform::Point p) {
    if (!MainFrame || !MainFrame->StatusBarShown()) return;
    const int command = ButtonAt(p);
    if (command >= 14200 && command <= 14219) {
        // A component without a status text leaves the prompt as it was.
        if (std::string status = ComponentStatus(command); !status.empty()) MainFrame->SetPromptText(status);
    } else if (command != 0) {
        MainFrame->SetPromptById(command);
    } else {
        const char* caption = FindResString(17892);
        MainFrame->SetPromptText(std::string(caption ? caption : "") + ":" + Text());
    }
}

void CMainToolBar::OnMouse(const platform::MouseEvent& event) {
    // The base handles moves and presses; only a double click off the buttons goes further.
    CProgramToolBar::OnMouse(event);
    if (event.action != platform::MouseAction::LeftDouble || ButtonAt(event.point) != 0) return;
    // The change lasts for this window only.
    top = top ? 0 : 1;
    SetBorderSide(top ? platform::DockSide::Bottom : platform::DockSide::Right);
    RecalcParentLayout();
    Invalidate();
    if (view_) KeepCircuitToolBar(*view_);
}

platform::Menu* CMainToolBar::DropDownMenu(int command) {
    if ((command != 17584 && command != 17317) || !view_) return nullptr;
    // The menu is a member refilled at each call, so the returned pointer shows the latest
    // command's items and lives as long as the bar.
    dropDown_.Clear();
    if (command == 17584) view_->FillGraphicsMenu(dropDown_);
    else view_->FillFlagMenu(dropDown_);
    return &dropDown_;
}

void UpdateDrawToolBars() {
    for (CDraw* view : ViewList())
        if (view && view->mainToolBar && view->mainToolBar->IsCreated() && view->mainToolBar->IsVisible())
            view->mainToolBar->UpdateButtons();
}

void ReloadDrawToolBarStrips() {
    // The views hold their bars by the base type; bars of another kind are passed over.
    for (CDraw* view : ViewList())
        if (auto* bar = view ? dynamic_cast<CMainToolBar*>(view->mainToolBar.get()) : nullptr) bar->OnSysColorChange();
}

void InstallDrawToolBars() {
    SetDrawToolBarMaker([](CDraw& view) -> std::unique_ptr<CDrawToolBar> {
        ToolButtonEntry* entries = nullptr;
        int count = 0;
        int32_t* topFlag = GetMainToolBarTable(view.drawType, &entries, &count);
        if (!topFlag) return nullptr;
        auto bar = std::make_unique<CMainToolBar>(&view);
        if (!bar->SetButtonTable(entries, count)) return nullptr;
        // The side is copied, so a later double click changes this bar and not the window type's
        // flag.
        bar->top = *topFlag;
        return bar;
    });
    CCTDraw::documentTaken = [](CCTDraw& view) { ApplyCircuitToolBar(view); };
}

}  // namespace ob7
