/*
 * Edits the start values of the next analysis run in a modeless window: node voltages, inductor
 * currents and digital levels, eight rows at a time. The values live in the solver state, not in
 * the dialog, so Refill reads them from there and TakeCell writes a cell back as soon as it loses
 * the focus; there is no OK step and no undo. Clear, Read and the scroll bar change the state or
 * the top row and then call Refill. The names are fetched once, when the window is initialized,
 * and each list pairs a state index with a label. At most one editor is open at a time.
 */
#include "analysis_ui/state_variables_dialog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/safe_save.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "platform/file_dialog.h"
#include "platform/system_services.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

constexpr int kVariableRowHeight = 12;
constexpr int kRowsTop = 30;
constexpr int kMsgIcQuestion = 13660;

// OpenEditor owns the live window. On closing, ownership moves to ClosedEditor, because OnCancel
// still runs inside the object; the next opening frees it.
std::unique_ptr<CStateVariablesDlg> OpenEditor, ClosedEditor;

platform::DialogTemplate StateVariablesTemplate() {
    platform::DialogTemplate t{5400, "State Variables Editor", {420, 160}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, kSvTitle, "", Rect{6, 4, 400, 13}});
    c.push_back({ControlKind::GroupBox, 5407, "Node Voltages", Rect{4, 16, 150, kRowsTop + 8 * kVariableRowHeight + 2}});
    c.push_back({ControlKind::GroupBox, 5408, "Inductor Currents", Rect{154, 16, 300, kRowsTop + 8 * kVariableRowHeight + 2}});
    c.push_back({ControlKind::GroupBox, 5409, "Node Levels", Rect{304, 16, 404, kRowsTop + 8 * kVariableRowHeight + 2}});
    for (int r = 0; r < kStateVariableRows; ++r) {
        // Control ids encode column and row: the hundreds digit is the column and the remainder
        // the row, so 203 is the node value in the fourth row. TakeCell, OnControlNotify and
        // OnControlHover decode ids this way, so the bases must stay multiples of 100.
        const int y = kRowsTop + r * kVariableRowHeight, b = y + 10;
        c.push_back({ControlKind::Static, kSvNodeName + r, "", Rect{10, y + 1, 78, b}});
        c.push_back({ControlKind::Edit, kSvNodeValue + r, "", Rect{80, y, 146, b}});
        c.push_back({ControlKind::Static, kSvInductorName + r, "", Rect{160, y + 1, 228, b}});
        c.push_back({ControlKind::Edit, kSvInductorValue + r, "", Rect{230, y, 296, b}});
        c.push_back({ControlKind::Static, kSvDigitalName + r, "", Rect{310, y + 1, 378, b}});
        c.push_back({ControlKind::Edit, kSvDigitalValue + r, "", Rect{380, y, 400, b}});
    }
    c.push_back({ControlKind::ScrollBar, kSvScroll, "", Rect{406, 20, 414, kRowsTop + 8 * kVariableRowHeight}, platform::kCtlVertical});
    const int y = kRowsTop + 8 * kVariableRowHeight + 8;
    const char* names[] = {"&Close", "Clear", "Read", "Write", "Print", ".IC", "&Help..."};
    const int ids[] = {kSvClose, kSvClear, kSvRead, kSvWrite, kSvPrint, kSvIc, 9};
    // Buttons are 52 units wide with a pitch of 58, so Read, at index 2, spans 120 to 172. The
    // last one, Help, is created disabled.
    for (int i = 0; i < 7; ++i)
        c.push_back({i == 0 ? ControlKind::DefPushButton : ControlKind::PushButton, ids[i], names[i],
                     Rect{4 + i * 58, y, 56 + i * 58, y + 14}, i == 6 ? platform::kCtlDisabled : 0});
    c.push_back({ControlKind::Static, kSvHelpLine, "", Rect{4, y + 18, 414, y + 28}});
    return t;
}

// Sign, one digit, five decimals and an exponent: 1.5 is shown as "+1.50000e+00".
std::string Value(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%+.5e", v);
    return buffer;
}

// Read and Write share these options, so both start in the circuit's folder with the state file
// name derived from the circuit path.
platform::FileDialogOptions StateFileOptions(const std::string& title, const std::string& circuitPath) {
    platform::FileDialogOptions o;
    o.title = title;
    o.filters = {{"State Variable (*.TOP)", "*.top"}};
    o.folder = std::filesystem::path(circuitPath).parent_path().string();
    o.fileName = std::filesystem::path(StateVariablesPath(circuitPath)).filename().string();
    o.defaultExtension = "TOP";
    return o;
}

}  // namespace

CStateVariablesDlg::CStateVariablesDlg(StateVariablesHost host, platform::Window* parent)
    : CDialog2(StateVariablesTemplate(), nullptr, parent), host_(std::move(host)) {}

CStateVariablesDlg::~CStateVariablesDlg() = default;

CStateVariablesDlg* CStateVariablesDlg::Open() { return OpenEditor.get(); }

bool CStateVariablesDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    names_ = host_.names ? host_.names() : StateVariableNames{};
    const int rows = Rows();
    // Fewer than eight rows: the lower part of the window moves up.
    if (rows < kStateVariableRows) {
        // The row pitch is measured from two laid-out cells, since the moves below need window
        // coordinates and not template units. With three rows, five pitches are cut off; zero rows
        // count as one.
        const int rowPixels = ItemRect(kSvNodeValue + 1).top - ItemRect(kSvNodeValue).top;
        const int dy = (kStateVariableRows - std::max(rows, 1)) * rowPixels;
        for (int id : {int(kSvClose), int(kSvClear), int(kSvRead), int(kSvWrite), int(kSvPrint), int(kSvIc), 9, int(kSvHelpLine), 5407, 5408, 5409}) {
            Rect r = ItemRect(id);
            // The group boxes keep their top and only shrink, while the buttons and the help line
            // move up whole.
            if (id >= 5407 && id <= 5409) r.bottom -= dy;
            else r.top -= dy, r.bottom -= dy;
            MoveItem(id, r);
        }
        Rect w = WindowRect();
        w.bottom -= dy;
        Move(w);
    }
    ShowItem(kSvScroll, rows > kStateVariableRows);
    // The largest position puts the last row at the bottom of the window: 20 rows give a range of
    // 0 to 12. A page step of seven keeps one row in sight.
    SetRange(kSvScroll, 0, std::max(0, rows - kStateVariableRows));
    SetPageStep(kSvScroll, kStateVariableRows - 1);
    // A DC analysis starts from its own operating point: nothing to edit.
    const bool dc = host_.analysisKind == 2;
    for (int id : {kSvClear, kSvRead, kSvWrite, kSvIc}) EnableItem(id, !dc);
    for (int r = 0; r < kStateVariableRows; ++r)
        for (int id : {kSvNodeValue, kSvInductorValue, kSvDigitalValue}) SetEditReadOnly(id + r, dc);
    Refill();
    return true;
}

void CStateVariablesDlg::Refill() {
    // Filling the controls can raise notifications; OnControlNotify ignores them while this flag
    // is set, so a refill can't be taken for user input.
    loading_ = true;
    SetItemText(kSvTitle, host_.title ? host_.title() : "Operating Point State Variables");
    for (int r = 0; r < kStateVariableRows; ++r) {
        const int row = top_ + r;
        // The lists can differ in length. A row within the longest count stays visible in all
        // three columns, but where a list has no entry its cell is blank and disabled.
        const bool visible = row < std::max(Rows(), 1);
        auto fill = [&](int nameId, int valueId, const std::vector<std::pair<int, std::string>>& list, bool digital) {
            const bool has = row < static_cast<int>(list.size());
            ShowItem(nameId + r, visible);
            ShowItem(valueId + r, visible);
            SetItemText(nameId + r, has ? list[row].second : "");
            SetItemText(valueId + r, !has ? "" : digital ? std::string(1, DigitalLevelState(list[row].first))
                                                         : Value(StateValue(list[row].first)));
            EnableItem(valueId + r, has);
        };
        fill(kSvNodeName, kSvNodeValue, names_.nodes, false);
        fill(kSvInductorName, kSvInductorValue, names_.inductors, false);
        fill(kSvDigitalName, kSvDigitalValue, names_.digital, true);
    }
    SetPos(kSvScroll, top_);
    loading_ = false;
}

// A cell that loses the focus: its text is evaluated into the state and shown as stored.
void CStateVariablesDlg::TakeCell(int id) {
    // For id 405, r is 5 and the group is 4: the sixth visible inductor cell. Adding top_ turns
    // the visible row into an index into the list.
    const int r = id % 100;
    const int group = id / 100;
    if (r >= kStateVariableRows || host_.analysisKind == 2) return;
    const int row = top_ + r;
    const std::string text = Trimmed(ItemText(id));
    if (group == 2 && row < static_cast<int>(names_.nodes.size())) {
        int code = 0;
        const double v = EvalNumberOrExpression(text.c_str(), &code);
        // A text that fails to evaluate leaves the state untouched, and the Refill at the end
        // replaces it with the stored value.
        if (!code) SetNodeVoltageState(names_.nodes[row].first, v);
    } else if (group == 4 && row < static_cast<int>(names_.inductors.size())) {
        int code = 0;
        const double v = EvalNumberOrExpression(text.c_str(), &code);
        if (!code) SetInductorCurrentState(names_.inductors[row].first, v);
    } else if (group == 6 && row < static_cast<int>(names_.digital.size()) && !text.empty()) {
        // Only the first character of the text sets a level; an empty cell changes nothing.
        SetDigitalLevelState(names_.digital[row].first, text[0]);
    }
    Refill();
}

void CStateVariablesDlg::Write(const std::string& path) {
    // A state written before any step: the first step is half the maximum.
    if (Run.time_step == 0 && host_.maxTimeStep) Run.time_step = host_.maxTimeStep() * 0.5;
    SerializeStateVariables(1, path);
}

void CStateVariablesDlg::Read(const std::string& path) {
    // Clearing comes first so that the file is loaded onto a cleared state instead of over the
    // present values.
    ClearStateVariables();
    SerializeStateVariables(0, path);
    Refill();
}

void CStateVariablesDlg::PrintValues() {
    const std::string title = ItemText(kSvTitle);
    std::filesystem::path path(host_.circuitPath);
    // The listing goes beside the circuit under the same base name, so "amp.cir" gives "amp.SVV".
    path.replace_extension("SVV");
    // Saved as every file is; a failure is told with the file's name.
    if (const int code = SaveFileBytes(path.string(), StateVariablesText(names_, title))) {
        ReportMessage("E", code);
        return;
    }
    if (host_.showFile) host_.showFile(path.string());
    // The focus returns to the Print button after the text window was shown.
    FocusItem(kSvPrint);
}

void CStateVariablesDlg::MakeIcStatements() {
    const char* question = LoadMessageTextTemp(kMsgIcQuestion);
    // These are the Windows message box values: 0x24 combines the Yes/No buttons with the question
    // icon, and 6 is the answer Yes.
    constexpr int kYesNoQuestion = 0x24, kYes = 6;
    if (platform::Services().ShowMessageBox(question ? question : "", ".IC", kYesNoQuestion) != kYes) return;
    // The ob7:: qualifier is required: inside the class the plain name finds this member, which
    // takes no arguments.
    if (host_.appendText) host_.appendText(ob7::MakeIcStatements(names_, host_.width));
}

void CStateVariablesDlg::OnControlNotify(int id, Notify code) {
    if (loading_) return;
    // This comes before the Clicked filter below, which would drop both focus and scroll
    // notifications.
    if (code == Notify::KillFocus && (id / 100 == 2 || id / 100 == 4 || id / 100 == 6) && id % 100 < kStateVariableRows) {
        TakeCell(id);
        return;
    }
    if (id == kSvScroll && code == Notify::Changed) {
        // The position is clamped again so that top_ never goes negative or past the last full
        // page; with eight rows or fewer it stays 0.
        top_ = std::clamp(Pos(kSvScroll), 0, std::max(0, Rows() - kStateVariableRows));
        Refill();
        return;
    }
    if (code != Notify::Clicked) return;
    switch (id) {
    case kSvClose: OnCancel(); break;
    case kSvClear:
        ClearStateVariables();
        Refill();
        break;
    case kSvRead: {
        platform::FileDialogOptions o = StateFileOptions("Open States Variables", host_.circuitPath);
        const std::vector<std::string> chosen = platform::RunOpenFileDialog(this, o);
        // An empty selection means no file was chosen, and the state stays as it is.
        if (!chosen.empty()) Read(chosen.front());
        break;
    }
    case kSvWrite: {
        platform::FileDialogOptions o = StateFileOptions("Save State Variables", host_.circuitPath);
        const std::string chosen = platform::RunSaveFileDialog(this, o);
        if (!chosen.empty()) Write(chosen);
        break;
    }
    case kSvPrint: PrintValues(); break;
    case kSvIc: MakeIcStatements(); break;
    default: break;
    }
}

void CStateVariablesDlg::OnControlHover(int id) {
    int help = id;
    if (id / 100 == 2 && id % 100 < kStateVariableRows) help = 5410;
    else if (id / 100 == 4 && id % 100 < kStateVariableRows) help = 5411;
    else if (id / 100 == 6 && id % 100 < kStateVariableRows) help = 5412;
    // The buttons from Clear to .IC use their own id as the string id, value cells use their
    // column's id, and anything else empties the help line.
    const char* text = id >= kSvClear && id <= kSvIc ? FindResString(id) : help != id ? FindResString(help) : nullptr;
    loading_ = true;
    SetItemText(kSvHelpLine, text ? text : "");
    loading_ = false;
}

void CStateVariablesDlg::OnCancel() {
    // A value typed but not yet left is kept.
    if (const int focused = FocusedItem(); focused / 100 == 2 || focused / 100 == 4 || focused / 100 == 6) TakeCell(focused);
    SavePosition();
    DestroyModeless();
    // From here Open() returns null, yet the object survives until the call has unwound.
    if (OpenEditor.get() == this) ClosedEditor = std::move(OpenEditor);
}

void ShowStateVariablesEditor(StateVariablesHost host) {
    // An editor already on screen is only brought forward; it keeps its own host and the one
    // passed in is dropped.
    if (CStateVariablesDlg* open = CStateVariablesDlg::Open(); open && open->IsCreated()) {
        open->Show(true);
        open->SetFocus();
        return;
    }
    // The names are checked before a window is made, so a circuit without rows opens nothing.
    const StateVariableNames names = host.names ? host.names() : StateVariableNames{};
    if (names.Rows() == 0) return;
    ClosedEditor.reset();
    OpenEditor = std::make_unique<CStateVariablesDlg>(std::move(host));
    if (!OpenEditor->CreateModeless(nullptr)) {
        // A window that failed to open must not stay registered, or Open() would return it.
        OpenEditor.reset();
        return;
    }
    OpenEditor->Show(true);
}

void CloseStateVariablesEditor() {
    if (CStateVariablesDlg* open = CStateVariablesDlg::Open()) open->OnCancel();
}

}  // namespace ob7
