// The designer's pages: Design (type, response, requirements, order display, stages),
// Implementation (stage circuits, op-amp, impedance, value files; active and passive
// forms) and Options (formats, plot, what is generated and where).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "filters/filter_circuit.h"
#include "filters/ui/filter_sheet.h"
#include "filters/ui/opamp_models.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "platform/draw_context.h"
#include "platform/menu.h"
#include "ui/framework/file_dialogs.h"

namespace ob7::filters {

namespace {

using platform::ControlKind;
using platform::ControlSpec;
using platform::DialogTemplate;
using platform::Notify;

// One edit of the Design page's field blocks.
struct FieldRow {
    int id;
    const char* label;
};

// The seven blocks: Low-Pass, High-Pass, Bandpass and Notch by bands; low/high-pass,
// band/notch and delay by order.
struct FieldBlock {
    // The captions of a block are numbered upwards from here, so the caption of row i is
    // firstLabel + i and the order of the rows matters. In the first block, 16365 + 2 = 16367 is
    // the caption of edit 16242.
    int firstLabel;
    std::vector<FieldRow> rows;
};

// ShowGroups picks a block by its index: 0 to 3 equal the filter type when the requirements are
// given by bands, 4 to 6 are the blocks by order. A block that is moved or inserted must be
// matched there.
const std::vector<FieldBlock>& Blocks() {
    static const std::vector<FieldBlock> blocks = {
        {16365, {{16240, "Passband Gain (dB)"}, {16241, "Passband Ripple (R) (dB)"}, {16242, "Passband (Fc) (Hz)"},
                 {16243, "Stopband Atten. (A) (dB)"}, {16244, "Stopband (Fs) (Hz)"}}},
        {16430, {{16270, "Passband Gain (dB)"}, {16271, "Passband Ripple (R) (dB)"}, {16272, "Passband (Fc) (Hz)"},
                 {16273, "Stopband Atten. (A) (dB)"}, {16274, "Stopband (Fs) (Hz)"}}},
        {16400, {{16250, "Center Freq. (Fc) (Hz)"}, {16251, "Passband Gain (dB)"}, {16252, "Passband Ripple (dB)"},
                 {16253, "Passband (PB) (Hz)"}, {16254, "Stopband Atten. (dB)"}, {16255, "Stopband (SB) (Hz)"}}},
        {16415, {{16260, "Center Freq. (Fc) (Hz)"}, {16261, "Passband Gain (dB)"}, {16262, "Passband Ripple (dB)"},
                 {16263, "Passband (PB) (Hz)"}, {16264, "Stopband Atten. (dB)"}, {16265, "Stopband (SB) (Hz)"}}},
        {16350, {{16220, "Gain (dB)"}, {16221, "Passband Frequency (Hz)"}, {16222, "Ripple (dB)"}, {16223, "Order"},
                 {16224, "Steepness Factor"}}},
        {16380, {{16230, "Gain (dB)"}, {16231, "Center Frequency (Hz)"}, {16232, "Ripple (dB)"}, {16233, "Order"},
                 {16234, "Q"}, {16235, "Steepness Factor"}}},
        {16444, {{16280, "Gain (dB)"}, {16281, "Order"}, {16282, "Delay (s)"}, {16283, "Steepness Factor"}}},
    };
    return blocks;
}

// The order of these ids is relied on by CFilterDesignPage::OnControlNotify, which pairs them by
// index with the stored ripples: low-pass, bandpass, notch, high-pass, then the two blocks by
// order.
constexpr int kRippleEdits[6] = {16241, 16252, 16262, 16271, 16222, 16232};
// The gain edits of the requirement blocks but Delay's: a passive ladder passes at 0 dB.
constexpr int kGainEdits[6] = {16240, 16270, 16251, 16261, 16220, 16230};
constexpr int kSteepnessEdits[3] = {16224, 16235, 16283};
constexpr int kDesignList = 16180, kSketch = 16199, kImplList = 16455, kCircuitCombo = 16458;

// A number field of the requirements and its range.
struct Binding {
    // Exactly one of value and order is set; the other is null and tells the readers which kind of
    // field it is. The limits of an order are kept as doubles and cast to int when it is read.
    int id;
    double* value;
    int32_t* order;
    double low, high;
};

// The pointers lead into the spec passed in, so writing through a binding changes that spec
// directly. The list is built anew for each call and must not outlive the spec.
std::vector<Binding> Bindings(FilterSpec& s) {
    const double gainLo = -100, gainHi = 100, rippleLo = 0.001, rippleHi = 10, fLo = 1e-6, fHi = 1e20, aLo = 0,
                 aHi = 200, steepLo = 1.001, steepHi = 100;
    return {
        {16240, &s.lowPass.gain, nullptr, gainLo, gainHi},        {16241, &s.lowPass.ripple, nullptr, rippleLo, rippleHi},
        {16242, &s.lowPass.passband, nullptr, fLo, fHi},          {16243, &s.lowPass.attenuation, nullptr, aLo, aHi},
        {16244, &s.lowPass.stopband, nullptr, fLo, fHi},          {16270, &s.highPass.gain, nullptr, gainLo, gainHi},
        {16271, &s.highPass.ripple, nullptr, rippleLo, rippleHi}, {16272, &s.highPass.passband, nullptr, fLo, fHi},
        {16273, &s.highPass.attenuation, nullptr, aLo, aHi},      {16274, &s.highPass.stopband, nullptr, fLo, fHi},
        {16250, &s.bandpass.centre, nullptr, -1e300, 1e300},      {16251, &s.bandpass.gain, nullptr, gainLo, gainHi},
        {16252, &s.bandpass.ripple, nullptr, rippleLo, rippleHi}, {16253, &s.bandpass.passband, nullptr, fLo, fHi},
        {16254, &s.bandpass.attenuation, nullptr, aLo, aHi},      {16255, &s.bandpass.stopband, nullptr, fLo, fHi},
        {16260, &s.notch.centre, nullptr, -1e300, 1e300},         {16261, &s.notch.gain, nullptr, gainLo, gainHi},
        {16262, &s.notch.ripple, nullptr, rippleLo, rippleHi},    {16263, &s.notch.passband, nullptr, fLo, fHi},
        {16264, &s.notch.attenuation, nullptr, aLo, aHi},         {16265, &s.notch.stopband, nullptr, fLo, fHi},
        {16220, &s.lowHighOrder.gain, nullptr, gainLo, gainHi},   {16221, &s.lowHighOrder.cutoff, nullptr, fLo, fHi},
        {16222, &s.lowHighOrder.ripple, nullptr, rippleLo, rippleHi},
        {16223, nullptr, &s.lowHighOrder.order, 2, 32},           {16224, &s.lowHighOrder.steepness, nullptr, steepLo, steepHi},
        {16230, &s.bandOrder.gain, nullptr, gainLo, gainHi},      {16231, &s.bandOrder.centre, nullptr, fLo, fHi},
        {16232, &s.bandOrder.ripple, nullptr, rippleLo, rippleHi}, {16233, nullptr, &s.bandOrder.order, 2, 32},
        {16234, &s.bandOrder.q, nullptr, 0.001, 1e6},             {16235, &s.bandOrder.steepness, nullptr, steepLo, steepHi},
        {16280, &s.delay.gain, nullptr, gainLo, gainHi},          {16281, nullptr, &s.delay.order, 2, 32},
        {16282, &s.delay.delay, nullptr, 1e-16, 1e6},             {16283, &s.delay.steepness, nullptr, steepLo, steepHi},
    };
}

// Sixteen significant digits keep nearly the full precision of a value that is shown and read
// back, without the noise a 17th digit brings: 0.1 shows as 0.1 and not as 0.10000000000000001.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16g", value);
    return text;
}

// What the greyed ripple edits show while the response is Butterworth: the band-edge
// attenuation, rounded as a user would type it (the edits are never read then).
const char* const kButterworthRipple = "3.0103";

// A stage table value as the lists show it.
std::string Cell(double value) {
    // The edit handlers find a typed cell by comparing its text with this function's result, so
    // lists and handlers must use the same format. A value of 1234.567 shows as 1234.6; as long as
    // the cell still says 1234.6 the full value in the table is left alone.
    char text[64];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

// The seven field blocks are laid on top of each other in the Specifications group, row i of each
// at y = 130 + 16 * i, and ShowGroups makes one of them visible. The empty texts from 16210 on
// stand beside the response buttons and receive the orders from ShowOrders.
DialogTemplate DesignTemplate() {
    DialogTemplate t{16101, "Design", {336, 236}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::GroupBox, 0, "Type", {6, 4, 76, 96}});
    static const char* const types[5] = {"Low-Pass", "High-Pass", "Bandpass", "Notch", "Delay"};
    for (int i = 0; i < 5; ++i)
        c.push_back({ControlKind::RadioButton, 16200 + i, types[i], {12, 16 + 15 * i, 72, 26 + 15 * i}, i == 0 ? platform::kCtlGroup : 0});
    c.push_back({ControlKind::GroupBox, 0, "Response", {80, 4, 226, 96}});
    static const char* const responses[5] = {"Butterworth", "Chebyshev", "Bessel", "Elliptic", "Inverse Chebyshev"};
    for (int i = 0; i < 5; ++i)
        c.push_back({ControlKind::RadioButton, 16205 + i, responses[i], {86, 16 + 15 * i, 176, 26 + 15 * i},
                     i == 0 ? platform::kCtlGroup : 0});
    for (int i = 0; i < 5; ++i) c.push_back({ControlKind::Static, 16210 + i, "", {182, 17 + 15 * i, 220, 26 + 15 * i}});
    c.push_back({ControlKind::OwnerDrawStatic, kSketch, "", {232, 8, 330, 92}});
    c.push_back({ControlKind::GroupBox, 0, "Specifications", {6, 100, 172, 232}});
    c.push_back({ControlKind::RadioButton, 16292, "Mode 1", {12, 112, 66, 122}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, 16293, "Mode 2", {80, 112, 134, 122}});
    for (const FieldBlock& b : Blocks())
        for (size_t i = 0; i < b.rows.size(); ++i) {
            const int y = 130 + 16 * static_cast<int>(i);
            c.push_back({ControlKind::Static, b.firstLabel + static_cast<int>(i), b.rows[i].label, {12, y + 2, 108, y + 11}});
            c.push_back({ControlKind::Edit, b.rows[i].id, "", {110, y, 166, y + 12}});
        }
    c.push_back({ControlKind::GroupBox, 0, "Poles and Zeros", {176, 100, 330, 232}});
    c.push_back({ControlKind::ReportList, kDesignList, "", {182, 112, 324, 226}});
    return t;
}

// Appends the value file rows to a template and returns it. The box grows with the rows: the
// passive page starts at 70 with three kinds, so its bottom is 70 + 12 + 48 = 130; the active page
// starts at 184 with two and ends at 228. The ids are the same on both pages, which lets
// CFilterValuesPage serve either.
DialogTemplate ValueFileControls(DialogTemplate t, int y, bool inductor) {
    struct Kind {
        const char* name;
        int text, exact, browse;
    };
    std::vector<Kind> kinds = {{"Resistors", 16298, 16297, 16299}, {"Capacitors", 16301, 16300, 16302}};
    if (inductor) kinds.push_back({"Inductors", 16304, 16303, 16305});
    const int bottom = y + 12 + 16 * static_cast<int>(kinds.size());
    t.controls.push_back({ControlKind::GroupBox, 0, "Standard Values", {6, y, 330, bottom}});
    for (size_t i = 0; i < kinds.size(); ++i) {
        const int row = y + 12 + 16 * static_cast<int>(i);
        t.controls.push_back({ControlKind::Static, 0, kinds[i].name, {12, row + 2, 62, row + 11}});
        t.controls.push_back({ControlKind::CheckBox, kinds[i].exact, "Exact", {64, row, 104, row + 12}});
        t.controls.push_back({ControlKind::Static, kinds[i].text, "", {108, row + 2, 270, row + 11}});
        t.controls.push_back({ControlKind::PushButton, kinds[i].browse, "Browse...", {274, row - 1, 324, row + 12}});
    }
    return t;
}

DialogTemplate ActiveTemplate() {
    DialogTemplate t{16450, "Implementation", {336, 236}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 16454, "", {8, 6, 160, 16}});
    c.push_back({ControlKind::ReportList, kImplList, "", {6, 18, 214, 160}});
    c.push_back({ControlKind::Static, 0, "Circuit", {220, 18, 330, 27}});
    c.push_back({ControlKind::ComboList, kCircuitCombo, "", {220, 29, 330, 42}});
    c.push_back({ControlKind::CheckBox, 16289, "Same Circuit for Each Stage", {220, 46, 334, 58}});
    c.push_back({ControlKind::Static, 0, "Opamp Model to Use", {220, 64, 330, 73}});
    c.push_back({ControlKind::ComboDropDown, 16291, "", {220, 75, 330, 88}});
    c.push_back({ControlKind::Static, 0, "Odd Low Pass Stage", {220, 94, 330, 103}});
    c.push_back({ControlKind::ComboList, 16294, "", {220, 105, 330, 118}});
    c.push_back({ControlKind::Static, 0, "Odd High Pass Stage", {220, 122, 330, 131}});
    c.push_back({ControlKind::ComboList, 16295, "", {220, 133, 330, 146}});
    c.push_back({ControlKind::Static, 0, "Gain Adjust Stage", {220, 150, 330, 159}});
    c.push_back({ControlKind::ComboList, 16296, "", {220, 161, 330, 174}});
    c.push_back({ControlKind::Static, 0, "Impedance Scale Factor", {8, 168, 100, 177}});
    c.push_back({ControlKind::Edit, 16290, "", {104, 166, 170, 178}});
    return ValueFileControls(t, 184, false);
}

DialogTemplate PassiveTemplate() {
    DialogTemplate t{16451, "Implementation", {336, 236}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::GroupBox, 0, "Circuit", {6, 4, 160, 60}});
    c.push_back({ControlKind::RadioButton, 16307, "Standard", {12, 18, 100, 28}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, 16308, "Dual", {12, 36, 100, 46}});
    c.push_back({ControlKind::Static, 0, "Source/Load Resistor", {170, 12, 260, 21}});
    c.push_back({ControlKind::Edit, 16306, "", {262, 10, 328, 22}});
    c.push_back({ControlKind::Static, 0, "Impedance Scale Factor", {170, 32, 260, 41}});
    c.push_back({ControlKind::Edit, 16290, "", {262, 30, 328, 42}});
    return ValueFileControls(t, 70, true);
}

// The two format groups use one id pattern with an offset: base 0 gives 5801 to 5805 for the
// polynomial format, base 5 gives 5806 to 5810 for component values.
// CFilterOptionsPage::OnInitDialog passes the same offsets to Attach, so the two places must
// agree.
DialogTemplate OptionsTemplate() {
    DialogTemplate t{16452, "Options", {336, 236}, {}};
    auto& c = t.controls;
    auto formatGroup = [&c](const char* caption, int base, int x) {
        c.push_back({ControlKind::GroupBox, 0, caption, {x, 4, x + 160, 62}});
        c.push_back({ControlKind::RadioButton, 5801 + base, "Scientific", {x + 6, 16, x + 80, 26}, platform::kCtlGroup});
        c.push_back({ControlKind::RadioButton, 5802 + base, "Engineering", {x + 6, 30, x + 80, 40}});
        c.push_back({ControlKind::RadioButton, 5803 + base, "Default", {x + 6, 44, x + 80, 54}});
        c.push_back({ControlKind::Static, 0, "Digits", {x + 90, 18, x + 120, 27}});
        c.push_back({ControlKind::Edit, 5804 + base, "", {x + 90, 30, x + 130, 42}});
        c.push_back({ControlKind::UpDown, 5805 + base, "", {x + 130, 30, x + 140, 42}, platform::kCtlVertical});
    };
    formatGroup("Component Value Format", 5, 6);
    formatGroup("Polynomial Format", 0, 170);
    c.push_back({ControlKind::GroupBox, 0, "Plot", {6, 68, 166, 150}});
    c.push_back({ControlKind::CheckBox, 16309, "Gain", {12, 80, 80, 90}});
    c.push_back({ControlKind::CheckBox, 16310, "Phase", {12, 94, 80, 104}});
    c.push_back({ControlKind::CheckBox, 16311, "Group Delay", {12, 108, 80, 118}});
    c.push_back({ControlKind::CheckBox, 16312, "Separate Plots", {84, 80, 160, 90}});
    c.push_back({ControlKind::CheckBox, 16457, "Auto Scale", {84, 94, 160, 104}});
    c.push_back({ControlKind::Static, 0, "Number of Data Points", {12, 126, 96, 135}});
    c.push_back({ControlKind::Edit, 16313, "", {100, 124, 160, 136}});
    c.push_back({ControlKind::GroupBox, 0, "Save To", {170, 68, 330, 106}});
    c.push_back({ControlKind::RadioButton, 16314, "New Circuit", {176, 80, 250, 90}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, 16315, "Current Circuit", {176, 92, 260, 102}});
    c.push_back({ControlKind::GroupBox, 0, "Text", {170, 110, 330, 150}});
    c.push_back({ControlKind::CheckBox, 16316, "Show Title", {176, 122, 260, 132}});
    c.push_back({ControlKind::CheckBox, 16317, "Show Polynomial", {176, 136, 270, 146}});
    c.push_back({ControlKind::GroupBox, 0, "Create", {6, 156, 330, 210}});
    c.push_back({ControlKind::RadioButton, 16318, "Circuit", {12, 168, 70, 178}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, 16319, "Macro", {12, 184, 70, 194}});
    c.push_back({ControlKind::Edit, 16320, "", {76, 182, 280, 194}});
    c.push_back({ControlKind::CheckBox, 16321, "Auto", {286, 183, 326, 193}});
    c.push_back({ControlKind::CheckBox, 16456, "Show Circuit", {12, 216, 100, 226}});
    return t;
}

bool IsEdit(const FieldBlock& b, int id) {
    for (const FieldRow& r : b.rows)
        if (r.id == id) return true;
    return false;
}

// The stage lists' rules, shared by the Design page (F0, Q0, FN from column 1) and the
// Implementation page (Gain in column 2, F0, Q0, FN from column 3).
enum StageColumn { kF0 = 0, kQ0 = 1, kFN = 2 };

// A stage's gain can be edited unless its circuit sets it (the stages with zeros, DABP
// and the Sallen-Key notch realise a gain of their own) or it is the first-order stage.
bool GainEditable(const CFilterSheet& s, int row, int rows) {
    int odd = 0;
    s.GetStageCount(&odd);
    const bool zerosResponse = s.HasZeros();
    bool e = false, dabp = false, sallenKey = false;
    // The scan covers all stages, not just the row asked about: one stage with such a circuit can
    // lock the gain of every row, because the flags below are tested without regard to the row.
    for (int r = 0; r < rows; ++r) {
        const int c = s.GetStageCircuit(r + 1);
        e = e || (zerosResponse && (c == kSallenKey || c == kFleischerTow || c == kTowThomas2));
        dabp = dabp || c == kDabp;
        sallenKey = sallenKey || c == kSallenKey;
    }
    // An odd stage count in a response with zeros brings in the bandpass and notch rules for the
    // other types too. An odd elliptic low-pass with one DABP stage, for example, fails the second
    // test and has no editable gain.
    const bool z = zerosResponse && odd;
    const int type = s.spec.type;
    const bool lowHigh = type == kLowPass || type == kHighPass;
    if (lowHigh && e) return false;
    if ((type == kBandpass || z) && (e || dabp)) return false;
    if ((type == kNotch || z) && (e || sallenKey)) return false;
    // With an odd count the first-order stage of a low-pass or high-pass is the last row.
    // FillStageList of the Design page sets its gain to 1.
    return !(lowHigh && odd && row == rows - 1);
}

// In an odd filter the last row of a low-pass or high-pass has no Q0, and the last row of any type
// no editable FN. An FN of 0 means that the stage has none, so such a cell cannot be typed into or
// swapped either. F0 is editable in every row.
bool StageValueEditable(const CFilterSheet& s, int what, int row, int rows) {
    int odd = 0, lowHigh = 0;
    s.GetStageCount(&odd, &lowHigh);
    const bool last = odd && row == rows - 1;
    if (what == kQ0) return !(last && lowHigh);
    if (what == kFN) return !(last || s.stages.fn[row] == 0);
    return true;
}

// Right button on an F0, Q0 or FN cell: the menu of the stages to swap that value with.
// F0 and Q0 move together (the pole pair moves as a whole), FN alone. The new order takes
// effect at the next recomputation.
bool SwapStageValues(CPropertyPage2& page, CFilterSheet& sheet, int row, int what, platform::Point at) {
    const int rows = sheet.GetStageCount();
    if (row < 0 || row >= rows || !StageValueEditable(sheet, what, row, rows)) return false;
    platform::Menu menu;
    char text[64];
    for (int i = 0; i < rows; ++i) {
        // Stages whose value is fixed or absent are left out, so a swap cannot bring an FN of 0 or
        // the Q0 of a first-order stage into another row. If no partner is left, no menu appears.
        if (i == row || !StageValueEditable(sheet, what, i, rows)) continue;
        std::snprintf(text, sizeof text, "Swap with Stage %d", i + 1);
        menu.Append(200 + i, text, i > 0 && i % 10 == 0 ? platform::kMenuBreak : 0);
    }
    if (menu.Count() == 0) return false;
    const int chosen = page.TrackPopupMenu(menu, page.ClientToScreen(at));
    const int other = chosen - 200;
    // Menu ids are 200 plus the row, so choice 203 is row 3, "Swap with Stage 4". A result below
    // 200 becomes negative here and ends the swap without a change.
    if (other < 0 || other >= rows) return false;
    StageTable& t = sheet.stages;
    if (what == kFN) {
        std::swap(t.fn[row], t.fn[other]);
    } else {
        // The gains are not exchanged; they stay with their rows. The caller refills its own list
        // after a true result.
        std::swap(t.f0[row], t.f0[other]);
        std::swap(t.q0[row], t.q0[other]);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Design page.

namespace {
// Set while a recomputation runs. Recompute rewrites fields and radio buttons, and a notification
// that arrives meanwhile must not start a second one inside the first. The flag belongs to the
// file and not to a page object.
bool Recomputing = false;
// Shared by the stage lists of the Design and Implementation pages. While it is set, ItemEdited
// notices are ignored, so cells written by the program are not taken for typed values.
bool FillingList = false;
}  // namespace

CFilterDesignPage::CFilterDesignPage(CFilterSheet& sheet) : CPropertyPage2(DesignTemplate()), sheet_(sheet) {}

bool CFilterDesignPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    const int width = ItemRect(kDesignList).Width();
    InsertColumn(kDesignList, 0, "Stage", 50);
    for (int i = 1; i <= 3; ++i) InsertColumn(kDesignList, i, i == 1 ? "F0" : i == 2 ? "Q0" : "FN", (width - 50 - 16) / 3);
    EnableItem(16281, false);
    // The controls must show the spec before Recompute runs, since that starts by reading them
    // back into the spec. The radio buttons come first because ShowGroups decides from them which
    // fields are visible and enabled.
    ShowRadios();
    ShowFields();
    ShowGroups();
    Recompute();
    return true;
}

// Settings made on the other pages can affect the design, so it is computed again each time this
// page comes to the front.
bool CFilterDesignPage::OnSetActive() {
    Recompute();
    return CPropertyPage2::OnSetActive();
}

bool CFilterDesignPage::ApplyPage() {
    // ReadFields also refreshes the captions and field texts kept for the automatic macro name, so
    // it has to run before AutoMacroName.
    ReadFields();
    sheet_.options.macroName = sheet_.options.autoMacroName ? sheet_.AutoMacroName() : sheet_.options.macroName;
    return true;
}

void CFilterDesignPage::ShowRadios() {
    FilterSpec& s = sheet_.spec;
    CheckRadioButton(16200, 16204, 16200 + std::clamp(s.type, 0, 4));
    CheckRadioButton(16205, 16209, 16205 + std::clamp(s.response, 0, 4));
    sheet_.typeText = ItemText(16200 + std::clamp(s.type, 0, 4));
    // A passive filter offers only Butterworth and Chebyshev and no Delay type, so the other
    // buttons are hidden together with the order texts beside them.
    if (!sheet_.activeFlag)
        for (int id : {16207, 16208, 16209, 16204, 16212, 16213, 16214}) ShowItem(id, false);
    // This is a reference into the spec: a stored mode other than 2 is turned into 1 there, not
    // just on the screen.
    int& mode = s.specMode[std::clamp(s.type, 0, 4)];
    if (mode != 2) mode = 1;
    CheckRadioButton(16292, 16293, mode == 1 ? 16292 : 16293);
}

void CFilterDesignPage::ShowFields() {
    FilterSpec& s = sheet_.spec;
    for (const Binding& b : Bindings(s)) {
        if (!sheet_.activeFlag && b.id >= 16280 && b.id <= 16283) continue;
        SetItemText(b.id, b.value ? Number(*b.value) : std::to_string(*b.order));
    }
    // Only the text of the edits is replaced. The ripples in the spec keep their values, and
    // ReadFields takes care not to overwrite them with this text.
    if (s.response == kButterworth)
        for (int id : kRippleEdits) SetItemText(id, kButterworthRipple);
    if (!sheet_.activeFlag)
        for (int id : kGainEdits) SetItemText(id, "0");
}

void CFilterDesignPage::ReadFields() {
    FilterSpec& s = sheet_.spec;
    // Type and response are read first because the rest depends on them: the mode is stored
    // separately for each type, and the response decides whether the ripple edits count.
    for (int i = 0; i < 5; ++i)
        if (IsButtonChecked(16200 + i)) s.type = i;
    for (int i = 0; i < 5; ++i)
        if (IsButtonChecked(16205 + i)) s.response = i;
    sheet_.typeCaption = ItemText(16200 + s.type);
    sheet_.responseCaption = ItemText(16205 + s.response);
    s.specMode[s.type] = IsButtonChecked(16292) ? 1 : 2;
    for (const Binding& b : Bindings(s)) {
        if (!sheet_.activeFlag && b.id >= 16280 && b.id <= 16283) continue;
        bool ripple = std::find(std::begin(kRippleEdits), std::end(kRippleEdits), b.id) != std::end(kRippleEdits);
        // Skipping the field keeps the user's ripple in the spec while Butterworth is chosen;
        // OnControlNotify shows it again when another response is picked.
        if (ripple && s.response == kButterworth) {
            SetItemText(b.id, kButterworthRipple);
            continue;
        }
        // For a passive filter the gain edits are reset to 0 on the screen and the gain in the
        // spec stays as it was.
        if (!sheet_.activeFlag && std::find(std::begin(kGainEdits), std::end(kGainEdits), b.id) != std::end(kGainEdits)) {
            SetItemText(b.id, "0");
            continue;
        }
        if (b.value) controls.ReadDoubleInRange(b.id, *b.value, b.low, b.high);
        else controls.ReadIntInRange(b.id, *b.order, static_cast<int>(b.low), static_cast<int>(b.high));
    }
    // The automatic macro name takes the first two fields of the type and mode as typed.
    static const int mode1[5][2] = {{16242, 16244}, {16272, 16274}, {16250, 16255}, {16260, 16265}, {16282, 16281}};
    // Low-pass and high-pass share one block by order, and bandpass and notch another, so their
    // rows are equal. A bandpass in mode 2 takes the centre frequency 16231 and the order 16233;
    // Delay takes the same two fields in either table.
    static const int mode2[5][2] = {{16221, 16223}, {16221, 16223}, {16231, 16233}, {16231, 16233}, {16282, 16281}};
    const auto& ids = s.specMode[s.type] == 1 ? mode1[s.type] : mode2[s.type];
    sheet_.autoNameFields[0] = ItemText(ids[0]).substr(0, 99);
    sheet_.autoNameFields[1] = ItemText(ids[1]).substr(0, 99);
}

// Shows the order each response would need by designing the filter once for each, with orderOnly
// set. The trial runs work on the sheet's own spec, so the response, the order used and the global
// normalising frequency are saved and put back; otherwise the real design would be left with the
// values of the last trial.
void CFilterDesignPage::ShowOrders() {
    FilterSpec& s = sheet_.spec;
    const int keep = s.response, keepOrder = sheet_.orderUsed;
    const double keepF = NormalisingFrequency;
    sheet_.orderOnly = 1;
    for (int r = 0; r < (sheet_.activeFlag ? 5 : 2); ++r) {
        s.response = r;
        int code = sheet_.DesignFilter(0);
        // Bessel shows a fixed 2 whatever its trial returns. A response whose trial fails gets an
        // empty text.
        SetItemText(16210 + r, r == kBessel ? "2" : code == 0 ? std::to_string(sheet_.orderUsed) : "");
    }
    s.response = keep;
    sheet_.orderOnly = 0;
    sheet_.orderUsed = keepOrder;
    NormalisingFrequency = keepF;
}

// Works from the radio buttons and not from the spec, because RecomputeGuarded calls it before
// ReadFields has stored the new choice. It may move the buttons itself, and Recompute then reads
// the corrected state.
void CFilterDesignPage::ShowGroups() {
    FilterSpec& s = sheet_.spec;
    int type = 0;
    for (int i = 0; i < 5; ++i)
        if (IsButtonChecked(16200 + i)) type = i;
    const bool delay = type == kDelay;
    // Delay has no requirements by bands, so mode 2 is forced, and Elliptic or Inverse Chebyshev
    // falls back to Butterworth. For the other types Bessel falls back the same way. The selection
    // moves before the buttons are disabled, so no disabled button stays checked.
    if (delay) {
        CheckRadioButton(16292, 16293, 16293);
        if (IsButtonChecked(16208) || IsButtonChecked(16209)) CheckRadioButton(16205, 16209, 16205);
    } else if (IsButtonChecked(16207)) {
        CheckRadioButton(16205, 16209, 16205);
    }
    EnableItem(16207, delay);
    EnableItem(16292, !delay);
    EnableItem(16208, !delay);
    EnableItem(16209, !delay);
    const bool mode1 = IsButtonChecked(16292);
    // In mode 1 the block index is the type itself. In mode 2 low-pass and high-pass share block
    // 4, bandpass and notch block 5, and Delay has block 6. A notch (type 3) thus shows block 3 or
    // block 5.
    int shown = mode1 ? type : type <= kHighPass ? 4 : type <= kNotch ? 5 : 6;
    const bool elliptic = IsButtonChecked(16208);
    const auto& blocks = Blocks();
    for (size_t b = 0; b < blocks.size(); ++b)
        for (size_t i = 0; i < blocks[b].rows.size(); ++i) {
            bool show = static_cast<int>(b) == shown;
            const int id = blocks[b].rows[i].id;
            // The steepness rows are shown for the elliptic response only; their captions follow
            // the same flag.
            if (std::find(std::begin(kSteepnessEdits), std::end(kSteepnessEdits), id) != std::end(kSteepnessEdits))
                show = show && elliptic;
            ShowItem(id, show);
            ShowItem(blocks[b].firstLabel + static_cast<int>(i), show);
        }
    const bool butterworth = IsButtonChecked(16205);
    const bool inverse = IsButtonChecked(16209);
    for (int id : kRippleEdits) {
        bool enabled = !butterworth;
        // An inverse Chebyshev filter given by its order takes no ripple, so those edits are
        // greyed in mode 2 but stay usable in mode 1.
        if (!mode1 && inverse) enabled = false;
        EnableItem(id, enabled);
    }
    for (int id : kGainEdits) EnableItem(id, sheet_.activeFlag != 0);
    (void)s;
}

// The one path from the controls to a finished design: read the fields, correct the stage
// circuits, show the orders, design, then refresh the plot, the stage list and the sketch. The
// other pages call it too, so it reads this page's controls even when another page is in front.
void CFilterDesignPage::Recompute() {
    ReadFields();
    sheet_.FixStageCircuits();
    ShowOrders();
    // Set after ShowOrders, so its trial runs are made without it, and cleared again below. It
    // covers the real design and the repeated one after a failure.
    sheet_.previewBuild = sheet_.options.viewCircuit ? 1 : 0;
    int code = sheet_.DesignFilter(0);
    if (code) {
        // A failed design brings back the last spec that worked. The controls must be rewritten as
        // well, or the next ReadFields would take the rejected entries again. ShowRadios runs
        // before ShowGroups, which reads the buttons.
        sheet_.spec = sheet_.lastGoodSpec;
        ShowFields();
        ShowRadios();
        ShowOrders();
        ShowGroups();
        sheet_.DesignFilter(0);
    }
    sheet_.previewBuild = 0;
    // The plot is redone only if a caller has set one of these flags; both are cleared afterwards,
    // so a caller has to set its flag anew before each call that should reach the plot.
    if ((sheet_.setArrays || sheet_.stageEdited) && sheet_.plot) sheet_.plot->Recompute();
    sheet_.setArrays = 0;
    sheet_.stageEdited = 0;
    FillStageList();
    InvalidateItem(kSketch);
}

// Entry point for changes made by the user on this page. ShowGroups comes before Recompute because
// it can switch the mode or the response, and the fields must be read in the state it leaves. A
// call that arrives during a run is dropped.
void CFilterDesignPage::RecomputeGuarded() {
    if (Recomputing) return;
    Recomputing = true;
    sheet_.setArrays = 1;
    ShowGroups();
    Recompute();
    Recomputing = false;
}

void CFilterDesignPage::FillStageList() {
    int odd = 0, lowHigh = 0;
    const int n = sheet_.GetStageCount(&odd, &lowHigh);
    FillingList = true;
    // Emptying the list loses the selection, so it is remembered and set again if the row still
    // exists after a change of order.
    const int keep = CurSel(kDesignList);
    ResetContent(kDesignList);
    // Gains are indexed from 1, unlike f0, q0 and fn: gain[n] belongs to the last row, n - 1. The
    // first-order stage gets gain 1.
    if (odd && lowHigh && n < kStages) sheet_.stages.gain[n] = 1;
    for (int i = 0; i < n; ++i) {
        InsertRow(kDesignList, i, std::to_string(i + 1));
        const bool lastOdd = odd && i == n - 1;
        SetCellText(kDesignList, i, 1, Cell(sheet_.stages.f0[i]));
        // A "." stands for a value the stage does not have. The edit handlers skip cells with this
        // text, so it is never evaluated as a number.
        SetCellText(kDesignList, i, 2, lastOdd && lowHigh ? "." : Cell(sheet_.stages.q0[i]));
        SetCellText(kDesignList, i, 3, lastOdd || sheet_.stages.fn[i] == 0 ? "." : Cell(sheet_.stages.fn[i]));
        SetCellEditable(kDesignList, i, 0, false);
        SetCellEditable(kDesignList, i, 2, !(lastOdd && lowHigh));
        SetCellEditable(kDesignList, i, 3, !(lastOdd || sheet_.stages.fn[i] == 0));
    }
    if (keep >= 0 && keep < n) SetCurSel(kDesignList, keep);
    FillingList = false;
}

void CFilterDesignPage::OnControlNotify(int id, Notify code) {
    if (code == Notify::Clicked && id >= 16200 && id <= 16204) {
        sheet_.typeText = ItemText(id);
        // The mode of Delay is set in the control and in the spec at once, before the
        // recomputation shows the block by order.
        if (id == 16204) {
            CheckRadioButton(16292, 16293, 16293);
            sheet_.spec.specMode[kDelay] = 2;
        }
        RecomputeGuarded();
        return;
    }
    if (code == Notify::Clicked && id >= 16205 && id <= 16209) {
        // The spec still holds the old response here, since ReadFields has not run yet; that is
        // how leaving Butterworth is noticed. Without this step ReadFields would take the 3.0103
        // on the screen for the user's ripple and lose the stored one.
        if (sheet_.spec.response == kButterworth && id != 16205) {
            // The stored ripples come back.
            const FilterSpec& s = sheet_.spec;
            const double ripples[6] = {s.lowPass.ripple, s.bandpass.ripple, s.notch.ripple, s.highPass.ripple,
                                       s.lowHighOrder.ripple, s.bandOrder.ripple};
            for (int i = 0; i < 6; ++i) SetItemText(kRippleEdits[i], Number(ripples[i]));
        }
        RecomputeGuarded();
        return;
    }
    if (code == Notify::Clicked && (id == 16292 || id == 16293)) {
        RecomputeGuarded();
        return;
    }
    // Typed requirements take effect when the edit loses the focus, not at each keystroke. Only
    // ids from the field blocks count.
    if (code == Notify::KillFocus)
        for (const FieldBlock& b : Blocks())
            if (IsEdit(b, id)) {
                RecomputeGuarded();
                return;
            }
    if (code == Notify::ItemEdited && id == kDesignList && !FillingList && !sheet_.activeFlag) {
        // A ladder comes from its prototype's element values: the list shows its stages
        // but takes no edits.
        FillStageList();
        return;
    }
    if (code == Notify::ItemEdited && id == kDesignList && !FillingList) {
        // A typed F0, Q0 or FN: the design uses the edited stage table.
        const int n = sheet_.GetStageCount();
        for (int i = 0; i < n && i < RowCount(kDesignList); ++i) {
            double* cells[3] = {&sheet_.stages.f0[i], &sheet_.stages.q0[i], &sheet_.stages.fn[i]};
            for (int c = 0; c < 3; ++c) {
                std::string text = CellText(kDesignList, i, c + 1);
                // Text equal to the formatted value means an untouched cell; storing it would cut
                // the value to five digits.
                if (text == "." || text == Cell(*cells[c])) continue;
                *cells[c] = EvalNumberOrExpressionNoErr(text.c_str());
                sheet_.stageEdited = 1;
            }
        }
        // The guard is set here by hand because RecomputeGuarded would also set setArrays and
        // rearrange the groups. For the plot, stageEdited is enough.
        if (sheet_.stageEdited && !Recomputing) {
            Recomputing = true;
            Recompute();
            Recomputing = false;
        }
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

void CFilterDesignPage::OnCellPress(int id, int row, int column, bool right, platform::Point at) {
    // Columns 1 to 3 become 0 to 2, the values of StageColumn. Passive filters are left out, as
    // their list takes no edits.
    if (id == kDesignList && right && column >= 1 && column <= 3 && sheet_.activeFlag && SwapStageValues(*this, sheet_, row, column - 1, at))
        FillStageList();
}

// The tolerance scheme of the type: the regions the response must avoid.
void CFilterDesignPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId != kSketch) return CPropertyPage2::OnDrawItem(dc, item);
    const platform::Rect r = item.rect;
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(255, 255, 255)));
    dc.SetPen(platform::Pen::Solid(platform::Rgb(128, 128, 128)));
    dc.Rectangle(r);
    const int type = sheet_.spec.type;
    // The scheme belongs to requirements by bands. For Delay or mode 2 the empty frame already
    // drawn is all that is shown.
    if (type == kDelay || sheet_.SpecModeOfType() == 2) return;
    const int w = r.Width(), h = r.Height();
    // Positions are fractions of the control, so the sketch follows its size. With w = 200 and h =
    // 160, P(0.5, 0.75) lies 100 to the right of and 120 below its top left corner.
    auto P = [&](double fx, double fy) { return platform::Point{r.left + static_cast<int>(fx * w), r.top + static_cast<int>(fy * h)}; };
    // The fractions grow downwards. The line at 1/8 is the passband gain, 3/8 the lowest level
    // allowed in the passband (R below the line) and 6/8 the highest allowed in the stopband (A
    // below it).
    const double top = 1.0 / 8, pbBottom = 3.0 / 8, stop = 6.0 / 8;
    std::vector<platform::Point> stopRegion, passRegion;
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(200, 220, 255)));
    dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 160)));
    auto box = [&](double x0, double y0, double x1, double y1) { dc.Polygon({P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1)}); };
    switch (type) {
    // In the left third, the passband, the area below 3/8 is barred; in the right third, the
    // stopband, the area above 6/8. The gap between them is the transition.
    case kLowPass: box(0.02, pbBottom, 1.0 / 3, 0.98); box(2.0 / 3, 0.02, 0.98, stop); break;
    case kHighPass: box(2.0 / 3, pbBottom, 0.98, 0.98); box(0.02, 0.02, 1.0 / 3, stop); break;
    case kBandpass:
        box(0.02, 0.02, 0.2, stop);
        box(0.8, 0.02, 0.98, stop);
        box(0.35, pbBottom, 0.65, 0.98);
        break;
    // Delay has already returned, so this is the notch: two outer passbands barred from below and
    // a stopband in the middle barred from above.
    default:
        box(0.02, pbBottom, 0.2, 0.98);
        box(0.8, pbBottom, 0.98, 0.98);
        box(0.35, 0.02, 0.65, stop);
        break;
    }
    dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
    dc.MoveTo(P(0.02, top));
    dc.LineTo(P(0.98, top));
    dc.SetBkOpaque(false);
    dc.SetTextColor(platform::Rgb(0, 0, 0));
    const bool band = type == kBandpass || type == kNotch;
    dc.TextOut(P(0.03, (top + pbBottom) / 2 - 0.05), "R");
    dc.TextOut(P(0.9, (top + stop) / 2), "A");
    dc.TextOut(P(band ? 0.4 : 1.0 / 3 - 0.04, 0.86), band ? "PB" : "Fc");
    dc.TextOut(P(band ? 0.08 : 2.0 / 3 + 0.01, 0.86), band ? "SB" : "Fs");
}

// ---------------------------------------------------------------------------------------
// Implementation pages.

CFilterValuesPage::CFilterValuesPage(CFilterSheet& sheet, platform::DialogTemplate tmpl)
    : CPropertyPage2(std::move(tmpl)), sheet_(sheet) {}

void CFilterValuesPage::ShowValueFiles() {
    struct Row {
        StandardValueFile* file;
        int text, exact;
    };
    std::vector<Row> rows = {{&sheet_.resistorFile, 16298, 16297}, {&sheet_.capacitorFile, 16301, 16300}};
    if (!sheet_.activeFlag) rows.push_back({&sheet_.inductorFile, 16304, 16303});
    for (const Row& r : rows) {
        std::string name = r.file->path;
        // Only the file name is shown; the full path stays in the value file object.
        if (size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
        SetItemText(r.text, name.empty() ? "(none)" : name);
        EnableItem(r.text, !r.file->exact);
        CheckButton(r.exact, r.file->exact ? 1 : 0);
    }
    SetItemText(16290, Number(sheet_.spec.impedanceScale));
}

// Accepts a finite number above 0. Anything else leaves the value as it was and writes it back
// into the edit, so the screen and the spec agree afterwards.
void CFilterValuesPage::ReadPositive(int id, double& value) {
    int error = 0;
    const double typed = controls.GetDlgItemValue(id, &error);
    if (!error && typed > 0 && std::isfinite(typed)) value = typed;
    else SetItemText(id, Number(value));
}

void CFilterValuesPage::ValueFileChanged() {
    ShowValueFiles();
    Read();
    // Recompute sets previewBuild only while viewCircuit is on. Without it the new values are left
    // for the next design to pick up.
    if (sheet_.options.viewCircuit) sheet_.designPage.Recompute();
}

void CFilterValuesPage::OnControlNotify(int id, Notify code) {
    StandardValueFile* file = id == 16297 || id == 16299   ? &sheet_.resistorFile
                              : id == 16300 || id == 16302 ? &sheet_.capacitorFile
                              : id == 16303 || id == 16305 ? &sheet_.inductorFile
                                                           : nullptr;
    if (file && code == Notify::Clicked) {
        const bool browse = id == 16299 || id == 16302 || id == 16305;
        if (!browse) file->exact = IsButtonChecked(id) ? 1 : 0;
        // Clearing Exact while no file has been chosen opens the file dialog just as Browse does,
        // since rounding needs a list.
        if (browse || (!file->exact && file->path.empty())) {
            const int filterId = file == &sheet_.resistorFile ? 10139 : file == &sheet_.capacitorFile ? 10138 : 10140;
            std::string chosen = file->path;
            if (FileOpenDialog(this, GetDefaultPath(kLibraryPath), chosen, filterId, "Open " + file->kindName) == 1 &&
                !chosen.empty()) {
                file->exact = 0;
                file->path = chosen;
            }
            // If the dialog is cancelled and there is still no path, Exact goes back on and
            // ValueFileChanged ticks the box again. With an earlier path, cancelling keeps that
            // file. Load runs either way and returns at once when exact is set.
            if (file->path.empty()) file->exact = 1;
        }
        file->Load();
        ValueFileChanged();
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

CActiveImplementationPage::CActiveImplementationPage(CFilterSheet& sheet) : CFilterValuesPage(sheet, ActiveTemplate()) {}

bool CActiveImplementationPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    const int width = ItemRect(kImplList).Width();
    InsertColumn(kImplList, 0, "Stage", 36);
    InsertColumn(kImplList, 1, "Circuit", 92);
    for (int i = 2; i <= 5; ++i)
        InsertColumn(kImplList, i, i == 2 ? "Gain" : i == 3 ? "F0" : i == 4 ? "Q0" : "FN", (width - 36 - 92 - 4) / 4);
    // The position of a name in its list is the number stored in the spec, so LODD2 is odd
    // low-pass stage 1. The order must not change, and the lists must be filled before Show
    // selects from them.
    for (const char* s : {"LODD1", "LODD2", "LODD3"}) AddString(16294, s);
    for (const char* s : {"HODD1", "HODD2", "HODD3"}) AddString(16295, s);
    for (const char* s : {"NULL", "GADJ"}) AddString(16296, s);
    AddString(16291, "$IDEAL");
    for (const std::string& name : OpampModelNames()) AddString(16291, name);
    Show();
    return true;
}

void CActiveImplementationPage::Show() {
    ShowValueFiles();
    SetCurSel(16294, std::clamp(sheet_.spec.oddLowPassStage, 0, 2));
    SetCurSel(16295, std::clamp(sheet_.spec.oddHighPassStage, 0, 2));
    SetCurSel(16296, std::clamp(sheet_.spec.gainAdjustStage, 0, 1));
    CheckButton(16289, sheet_.spec.sameCircuit ? 1 : 0);
    // An empty model name is replaced in the spec itself, so the design uses $IDEAL as well as the
    // list showing it.
    if (sheet_.spec.opampModel[0] == 0) std::snprintf(sheet_.spec.opampModel, sizeof sheet_.spec.opampModel, "$IDEAL");
    SetItemText(16291, sheet_.spec.opampModel);
}

void CActiveImplementationPage::Read() {
    ReadPositive(16290, sheet_.spec.impedanceScale);
    sheet_.spec.sameCircuit = IsButtonChecked(16289);
    std::snprintf(sheet_.spec.opampModel, sizeof sheet_.spec.opampModel, "%s", ItemText(16291).substr(0, 49).c_str());
    // A negative selection means that nothing is chosen; the spec then keeps its earlier value.
    if (CurSel(16294) >= 0) sheet_.spec.oddLowPassStage = CurSel(16294);
    if (CurSel(16295) >= 0) sheet_.spec.oddHighPassStage = CurSel(16295);
    if (CurSel(16296) >= 0) sheet_.spec.gainAdjustStage = CurSel(16296);
}

bool CActiveImplementationPage::ApplyPage() {
    Read();
    return true;
}

void CActiveImplementationPage::FixStageCircuits() {
    sheet_.FixStageCircuits();
    UpdateGainAdjust();
}

// The gain adjust stage can be chosen only if at least one stage is a Sallen-Key notch or a DABP
// bandpass. Stages are counted from 1 in GetStageCircuit. The spec keeps its setting while the
// control is disabled.
void CActiveImplementationPage::UpdateGainAdjust() {
    bool enable = false;
    const int n = sheet_.GetStageCount();
    for (int k = 1; k <= n; ++k) {
        int c = sheet_.GetStageCircuit(k);
        if ((sheet_.spec.type == kNotch && c == kSallenKey) || (sheet_.spec.type == kBandpass && c == kDabp)) enable = true;
    }
    EnableItem(16296, enable);
}

void CActiveImplementationPage::FillStageList() {
    SetItemText(16454, sheet_.typeText);
    FillingList = true;
    ResetContent(kImplList);
    const int n = sheet_.GetStageCount();
    // The circuits are stored per type and response, so each combination remembers its own
    // choices. The reference lets the loop below write to the spec.
    auto& row = sheet_.spec.stageCircuit[sheet_.spec.type][sheet_.spec.response];
    for (int b = 0; b < n; ++b) {
        // With one circuit for all, the first stage decides and the others are overwritten in the
        // spec, not just in the display.
        if (sheet_.spec.sameCircuit) row[b] = row[0];
        InsertRow(kImplList, b, std::to_string(b + 1));
        SetCellText(kImplList, b, 1, kCircuitNames[std::clamp(row[b], 0, 7)]);
        // The table holds linear gains and the list shows decibels: a gain of 2 gives 20 *
        // log10(2) = 6.0206, shown as 6.0206. The floor of 1e-300 keeps a zero gain from reaching
        // the logarithm; it shows as -6000. The index is b + 1 because gains start at 1.
        SetCellText(kImplList, b, 2, Cell(20 * std::log10(std::max(sheet_.stages.gain[b + 1], 1e-300))));
        SetCellText(kImplList, b, 3, Cell(sheet_.stages.f0[b]));
        SetCellText(kImplList, b, 4, Cell(sheet_.stages.q0[b]));
        SetCellText(kImplList, b, 5, sheet_.stages.fn[b] == 0 ? "." : Cell(sheet_.stages.fn[b]));
        SetCellEditable(kImplList, b, 0, false);
        SetCellEditable(kImplList, b, 1, false);
        SetCellEditable(kImplList, b, 2, GainEditable(sheet_, b, n));
        for (int what = kF0; what <= kFN; ++what)
            SetCellEditable(kImplList, b, 3 + what, StageValueEditable(sheet_, what, b, n));
    }
    FillingList = false;
    ResetContent(kCircuitCombo);
    // The list holds only the circuits this type and response allow, so a position in it is not a
    // circuit number. The number is kept as item data and compared with the stage's circuit below;
    // with no row selected the first stage counts.
    for (int c : sheet_.AllowedCircuits()) {
        int at = AddString(kCircuitCombo, kCircuitNames[c]);
        SetItemData(kCircuitCombo, at, c);
    }
    for (int i = 0; i < ItemCount(kCircuitCombo); ++i)
        if (ItemData(kCircuitCombo, i) == row[std::max(0, CurSel(kImplList))]) SetCurSel(kCircuitCombo, i);
}

void CActiveImplementationPage::OnCellPress(int id, int row, int column, bool right, platform::Point at) {
    if (id != kImplList || row < 0 || row >= sheet_.GetStageCount()) return;
    if (right && column >= 3) {
        // Columns 3 to 5 become 0 to 2, the values of StageColumn. The Gain column cannot be
        // swapped.
        if (SwapStageValues(*this, sheet_, row, column - 3, at)) FillStageList();
        return;
    }
    if (right || column != 1) return;
    // The circuit menu: the circuits this type and response offer.
    platform::Menu menu;
    for (int c : sheet_.AllowedCircuits()) menu.Append(1000 + c, kCircuitNames[c]);
    const int chosen = TrackPopupMenu(menu, ClientToScreen(at));
    // The menu ids are 1000 plus the circuit number. The range check also drops a result that is
    // no menu entry; the row is passed on as a stage counted from 1.
    if (chosen >= 1000 && chosen < 1000 + kStageCircuits) {
        ChooseCircuit(row + 1, chosen - 1000);
        Read();
    }
}

// A Gain, F0, Q0 or FN cell typed: the design takes the edited stage table. An edited gain
// is balanced by another stage so that the filter keeps its passband gain.
void CActiveImplementationPage::StageCellEdited() {
    const int n = std::min(sheet_.GetStageCount(), RowCount(kImplList));
    StageTable& t = sheet_.stages;
    // The cell whose text no longer shows its value is the one typed.
    for (int b = 0; b < n; ++b) {
        double* cells[3] = {&t.f0[b], &t.q0[b], &t.fn[b]};
        for (int what = kF0; what <= kFN; ++what) {
            const std::string text = CellText(kImplList, b, 3 + what);
            if (text == "." || text == Cell(*cells[what])) continue;
            *cells[what] = EvalNumberOrExpressionNoErr(text.c_str());
            sheet_.stageEdited = 1;
        }
        const std::string gainText = CellText(kImplList, b, 2);
        // Once an F0, Q0 or FN edit has been found, gains are no longer looked at, so one pass
        // handles one kind of edit. The expected text is built with the same formula as in
        // FillStageList; otherwise every gain would look edited.
        if (sheet_.stageEdited || gainText == Cell(20 * std::log10(std::max(t.gain[b + 1], 1e-300)))) continue;
        double db = EvalNumberOrExpressionNoErr(gainText.c_str());
        // A single stage carries the whole gain.
        if (n == 1) db = 20 * std::log10(std::max(sheet_.spec.linearGain, 1e-300));
        // Back from decibels to the linear gain of the table: a typed 6.0206 gives 10^0.30103,
        // about 2.
        t.gain[b + 1] = std::pow(10.0, db / 20);
        sheet_.stageEdited = 1;
        if (n < 2) break;
        // The last stage with an editable gain balances the others; if that is the typed one, the
        // first stage does. With three editable stages, a filter gain of 10, row 0 typed as 2 and
        // row 1 at 1, the product is 2 and row 2 becomes 10 / 2 = 5. If row 2 is typed, row 0 is
        // set from rows 1 and 2.
        int last = n - 1;
        if (!GainEditable(sheet_, last, n)) last = n - 2;
        int balancing = last, from = 0, to = last - 1;
        if (b == balancing) {
            balancing = 0;
            from = 1;
            to = last;
        }
        double product = 1;
        // Gains of 0 are left out of the product, which would otherwise make the division below
        // fail. The + 1 again comes from the table's index base.
        for (int r = from; r <= to; ++r)
            if (t.gain[r + 1] != 0) product *= t.gain[r + 1];
        t.gain[balancing + 1] = sheet_.spec.linearGain / product;
        break;
    }
    if (!sheet_.stageEdited) return;
    // Recompute sees stageEdited and clears it; the list is refilled afterwards so that it shows
    // the balanced gain and the values the design left in the table.
    sheet_.designPage.Recompute();
    FillStageList();
}

// The stage counts from 1. With one circuit for all the stage number is ignored and the whole row
// is filled, stages beyond the current count included, so a later rise in order keeps the choice.
// A stage out of range changes nothing in the spec.
void CActiveImplementationPage::ChooseCircuit(int stage, int circuit) {
    auto& row = sheet_.spec.stageCircuit[sheet_.spec.type][sheet_.spec.response];
    if (sheet_.spec.sameCircuit) std::fill(std::begin(row), std::end(row), circuit);
    else if (stage >= 1 && stage <= kStages) row[stage - 1] = circuit;
    FillStageList();
    UpdateGainAdjust();
    // Tells Recompute that the plot has to follow the new circuit; the flag is cleared there.
    sheet_.setArrays = 1;
    sheet_.designPage.Recompute();
}

bool CActiveImplementationPage::OnSetActive() {
    // Type, response or order may have changed on the Design page, so the circuits are corrected
    // before the list shows them.
    FixStageCircuits();
    FillStageList();
    EnableItem(16294, sheet_.spec.type == kLowPass);
    EnableItem(16295, sheet_.spec.type == kHighPass);
    return CPropertyPage2::OnSetActive();
}

bool CActiveImplementationPage::OnKillActive() {
    FixStageCircuits();
    return CPropertyPage2::OnKillActive();
}

void CActiveImplementationPage::OnControlNotify(int id, Notify code) {
    if (id == kCircuitCombo && code == Notify::SelChange) {
        int sel = CurSel(kCircuitCombo);
        // The combo box applies to the selected row, or to the first stage if none is selected.
        if (sel >= 0) ChooseCircuit(std::max(0, CurSel(kImplList)) + 1, static_cast<int>(ItemData(kCircuitCombo, sel)));
        return;
    }
    if (id == kImplList && code == Notify::ItemEdited && !FillingList) {
        FillingList = true;
        StageCellEdited();
        FillingList = false;
        return;
    }
    // Selecting another stage moves the combo box to that stage's circuit; nothing is designed
    // anew.
    if (id == kImplList && code == Notify::SelChange && !FillingList) {
        auto& row = sheet_.spec.stageCircuit[sheet_.spec.type][sheet_.spec.response];
        for (int i = 0; i < ItemCount(kCircuitCombo); ++i)
            if (ItemData(kCircuitCombo, i) == row[std::max(0, CurSel(kImplList))]) SetCurSel(kCircuitCombo, i);
        return;
    }
    if (id == 16289 && code == Notify::Clicked) {
        Read();
        // Ticking the box copies the first stage's circuit to all. Clearing it leaves the circuits
        // equal until one is changed.
        if (sheet_.spec.sameCircuit) ChooseCircuit(1, sheet_.spec.stageCircuit[sheet_.spec.type][sheet_.spec.response][0]);
        return;
    }
    if ((id == 16290 && code == Notify::KillFocus) ||
        ((id == 16291 || id == 16294 || id == 16295 || id == 16296) && code == Notify::SelChange)) {
        Read();
        if (sheet_.options.viewCircuit) sheet_.designPage.Recompute();
        return;
    }
    CFilterValuesPage::OnControlNotify(id, code);
}

CPassiveImplementationPage::CPassiveImplementationPage(CFilterSheet& sheet)
    : CFilterValuesPage(sheet, PassiveTemplate()) {}

bool CPassiveImplementationPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    Show();
    return true;
}

void CPassiveImplementationPage::Show() {
    ShowValueFiles();
    SetItemText(16306, Number(sheet_.spec.sourceLoad));
    // Form 1 is Dual and every other value shows as Standard; Read stores 0 or 1 accordingly.
    CheckRadioButton(16307, 16308, sheet_.spec.passiveForm == 1 ? 16308 : 16307);
}

void CPassiveImplementationPage::Read() {
    ReadPositive(16290, sheet_.spec.impedanceScale);
    ReadPositive(16306, sheet_.spec.sourceLoad);
    sheet_.spec.passiveForm = IsButtonChecked(16307) ? 0 : 1;
}

bool CPassiveImplementationPage::ApplyPage() {
    Read();
    return true;
}

void CPassiveImplementationPage::OnControlNotify(int id, Notify code) {
    // Radio buttons act on the click, the two number fields when they lose the focus. Other ids,
    // such as the value file buttons, go on to the base class.
    if (((id == 16307 || id == 16308) && code == Notify::Clicked) ||
        ((id == 16290 || id == 16306) && code == Notify::KillFocus)) {
        Read();
        if (sheet_.options.viewCircuit) sheet_.designPage.Recompute();
        return;
    }
    CFilterValuesPage::OnControlNotify(id, code);
}

// ---------------------------------------------------------------------------------------
// Options page.

CFilterOptionsPage::CFilterOptionsPage(CFilterSheet& sheet) : CPropertyPage2(OptionsTemplate()), sheet_(sheet) {}

bool CFilterOptionsPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    // The offsets 5 and 0 are the bases used in OptionsTemplate. Both formats must be attached
    // before Show calls ShowSpec on them.
    compFormat_.Attach(*this, sheet_.options.formatComp, 5);
    polyFormat_.Attach(*this, sheet_.options.formatPoly, 0);
    SetEditLimit(16320, 260);
    Show();
    return true;
}

void CFilterOptionsPage::Show() {
    const FilterOptions& o = sheet_.options;
    compFormat_.ShowSpec();
    polyFormat_.ShowSpec();
    CheckButton(16309, o.plotGain);
    CheckButton(16310, o.plotPhase);
    CheckButton(16311, o.plotGroupDelay);
    CheckButton(16312, o.separatePlots);
    SetItemText(16313, std::to_string(o.dataPoints));
    CheckRadioButton(16314, 16315, o.saveTo == 2 ? 16315 : 16314);
    CheckButton(16316, o.saveTitleText);
    CheckButton(16317, o.savePolynomialText);
    CheckRadioButton(16318, 16319, o.saveAs == 1 ? 16318 : 16319);
    SetItemText(16320, o.macroName);
    CheckButton(16321, o.autoMacroName);
    UpdateMacroControls();
    CheckButton(16456, o.viewCircuit);
    CheckButton(16457, o.autoScale);
}

void CFilterOptionsPage::Read() {
    FilterOptions& o = sheet_.options;
    compFormat_.SpecChanged();
    polyFormat_.SpecChanged();
    o.plotGain = IsButtonChecked(16309);
    o.plotPhase = IsButtonChecked(16310);
    o.plotGroupDelay = IsButtonChecked(16311);
    o.separatePlots = IsButtonChecked(16312);
    // The limits are 200 and 10000 plot points.
    controls.ReadIntInRange(16313, o.dataPoints, 200, 10000);
    o.saveTo = IsButtonChecked(16315) ? 2 : 1;
    o.saveTitleText = IsButtonChecked(16316);
    o.savePolynomialText = IsButtonChecked(16317);
    o.saveAs = IsButtonChecked(16318) ? 1 : 2;
    o.macroName = ItemText(16320).substr(0, 259);
    o.autoMacroName = IsButtonChecked(16321);
    o.viewCircuit = IsButtonChecked(16456);
    o.autoScale = IsButtonChecked(16457);
}

bool CFilterOptionsPage::ApplyPage() {
    Read();
    return true;
}

bool CFilterOptionsPage::OnSetActive() {
    // The name is built from fields of the Design page, which may have changed since this page was
    // last shown.
    if (IsButtonChecked(16321)) {
        sheet_.options.macroName = sheet_.AutoMacroName();
        SetItemText(16320, sheet_.options.macroName);
    }
    UpdateMacroControls();
    return CPropertyPage2::OnSetActive();
}

void CFilterOptionsPage::UpdateMacroControls() {
    const bool macro = IsButtonChecked(16319);
    // A name can be typed only when a macro is created and its name is not automatic.
    EnableItem(16320, macro && !IsButtonChecked(16321));
    EnableItem(16321, macro);
}

// Read comes first because the test uses the viewCircuit value just clicked. No stage was typed
// here; stageEdited is set so that Recompute redoes the plot with the new options.
void CFilterOptionsPage::ApplyPlotOptions() {
    Read();
    if (!sheet_.options.viewCircuit) sheet_.ClosePlotWindow();
    sheet_.stageEdited = 1;
    sheet_.designPage.Recompute();
}

void CFilterOptionsPage::OnControlNotify(int id, Notify code) {
    // The format groups see a notice first, and one they report as handled goes no further. The id
    // tests below cover the radio buttons and digit edits of both groups.
    if (compFormat_.OnControlNotify(id, code) || polyFormat_.OnControlNotify(id, code)) return;
    if (code == Notify::Clicked &&
        ((id >= 16309 && id <= 16312) || id == 16456 || id == 16457 || (id >= 5801 && id <= 5803) || (id >= 5806 && id <= 5808)))
        return ApplyPlotOptions();
    if (code == Notify::KillFocus && (id == 16313 || id == 5804 || id == 5809)) return ApplyPlotOptions();
    if (code == Notify::Clicked && id == 16316) {
        Read();
        if (sheet_.options.viewCircuit) sheet_.designPage.Recompute();
        return;
    }
    if (code == Notify::Clicked && (id == 16318 || id == 16319)) {
        UpdateMacroControls();
        // Switching between circuit and macro redraws only while the circuit is viewed; otherwise
        // the choice is stored by the next Read, at the latest in ApplyPage.
        if (sheet_.options.viewCircuit) ApplyPlotOptions();
        return;
    }
    if (code == Notify::Clicked && id == 16321) {
        // Ticking Auto replaces the name at once. Clearing it shows the name held in the options,
        // which the user can then edit.
        if (IsButtonChecked(16321)) sheet_.options.macroName = sheet_.AutoMacroName();
        SetItemText(16320, sheet_.options.macroName);
        UpdateMacroControls();
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

}  // namespace ob7::filters
