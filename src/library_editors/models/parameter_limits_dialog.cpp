// Options/Model Parameter Limits Editor: the limits of every analog model type, eight
// parameters at a time. Edits change the live limits at once; OK writes "user.san",
// Cancel puts back the limits the editor opened with, Default reloads "default.san".

#include <strings.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "library_editors/models/model_library_window.h"
#include "library_editors/models/parameter_limits.h"
#include "netlist/model_text.h"
#include "sim/devices/model_types.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

// The row controls come in four blocks of eight consecutive ids, one per column, and the row
// number is the offset within the block. The Min block ends where the Max block begins, so one
// range test covers all edits. A larger kRows would make the blocks overlap.
enum : int {
    kLimitsTemplate = 20600, kTypeList = 20601, kFirstName = 20602, kFirstDefault = 20610, kFirstMin = 20618,
    kFirstMax = 20626, kRowScroll = 20634, kDefaultButton = 1059, kHelpButton = 9,
};
constexpr int kRows = 8;

// Kept for the run of the program and set by both OK and Cancel.
int RememberedLine = 0;  // the list line selected when the editor was last used
RememberedPosition LimitsPosition;

// Must match HasLimits in parameter_limits.cpp: a type listed here but not there would show no
// parameters, and one missing here could not be edited or restored by Cancel.
bool IsAnalogType(int t) { return (t >= 0 && t <= 17) || (t >= 32 && t <= 38); }

platform::DialogTemplate LimitsTemplate() {
    constexpr int w = 330, rowH = 14, top = 18;
    platform::DialogTemplate t{kLimitsTemplate, "Model Parameter Limits Editor", {w, top + kRows * rowH + 30}, {
        {ControlKind::Static, 100, "&Types", Rect{7, 5, 80, 14}},
        {ControlKind::ListBox, kTypeList, "", Rect{7, top, 80, top + kRows * rowH}},
        {ControlKind::Static, 101, "Parameter", Rect{88, 5, 140, 14}},
        {ControlKind::Static, 102, "Default", Rect{142, 5, 200, 14}},
        {ControlKind::Static, 103, "Min", Rect{202, 5, 250, 14}},
        {ControlKind::Static, 104, "Max", Rect{256, 5, 304, 14}},
    }};
    for (int r = 0; r < kRows; ++r) {
        // Rows are 14 units apart from 18 on, so the eighth begins at 116 and the list and scroll
        // bar beside them are sized from the same constants.
        const int y = top + r * rowH;
        t.controls.push_back({ControlKind::Static, kFirstName + r, "", Rect{88, y + 2, 140, y + 12}});
        t.controls.push_back({ControlKind::Static, kFirstDefault + r, "", Rect{142, y + 2, 200, y + 12}});
        t.controls.push_back({ControlKind::Edit, kFirstMin + r, "", Rect{202, y, 252, y + 12}});
        t.controls.push_back({ControlKind::Edit, kFirstMax + r, "", Rect{256, y, 306, y + 12}});
    }
    t.controls.push_back({ControlKind::ScrollBar, kRowScroll, "", Rect{310, top, 320, top + kRows * rowH - 2},
                          platform::kCtlVertical});
    const int y = top + kRows * rowH + 8;
    t.controls.push_back({ControlKind::DefPushButton, 1, "&Ok", Rect{7, y, 57, y + 14}});
    t.controls.push_back({ControlKind::PushButton, 2, "&Cancel", Rect{62, y, 112, y + 14}});
    t.controls.push_back({ControlKind::PushButton, kDefaultButton, "&Default", Rect{117, y, 167, y + 14}});
    t.controls.push_back({ControlKind::PushButton, kHelpButton, "&Help...", Rect{w - 57, y, w - 7, y + 14}});
    return t;
}

std::string DefaultText(const ModelParamInfo& p) {
    // The parameter's kind decides which member of the default value may be read. An unset state
    // or a null text shows as an empty field.
    switch (p.kind) {
    case kParamState: return p.defaultValue.state[0] ? std::string(1, p.defaultValue.state[0]) : std::string();
    case kParamText: return p.defaultValue.text ? p.defaultValue.text : "";
    default: return FormatModelValue(p.defaultValue.real);
    }
}

class CParameterLimitsDlg : public CDialog2 {
public:
    CParameterLimitsDlg() : CDialog2(LimitsTemplate(), &LimitsPosition) {
        OnCommand(kDefaultButton, [this](int) {
            // Reloads the defaults of all types, not just the shown one. The number of parameters
            // per type does not depend on the file, so count_ and the scroll position still fit.
            // Nothing is written until OK, and Cancel still has its backup.
            LoadParameterLimits(false);
            FillRows();
        });
    }

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        for (int t = 0; t < ModelTypeCount; ++t) {
            if (!IsAnalogType(t)) continue;
            // Copies the limits before anything can be edited; asking for them also loads the
            // limit files if that has not happened yet.
            backup_[t] = ParameterLimitsOf(t);
            const int line = AddString(kTypeList, LibraryTypeName(t));
            // The type number is stored with the line because the numbers have a gap from 18 to
            // 31, so a line number cannot stand for a type.
            SetItemData(kTypeList, line, t);
        }
        // The remembered line is held within the list. SelectType is then called directly to fill
        // the rows for it.
        SetCurSel(kTypeList, std::min(RememberedLine, ItemCount(kTypeList) - 1));
        SelectType();
        return true;
    }

    void OnControlNotify(int id, Notify code) override {
        // Filling the form can raise the same notifications as the user does; they must not be
        // taken for edits or scrolling.
        if (filling_) return;
        if (id == kTypeList && code == Notify::SelChange) {
            SelectType();
        } else if (id == kRowScroll && code == Notify::Changed) {
            // The last page stays full: with 20 parameters the first row goes from 0 to 12.
            top_ = std::clamp(Pos(kRowScroll), 0, std::max(0, count_ - kRows));
            FillRows();
        } else if (code == Notify::KillFocus && id >= kFirstMin && id < kFirstMax + kRows) {
            Commit(id);
        }
    }

    void OnOK() override {
        // An edit that still has the focus has had no KillFocus, so its text is taken here before
        // the limits are written.
        if (const int id = FocusedItem(); id >= kFirstMin && id < kFirstMax + kRows) Commit(id);
        if (const int code = WriteParameterLimits()) {
            // An unwritable user.san is said, not passed over.
            SetPendingMessageText(UserFilePath("user.san").c_str());
            // After the message the dialog closes all the same, and the edited limits stay live
            // for this run.
            ReportMessage("PE", static_cast<platform::Window*>(this), code);
        }
        RememberedLine = std::max(0, CurSel(kTypeList));
        CDialog2::OnOK();
    }

    void OnCancel() override {
        for (int t = 0; t < ModelTypeCount; ++t)
            if (IsAnalogType(t)) ParameterLimitsOf(t) = backup_[t];
        RememberedLine = std::max(0, CurSel(kTypeList));
        CDialog2::OnCancel();
    }

private:
    void SelectType() {
        const int line = CurSel(kTypeList);
        // Without a selection type 0 is shown.
        type_ = line >= 0 ? static_cast<int>(ItemData(kTypeList, line)) : 0;
        count_ = static_cast<int>(ParameterLimitsOf(type_).size());
        top_ = 0;
        for (int r = 0; r < kRows; ++r)
            for (int id : {kFirstName + r, kFirstDefault + r, kFirstMin + r, kFirstMax + r}) {
                // Rows past the last parameter are disabled and emptied, since FillRows does not
                // touch them. A type with 5 parameters leaves rows 5 to 7 blank.
                EnableItem(id, r < count_);
                if (r >= count_) SetItemText(id, "");
            }
        filling_ = true;
        SetRange(kRowScroll, 0, std::max(0, count_ - kRows));
        SetPageStep(kRowScroll, kRows);
        SetPos(kRowScroll, 0);
        filling_ = false;
        FillRows();
    }

    void FillRows() {
        filling_ = true;
        const ModelParamInfo* params = ModelTypeRow(type_).params;
        for (int r = 0; r < kRows && top_ + r < count_; ++r) {
            const int i = top_ + r;
            SetItemText(kFirstName + r, params[i].name);
            SetItemText(kFirstDefault + r, DefaultText(params[i]));
            SetItemText(kFirstMin + r, FormatParameterLimit(type_, i, false));
            SetItemText(kFirstMax + r, FormatParameterLimit(type_, i, true));
        }
        filling_ = false;
    }

    // An empty text or "none" is no limit; anything else a number or an expression.
    void Commit(int id) {
        const bool upper = id >= kFirstMax;
        // With top_ at 8, the third Max edit (id 20628) gives 8 + 2 = parameter 10.
        const int i = top_ + id - (upper ? kFirstMax : kFirstMin);
        // An edit in a row without a parameter changes nothing.
        if (i < 0 || i >= count_) return;
        const std::string text = Trimmed(ItemText(id));
        ParameterLimit& limit = ParameterLimitsOf(type_)[i];
        const bool none = text.empty() || strcasecmp(text.c_str(), "none") == 0;
        const double value = none ? 0 : EvalNumberOrExpressionNoErr(text.c_str());
        (upper ? limit.noMax : limit.noMin) = none;
        (upper ? limit.max : limit.min) = value;
        // Shows the limit as it was stored, so "none" or an empty text becomes "None" and an
        // expression becomes its value.
        FillRows();
    }

    // Indexed by type number; the entries of types not listed stay empty.
    std::array<std::vector<ParameterLimit>, ModelTypeCount> backup_;
    int type_ = 0, count_ = 0, top_ = 0;
    // True while the code itself changes the controls; OnControlNotify then ignores what they
    // report.
    bool filling_ = false;
};

}  // namespace

void RunParameterLimitsEditor() {
    CParameterLimitsDlg dialog;
    dialog.DoModal();
}

}  // namespace ob7
