/*
 * Runs a modal editor for the step variables of one analysis. Opening copies the set-up's records
 * into work_, where edits are gathered until OK copies them back. The controls hold only the page
 * shown, so SavePage must collect them before another page loads or OK finishes. Choices flow one
 * way: the parameter type decides the names, the name decides the parameters, and type, name,
 * parameter and method decide the proposed range. While opening_ is set, control notifications are
 * ignored, so filling a page does not start that chain. The lists come through StepChoices, whose
 * functions may be empty.
 */
#include "analysis_ui/stepping_dialog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "analysis/stepping.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/circuit_choices.h"
#include "analysis_ui/curve_cells.h"
#include "analysis_ui/step_proposal.h"
#include "plots/analysis_window.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

// The ids from kStepName to kStepValue must stay consecutive and in this order, since LoadPage and
// SavePage reach the five texts of a record as kStepName + i. kCtlGroup marks the first button of
// each of the four radio sets, so a button put in front of one has to take the flag over.
platform::DialogTemplate SteppingTemplate() {
    platform::DialogTemplate t{18100, "Stepping", {300, 196}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::TabControl, kStepTabs, "", Rect{6, 6, 294, 20}});
    c.push_back({ControlKind::Static, 18121, "&Step What", Rect{10, 28, 60, 38}});
    c.push_back({ControlKind::ComboDropDown, kStepName, "", Rect{62, 26, 176, 38}});
    c.push_back({ControlKind::ComboDropDown, kStepParam, "", Rect{180, 26, 290, 38}});
    c.push_back({ControlKind::Static, kStepFromLabel, "&From", Rect{10, 46, 60, 56}});
    c.push_back({ControlKind::Edit, kStepFrom, "", Rect{62, 44, 176, 56}});
    c.push_back({ControlKind::Static, kStepToLabel, "&To", Rect{10, 62, 60, 72}});
    c.push_back({ControlKind::Edit, kStepTo, "", Rect{62, 60, 176, 72}});
    c.push_back({ControlKind::Static, kStepValueLabel, "Step &Value", Rect{10, 78, 60, 88}});
    c.push_back({ControlKind::Edit, kStepValue, "", Rect{62, 76, 176, 88}});
    c.push_back({ControlKind::GroupBox, 0, "Step It", Rect{184, 42, 290, 90}});
    c.push_back({ControlKind::RadioButton, kStepYes, "Yes", Rect{192, 54, 280, 64}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepNo, "No", Rect{192, 68, 280, 78}});
    c.push_back({ControlKind::GroupBox, 0, "Method", Rect{10, 94, 146, 140}});
    c.push_back({ControlKind::RadioButton, kStepLinearButton, "L&inear", Rect{18, 104, 140, 114}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepLogButton, "Lo&g", Rect{18, 116, 140, 126}});
    c.push_back({ControlKind::RadioButton, kStepListButton, "List", Rect{18, 128, 140, 138}});
    c.push_back({ControlKind::GroupBox, 0, "Parameter Type", Rect{154, 94, 290, 140}});
    c.push_back({ControlKind::RadioButton, kStepComponent, "Component", Rect{162, 104, 284, 114}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepModel, "Model", Rect{162, 116, 284, 126}});
    c.push_back({ControlKind::RadioButton, kStepSymbolic, "Symbolic", Rect{162, 128, 284, 138}});
    c.push_back({ControlKind::RadioButton, kStepSimultaneous, "Step all variables simultaneously",
                 Rect{10, 146, 200, 156}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepNested, "Step variables in nested loops", Rect{10, 158, 200, 168}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{186, 150, 236, 164}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{240, 150, 290, 164}});
    c.push_back({ControlKind::Static, kStepHelpLine, "", Rect{6, 178, 294, 188}});
    return t;
}

const char* HelpText(int id) {
    switch (id) {
        case kStepName: return "The part, model, or variable name";
        case kStepParam: return "The attribute or model parameter to be stepped.";
        case kStepFrom: return "The starting value";
        case kStepTo: return "The ending value";
        case kStepValue: return "The step value";
        case kStepYes: return "Enables stepping of the parameters shown on the panel.";
        case kStepNo: return "Disables stepping of the parameters shown on the panel.";
        case kStepLinearButton: return "Steps in a linear fashion. New = Old + Step Value";
        case kStepLogButton: return "Steps in a log fashion. New = Old * Step Value ";
        case kStepListButton: return "Steps through the listed values.";
        case kStepComponent: return "Selects simple (non-model) components.";
        case kStepModel: return "Selects models.";
        case kStepSymbolic: return "Selects symbolic variables, created by .define or .param statements)";
        case kStepSimultaneous: return "Steps all variables simultaneously.";
        case kStepNested: return "Steps variables in nested loops";
        // An empty text blanks the help line when the pointer moves to a control without help.
        default: return "";
    }
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for negative values, which a plain
               // char above 127 may give. Comparing sizes first keeps std::equal from running past
               // the end of b.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool BeginsNoCase(const std::string& text, const std::string& prefix) {
    // An empty prefix matches nothing; otherwise an empty field would count as the beginning of
    // the first list entry.
    return !prefix.empty() && text.size() >= prefix.size() && SameNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// The set-up is held by reference and must outlive the dialog. An out-of-range first page is
// clamped, so page_ is a valid index into work_ from the start.
CSteppingDlg::CSteppingDlg(AnalysisSetup& setup, StepChoices choices, int firstPage, platform::Window* parent)
    : CRunDialog(SteppingTemplate(), nullptr, parent), setup_(setup), choices_(std::move(choices)),
      page_(std::clamp(firstPage, 0, kStepRecords - 1)) {}

// The title is built from work_, not from the controls, so edits must be stored there before a tab
// is retitled. Page 0 gives a title beginning with "1:".
std::string CSteppingDlg::TabTitle(int page) const {
    StepVariable v;
    v.name = work_[page].texts[0];
    v.param = work_[page].texts[1];
    return std::to_string(page + 1) + ":" + FormatStepVariableName(v, true);
}

int CSteppingDlg::TypeBits() const {
    if (IsButtonChecked(kStepComponent)) return SF_COMPONENT;
    if (IsButtonChecked(kStepModel)) return SF_MODEL;
    return SF_SYMBOLIC;
}

bool CSteppingDlg::OnInitDialog() {
    opening_ = true;
    CDialog2::OnInitDialog();
    // The tab titles and LoadPage read work_, so the copy has to come before both.
    std::copy(std::begin(setup_.steps), std::end(setup_.steps), work_.begin());
    for (int i = 0; i < kStepRecords; ++i) AddString(kStepTabs, TabTitle(i));
    SetCurSel(kStepTabs, page_);
    LoadPage(page_);
    const bool symbols = choices_.names && !choices_.names(SF_SYMBOLIC).empty();
    EnableItem(kStepSymbolic, symbols);
    CheckRadioButton(kStepSimultaneous, kStepNested, setup_.simultaneous ? kStepSimultaneous : kStepNested);
    opening_ = false;
    return true;
}

// Fills the controls from one record. The radio buttons are set first because ApplyListRule,
// FillNames and FillParameters read them, and the names come before the parameters because the
// parameter list depends on the selected name. Callers set opening_ around this.
void CSteppingDlg::LoadPage(int page) {
    page_ = page;
    // Forgetting the last proposals makes the stored range texts of the new page count as typed,
    // so only its empty fields will take a proposal.
    proposed_ = {};
    const StepRecord& r = work_[page];
    // A record with neither the linear nor the log bit shows List, and below, one with neither the
    // component nor the model bit shows Symbolic. Flags of 0 therefore open as List, Symbolic and
    // No.
    CheckRadioButton(kStepLinearButton, kStepListButton,
                     (r.flags & SF_LINEAR) ? kStepLinearButton : (r.flags & SF_LOG) ? kStepLogButton : kStepListButton);
    CheckRadioButton(kStepComponent, kStepSymbolic,
                     (r.flags & SF_COMPONENT) ? kStepComponent : (r.flags & SF_MODEL) ? kStepModel : kStepSymbolic);
    ApplyListRule();
    FillNames(r.texts[0]);
    FillParameters(r.texts[1], false);
    CheckRadioButton(kStepYes, kStepNo, (r.flags & SF_ENABLED) ? kStepYes : kStepNo);
    // The stored texts go in last, over whatever FillParameters picked. A stored parameter that
    // the list lacks is thus shown as it is until the field is left, when KeepValidSelection
    // replaces it.
    for (int i = 0; i < 5; ++i) SetItemText(kStepName + i, r.texts[i]);
}

void CSteppingDlg::SavePage() {
    StepRecord& r = work_[page_];
    for (int i = 0; i < 5; ++i) r.texts[i] = TrimBlanks(ItemText(kStepName + i));
    // The flags are built anew from the buttons, with one method and one type, plus SF_ENABLED
    // when Yes is checked.
    int flags = IsButtonChecked(kStepLogButton) ? SF_LOG : IsButtonChecked(kStepLinearButton) ? SF_LINEAR : SF_LIST;
    flags |= TypeBits();
    if (IsButtonChecked(kStepYes)) flags |= SF_ENABLED;
    r.flags = flags;
}

// In list mode the From field holds the whole list, so its label changes and the To and Step
// fields are disabled. Their texts are not cleared here.
void CSteppingDlg::ApplyListRule() {
    const bool list = IsButtonChecked(kStepListButton);
    for (int id : {kStepTo, kStepValue, kStepToLabel, kStepValueLabel}) EnableItem(id, !list);
    SetItemText(kStepFromLabel, list ? "&List" : "&From");
}

void CSteppingDlg::FillNames(const std::string& selected) {
    ResetContent(kStepName);
    if (choices_.names)
        for (const auto& name : choices_.names(TypeBits())) AddString(kStepName, name);
    for (int i = 0; i < ItemCount(kStepName); ++i)
        if (SameNoCase(ItemString(kStepName, i), selected)) {
            SetCurSel(kStepName, i);
            return;
        }
    // A name the list does not hold stays as typed.
    SetItemText(kStepName, selected);
}

// Rebuilds the parameter list for the selected name and settles on an entry. With refresh set, the
// entry selected in the old list is preferred and the text is the fallback; without it only the
// text counts. Both the old selection and the typed text must be read before ResetContent empties
// the list.
void CSteppingDlg::FillParameters(const std::string& text, bool refresh) {
    const std::string remembered =
        refresh && CurSel(kStepParam) >= 0 ? ItemString(kStepParam, CurSel(kStepParam)) : text;
    const std::string typed = ItemText(kStepParam);
    ResetContent(kStepParam);
    // A symbolic variable has no parameter, so the field is emptied and disabled.
    if (TypeBits() == SF_SYMBOLIC) {
        SetItemText(kStepParam, "");
        EnableItem(kStepParam, false);
        return;
    }
    EnableItem(kStepParam, true);
    const int chosen = CurSel(kStepName);
    // A name that is not selected in its list has no known parameters, so the list stays empty.
    if (chosen < 0 || !choices_.parameters) return;
    for (const auto& p : choices_.parameters(TypeBits(), ItemString(kStepName, chosen))) AddString(kStepParam, p);
    const int count = ItemCount(kStepParam);
    // The passes run from strict to loose, and each stops once pick is set: the whole remembered
    // name, a beginning equal to it, a beginning equal to the text, then the first entry. With
    // "TR" before "T" in the list, a remembered "T" still finds "T", as the whole-name pass runs
    // first.
    int pick = -1;
    for (int i = 0; i < count && pick < 0; ++i)
        if (SameNoCase(ItemString(kStepParam, i), remembered)) pick = i;
    for (int i = 0; i < count && pick < 0; ++i)
        if (BeginsNoCase(ItemString(kStepParam, i), remembered)) pick = i;
    for (int i = 0; i < count && pick < 0; ++i)
        if (BeginsNoCase(ItemString(kStepParam, i), text)) pick = i;
    if (pick < 0 && count > 0) pick = 0;
    if (pick >= 0) {
        SetCurSel(kStepParam, pick);
        SetItemText(kStepParam, ItemString(kStepParam, pick));
    } else {
        SetItemText(kStepParam, typed);
    }
}

// Turns a typed text into a list entry: typing "r1" with R10 and R1 listed selects R1, while "r"
// takes the first entry beginning with R. Text that matches nothing, an empty one included,
// becomes the first entry. With an empty list the text stays as typed.
void CSteppingDlg::KeepValidSelection(int id) {
    const int count = ItemCount(id);
    if (count == 0) return;
    const std::string typed = TrimBlanks(ItemText(id));
    int pick = -1;
    for (int i = 0; i < count && pick < 0; ++i)
        if (SameNoCase(ItemString(id, i), typed)) pick = i;
    for (int i = 0; i < count && pick < 0; ++i)
        if (BeginsNoCase(ItemString(id, i), typed)) pick = i;
    if (pick < 0) pick = 0;
    SetCurSel(id, pick);
    SetItemText(id, ItemString(id, pick));
}

// Offers a range around the present value of the name and parameter shown. A present value of 10
// with the linear method runs from 5 to 15 in steps of 2.5. Without a present value the proposal
// is three empty texts, which clears earlier proposals but leaves typed values.
void CSteppingDlg::ProposeRange() {
    if (!choices_.presentValue) return;
    const int method = IsButtonChecked(kStepLogButton) ? SF_LOG : IsButtonChecked(kStepListButton) ? SF_LIST : SF_LINEAR;
    const auto present =
        choices_.presentValue(TypeBits(), TrimBlanks(ItemText(kStepName)), TrimBlanks(ItemText(kStepParam)));
    const std::array<std::string, 3> range = present ? ProposeStepRange(*present, method) : std::array<std::string, 3>{};
    for (int i = 0; i < 3; ++i) {
        const std::string shown = TrimBlanks(ItemText(kStepFrom + i));
        // A field is replaced only if it is empty or still holds its last proposal. If From was
        // proposed as 5 and the user made it 3, it stays 3, while an untouched To follows the new
        // proposal.
        if (!shown.empty() && shown != proposed_[i]) continue;
        SetItemText(kStepFrom + i, range[i]);
        proposed_[i] = range[i];
    }
}

// Only the name and parameter are stored here, as the title needs no more; SavePage collects the
// remaining fields later.
void CSteppingDlg::Retitle() {
    work_[page_].texts[0] = TrimBlanks(ItemText(kStepName));
    work_[page_].texts[1] = TrimBlanks(ItemText(kStepParam));
    // The tab bar has no item text setter: its tab is replaced in place.
    DeleteString(kStepTabs, page_);
    InsertString(kStepTabs, page_, TabTitle(page_));
    SetCurSel(kStepTabs, page_);
}

void CSteppingDlg::OnControlNotify(int id, Notify code) {
    if (opening_) return;
    if (id == kStepTabs && code == Notify::SelChange) {
        const int next = CurSel(kStepTabs);
        // Putting a replaced tab back selects the page already shown, so a change to the same page
        // must do nothing.
        if (next < 0 || next == page_) return;
        // The old page is saved while page_ still names it and the controls still hold it. Its tab
        // is then retitled from the saved record, and the new tab is selected again after the
        // replacement.
        SavePage();
        opening_ = true;
        const int old = page_;
        DeleteString(kStepTabs, old);
        InsertString(kStepTabs, old, TabTitle(old));
        SetCurSel(kStepTabs, next);
        LoadPage(next);
        opening_ = false;
        return;
    }
    if (code == Notify::Clicked && (id == kStepComponent || id == kStepModel || id == kStepSymbolic)) {
        // The order follows the dependencies: names for the new type, parameters for the name, the
        // title from both, and last the range, which reads both fields.
        FillNames(TrimBlanks(ItemText(kStepName)));
        FillParameters(ItemText(kStepParam), true);
        Retitle();
        ProposeRange();
        return;
    }
    if (code == Notify::Clicked && (id == kStepLinearButton || id == kStepLogButton || id == kStepListButton)) {
        ApplyListRule();
        ProposeRange();
        return;
    }
    if (id == kStepName && (code == Notify::KillFocus || code == Notify::SelChange)) {
        // KeepValidSelection goes by the text of the field, so a picked entry is copied there
        // first; a stale text would pull the selection back.
        if (code == Notify::SelChange && CurSel(id) >= 0) SetItemText(id, ItemString(id, CurSel(id)));
        KeepValidSelection(kStepName);
        FillParameters(ItemText(kStepParam), true);
        Retitle();
        ProposeRange();
        return;
    }
    if (id == kStepParam && (code == Notify::KillFocus || code == Notify::SelChange)) {
        if (code == Notify::SelChange && CurSel(id) >= 0) SetItemText(id, ItemString(id, CurSel(id)));
        else KeepValidSelection(kStepParam);
        Retitle();
        ProposeRange();
    }
}

void CSteppingDlg::OnControlHover(int id) { SetItemText(kStepHelpLine, HelpText(id)); }

// This is where the set-up is written, so Cancel leaves it as it was. SavePage comes first because
// edits on the page shown may exist only in the controls.
void CSteppingDlg::OnOK() {
    SavePage();
    bool anyOn = false;
    for (int i = 0; i < kStepRecords; ++i) {
        setup_.steps[i].texts[0] = work_[i].texts[0];
        for (int t = 1; t < 5; ++t) setup_.steps[i].texts[t] = work_[i].texts[t];
        setup_.steps[i].flags = work_[i].flags;
        anyOn = anyOn || (work_[i].flags & SF_ENABLED);
    }
    // Stepping and Monte Carlo exclude each other.
    if (anyOn) setup_.monteCarloFlags &= ~kMonteCarloOn;
    setup_.simultaneous = IsButtonChecked(kStepSimultaneous) ? 1 : 0;
    // The callback runs once the set-up is complete, so it can read the new values.
    if (documentChanged) documentChanged();
    CDialog2::OnOK();
}

namespace {
int pageToShow = 0;
}  // namespace

void SetSteppingDialogPage(int page) { pageToShow = std::clamp(page, 0, kStepRecords - 1); }

int ShowSteppingDialog(AnalysisSetup& setup, int kind, StepChoices choices, std::function<void()> documentChanged) {
    // An invalid kind returns before the Analysis Limits dialog is closed.
    if (kind < 0 || kind > 2) return -1;
    CloseAnalysisLimits();
    CSteppingDlg dialog(setup, std::move(choices), pageToShow);
    dialog.documentChanged = std::move(documentChanged);
    return dialog.DoModal();
}

void ConnectSteppingDialog(CG2DFrame& frame, std::function<AnalysisSetup&(int kind)> setupOf,
                           std::function<StepChoices()> choicesOf, std::function<void()> documentChanged) {
    // The choices are fetched anew at each opening, so the lists follow the circuit. setupOf runs
    // before ShowSteppingDialog checks the kind, so it must return a valid reference for every
    // kind passed in.
    frame.openStepping = [setupOf = std::move(setupOf), choicesOf = std::move(choicesOf),
                          documentChanged = std::move(documentChanged)](int kind) {
        ShowSteppingDialog(setupOf(kind), kind, choicesOf ? choicesOf() : StepChoices{}, documentChanged);
    };
}

StepChoices MakeStepChoices(CircuitChoices choices) {
    // Both functions share one copy of the lists, which lives as long as either of them.
    // presentValue stays empty here, and until a caller sets it ProposeRange does nothing.
    auto shared = std::make_shared<CircuitChoices>(std::move(choices));
    StepChoices out;
    out.names = [shared](int type) {
        std::vector<std::string> names;
        if (type & SF_COMPONENT) names = shared->stepParts;
        else if (type & SF_MODEL)
            for (const auto& [t, name] : shared->models) names.push_back(t + " " + name);
        else if (type & SF_SYMBOLIC) names = shared->symbols;
        return names;
    };
    // Part names are compared without regard to case. A model arrives as "type name" and only the
    // part before the first blank is used, so "NPN Q1" asks for the parameters of NPN. An unknown
    // part gives an empty list.
    out.parameters = [shared](int type, const std::string& name) {
        std::vector<std::string> params;
        if (type & SF_COMPONENT) {
            const auto same = [&name](const auto& entry) { return strcasecmp(entry.first.c_str(), name.c_str()) == 0; };
            // A SPICE source, MOSFET or line offers its own parameters in place of "Value".
            const auto own = std::find_if(shared->sourceParameters.begin(), shared->sourceParameters.end(), same);
            if (own != shared->sourceParameters.end()) params = own->second;
            else if (std::any_of(shared->valueParts.begin(), shared->valueParts.end(),
                                 [&name](const std::string& p) { return strcasecmp(p.c_str(), name.c_str()) == 0; }))
                params.push_back("Value");
            // A part with a model steps the parameters of its model after its own.
            const auto model = std::find_if(shared->partModels.begin(), shared->partModels.end(), same);
            if (model != shared->partModels.end()) ModelStepParameters(model->second, true, params);
        }
        else if (type & SF_MODEL) ModelStepParameters(name.substr(0, name.find(' ')), false, params);
        return params;
    };
    return out;
}

}  // namespace ob7
