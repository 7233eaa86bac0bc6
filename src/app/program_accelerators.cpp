/*
 * Turns key presses into command numbers and hands them to the main frame.
 * ExecuteProgramAccelerator asks TranslateProgramAccelerators for the number, which makes sure the
 * tables are registered and tries them in a fixed order, the first match winning. The analysis
 * kind and the modal state are read at each key press, so one key can change its meaning without
 * registering anything again.
 */
#include "app/program_accelerators.h"

#include "circuit/views/cct_draw.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/command.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::Accelerator;
using platform::AcceleratorTable;
using platform::key::F;
constexpr int kShift = platform::kShiftDown, kCtrl = platform::kCtrlDown, kAlt = platform::kAltDown;

// Holds for 0 to 9 only, where the character codes are consecutive: Digit(3) is '3'.
int Digit(int n) { return '0' + n; }
constexpr int kCmdHelpContents = 17800;

}  // namespace

// The static's initializer runs on the first call only, so calling this before each translation
// costs no second registration.
void RegisterProgramAccelerators() {
    static const bool registered = [] {
        platform::RegisterAccelerators(AcceleratorTable(kAlwaysTable, {{'W', kCtrl | kShift, 1022}}));
        std::vector<Accelerator> noAnalysis = {
            {Digit(1), kAlt, 17600}, {Digit(2), kAlt, 17601}, {Digit(3), kAlt, 17602},
            {Digit(4), kAlt, 17607}, {Digit(5), kAlt, 17230}, {Digit(6), kAlt, 17250},
            {Digit(1), kCtrl | kAlt, 17603}, {Digit(2), kCtrl | kAlt, 17604}, {Digit(3), kCtrl | kAlt, 17605},
            {'N', kCtrl, 11400},
            {F(3), 0, 17216},  // outside an analysis F3 repeats the last find
        };
        // Ctrl+1 gives 17541 and Ctrl+9 gives 17549.
        for (int n = 1; n <= 9; ++n) noAnalysis.push_back({Digit(n), kCtrl, 17540 + n});  // component palettes
        platform::RegisterAccelerators(AcceleratorTable(kNoAnalysisTable, noAnalysis));
        platform::RegisterAccelerators(AcceleratorTable(kAnalysisTable, {
            {F(4), 0, 17141}, {F(5), 0, 17140}, {platform::key::kSpace, kCtrl, 16069}, {F(9), 0, 16070},
            {F(9), kCtrl, 16002}, {F(9), kAlt, 17179}, {'W', kCtrl, 17176}, {F(11), 0, 18100},
            {F(12), 0, 5400}, {F(11), kCtrl, 18899},
        }));
        // Asked last, so a key also found in the state's table never gets here: F3 is 17216
        // without an analysis, and 17143 from this table with one.
        platform::RegisterAccelerators(AcceleratorTable(kProgramTable, {
            {F(1), 0, 17800}, {F(1), kAlt, 17805}, {F(2), 0, 16067}, {F(3), 0, 17143},
            {F(4), kShift, 57652}, {F(5), kShift, 57650}, {'F', kCtrl | kShift, 17308}, {'Z', kAlt, 1021},
            {'P', kCtrl | kShift, 18410}, {'G', kCtrl | kShift, 18408}, {'O', kCtrl, 57601}, {'F', kCtrl, 17213},
            {Digit(0), kCtrl, 18431}, {'S', kCtrl | kAlt, 18508},
            {F(4), kCtrl, 57602},  // the MDI client's key that closes the active document
            {F(4), kAlt, 12513},   // the system menu's key that closes the program
        }));
        return true;
    }();
    (void)registered;
}

int TranslateProgramAccelerators(const platform::KeyEvent& event) {
    RegisterProgramAccelerators();
    auto translate = [&](int id) {
        const AcceleratorTable* table = platform::FindAccelerators(id);
        return table ? table->Translate(event) : 0;
    };
    if (int command = translate(kAlwaysTable)) return command;
    // Either count blocks the remaining tables, so under a modal dialog only Ctrl+Shift+W still
    // gives a command.
    if (ModalDepth != 0 || platform::Application::ModalLoopDepth() != 0) return 0;
    if (int command = translate(Shell.analysisKind == -1 ? kNoAnalysisTable : kAnalysisTable)) return command;
    return translate(kProgramTable);
}

bool ExecuteProgramAccelerator(platform::CommandTarget& frame, const platform::KeyEvent& event) {
    const int command = TranslateProgramAccelerators(event);
    // F1 typed in a circuit's text page explains the line at the caret.
    if (command == kCmdHelpContents)
        for (platform::Window* w = platform::Window::FocusWindow(); w; w = w->Parent())
            if (auto* view = dynamic_cast<CCTDraw*>(w)) {
                // Only the innermost circuit view around the focus is asked; when it declines, F1
                // goes on to the frame as the ordinary help command.
                if (view->TranslateTextHelpKey(event)) return true;
                break;
            }
    return command && frame.ExecuteCommand(command);
}

}  // namespace ob7
