// The small dialogs of the Shape Editor: a new shape's name, a number of points, the
// shape to include, a text with its font, and the direction of a mirror.

#include <cstdlib>
#include <functional>

#include "library_editors/shape_editor/shape_editor.h"
#include "ui/framework/fonts.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// Control ids need to be unique only within their own dialog. The Static and GroupBox items share
// 100 because no code here addresses them.
constexpr int kNameTemplate = 17311, kNameEdit = 107, kPointCountTemplate = 12910, kPointCountEdit = 108,
              kRootTemplate = 17310, kRootList = 106, kTextTemplate = 3105, kTextEdit = 101, kFontButton = 102,
              kMirrorTemplate = 17208, kHorizontal = 11300, kVertical = 11301;

// A dialog whose set-up and OK are given as functions.
class CSmallDlg : public CDialog2 {
public:
    // The functions are stored here and run later, while DoModal is active. The dialogs below pass
    // lambdas that capture caller locals by reference, which holds because each dialog is a local
    // that is finished before those variables go out of scope.
    CSmallDlg(platform::DialogTemplate t, platform::Window* parent, std::function<void(CSmallDlg&)> init,
              std::function<bool(CSmallDlg&)> ok)
        : CDialog2(std::move(t), nullptr, parent), init_(std::move(init)), ok_(std::move(ok)) {}
    // The base set-up comes first so that init_ works on a prepared dialog. By the usual dialog
    // convention, false says the focus has already been placed, which init_ does with FocusItem
    // wherever there is an edit or a list.
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        init_(*this);
        return false;
    }
    // The dialog stays open while ok_ returns false, so a check on the input can be added there.
    // The 1 given to EndDialog is the value the Ask functions compare with to tell OK from Cancel.
    void OnOK() override
    {
        if (ok_(*this))
            EndDialog(1);
    }

private:
    std::function<void(CSmallDlg&)> init_;
    std::function<bool(CSmallDlg&)> ok_;
};

// Each button is 50 wide with a gap of 4, so the pair spans 104 units from x. For example,
// OkCancel(68, 36) puts Cancel at 122 to 172, flush with the right edge of the name edit. Ids 1
// and 2 are the standard OK and Cancel ids.
std::vector<platform::ControlSpec> OkCancel(int x, int y)
{
    return {{ControlKind::DefPushButton, 1, "OK", Rect{x, y, x + 50, y + 14}},
            {ControlKind::PushButton, 2, "Cancel", Rect{x + 54, y, x + 104, y + 14}}};
}

}  // namespace

// The name goes in as the text first shown and is overwritten only on OK. An empty or duplicate
// name comes back as typed, so judging it is up to the caller.
bool AskShapeName(platform::Window* parent, std::string& name, const char* caption)
{
    platform::DialogTemplate t{kNameTemplate, "New Shape", {180, 56}, {
        {ControlKind::Static, 100, caption, Rect{7, 7, 170, 17}},
        {ControlKind::Edit, kNameEdit, "", Rect{7, 19, 172, 31}},
    }};
    for (auto& c : OkCancel(68, 36))
        t.controls.push_back(c);
    CSmallDlg d(t, parent, [&](CSmallDlg& dlg) {
        dlg.SetEditLimit(kNameEdit, 299);
        dlg.SetItemText(kNameEdit, name);
        dlg.FocusItem(kNameEdit);
    }, [&](CSmallDlg& dlg) {
        name = dlg.ItemText(kNameEdit);
        return true;
    });
    return d.DoModal() == 1;
}

bool AskPointCount(platform::Window* parent, int& count)
{
    platform::DialogTemplate t{kPointCountTemplate, "Points", {150, 40}, {
        {ControlKind::Static, 100, "Point Count:", Rect{7, 8, 60, 18}},
        {ControlKind::Edit, kPointCountEdit, "", Rect{62, 6, 100, 18}},
    }};
    for (auto& c : OkCancel(40, 22))
        t.controls.push_back(c);
    CSmallDlg d(t, parent, [&](CSmallDlg& dlg) {
        dlg.SetItemText(kPointCountEdit, std::to_string(count));
        dlg.FocusItem(kPointCountEdit);
    }, [&](CSmallDlg& dlg) {
        // atoi gives 0 for text without a leading number, 12 for "12abc" and -3 for "-3", so the
        // caller has to check the range of the count.
        count = std::atoi(dlg.ItemText(kPointCountEdit).c_str());
        return true;
    });
    return d.DoModal() == 1;
}

// The chosen pointer is borrowed from the library and is valid only as long as the library keeps
// that shape. It is cleared first, so Cancel leaves it null whatever the caller passed in.
bool ChooseRootShape(platform::Window* parent, const ShapeLibrary& library, Shape*& chosen)
{
    platform::DialogTemplate t{kRootTemplate, "Choose Root Shape", {160, 150}, {
        {ControlKind::ListBox, kRootList, "", Rect{7, 7, 153, 122}, platform::kCtlSorted},
    }};
    for (auto& c : OkCancel(48, 128))
        t.controls.push_back(c);
    chosen = nullptr;
    CSmallDlg d(t, parent, [&](CSmallDlg& dlg) {
        for (const auto& s : library.shapes) {
            // The list is sorted, so a new line can land anywhere. The shape must be attached at
            // the index AddString returns, not at a loop count.
            int at = dlg.AddString(kRootList, s->name);
            dlg.SetItemData(kRootList, at, reinterpret_cast<long long>(s.get()));
        }
        dlg.FocusItem(kRootList);
    }, [&](CSmallDlg& dlg) {
        int line = dlg.CurSel(kRootList);
        // OK with no line selected yields null, which the final return reports just like Cancel.
        chosen = line >= 0 ? reinterpret_cast<Shape*>(dlg.ItemData(kRootList, line)) : nullptr;
        return true;
    });
    return d.DoModal() == 1 && chosen;
}

bool EditShapeText(platform::Window* parent, std::string& text, FontRecord& font)
{
    platform::DialogTemplate t{kTextTemplate, "Text", {220, 56}, {
        {ControlKind::Static, 100, "Text:", Rect{7, 7, 60, 17}},
        {ControlKind::Edit, kTextEdit, "", Rect{7, 19, 212, 31}},
        {ControlKind::PushButton, kFontButton, "&Font...", Rect{7, 36, 57, 50}},
    }};
    for (auto& c : OkCancel(108, 36))
        t.controls.push_back(c);
    // The font dialog edits this copy, so cancelling the text dialog also drops any font chosen in
    // it. The caller's font changes only after OK.
    FontRecord working = font;
    CSmallDlg d(t, parent, [&](CSmallDlg& dlg) {
        dlg.SetItemText(kTextEdit, text);
        dlg.FocusItem(kTextEdit);
        dlg.OnCommand(kFontButton, [&](int) { RunFontDialogOnRecord(&dlg, working); });
    }, [&](CSmallDlg& dlg) {
        text = dlg.ItemText(kTextEdit);
        return true;
    });
    if (d.DoModal() != 1)
        return false;
    font = working;
    return true;
}

bool AskMirrorDirection(platform::Window* parent, bool& horizontal)
{
    platform::DialogTemplate t{kMirrorTemplate, "Mirror", {160, 64}, {
        {ControlKind::GroupBox, 100, "Reflection", Rect{7, 4, 90, 46}},
        {ControlKind::RadioButton, kHorizontal, "Horizontal", Rect{14, 16, 86, 26}, platform::kCtlGroup},
        {ControlKind::RadioButton, kVertical, "Vertical", Rect{14, 30, 86, 40}},
        {ControlKind::DefPushButton, 1, "OK", Rect{100, 6, 153, 20}},
        {ControlKind::PushButton, 2, "Cancel", Rect{100, 24, 153, 38}},
    }};
    CSmallDlg d(t, parent, [&](CSmallDlg& dlg) {
        dlg.CheckRadioButton(kHorizontal, kVertical, horizontal ? kHorizontal : kVertical);
    }, [&](CSmallDlg& dlg) {
        // The two radio buttons exclude each other, so reading one is enough. The caller's value,
        // which also set the initial choice, stays as it was on Cancel.
        horizontal = dlg.IsButtonChecked(kHorizontal) != 0;
        return true;
    });
    return d.DoModal() == 1;
}

}  // namespace ob7
