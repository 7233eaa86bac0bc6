#pragma once
// The program-wide states the framework's update handlers and questions read. The
// application shell and the analysis code keep them current; the framework only reads
// them (and the tests set them).

namespace ob7 {

struct NumberFormatSpec;

struct ShellState {
    int analysisKind = -1;        // -1 none, 0 transient, 1 AC, 2 DC
    bool runInProgress = false;   // a run of the active analysis is going on
    bool runPaused = false;
    bool dynamicDC = false;       // the main frame's Dynamic DC switch
    bool digitalPathDialogOpen = false;
    bool demoPlaying = false;
    int batchMode = 0;            // 0 interactive; 1, 2 or 8 during a batch run
    bool fileWarning = true;      // preference "File Warning": ask before closing modified documents
    bool printBackground = false; // preference "Print Background"
    const void* activeCircuitView = nullptr;  // the view of the active circuit, if any
    bool activeViewProbeMode = false;         // the active analysis view is in probe mode
    // The preferences the editors follow, owned by the application shell: the option
    // word (0x40 Node Snap, 0x80 Select Mode, 0x2000 Rubberbanding, 0x8000 Text
    // Increment) and the "Component Cursor" switch. Null until the shell gives them.
    int* operationalOptions = nullptr;
    int* componentCursor = nullptr;
    // "Block Select Display Mode": selected objects lie on blocks of the "Block Select"
    // colour and keep their own colours. Null until the shell gives it.
    const int* blockSelect = nullptr;
    // The "Analysis Plot Tags" number format of the tags' values; null: the default.
    const NumberFormatSpec* tagFormat = nullptr;
};

extern ShellState Shell;

// Operational option bits the editors read.
enum OperationalOption : int {
    kOptionNodeSnap = 0x40, kOptionSelectMode = 0x80, kOptionRubberbanding = 0x2000, kOptionTextIncrement = 0x8000
};
inline bool OptionOn(int bit) { return Shell.operationalOptions && (*Shell.operationalOptions & bit); }
inline bool BlockSelectOn() { return Shell.blockSelect && *Shell.blockSelect; }
// "Print Background" (option 0x400): printed windows keep their background colour.
inline bool PrintBackgroundOn() {
    return Shell.operationalOptions ? (*Shell.operationalOptions & 0x400) != 0 : Shell.printBackground;
}

// An analysis is chosen: the program is in analysis mode.
inline bool AnalysisActive() { return Shell.analysisKind != -1; }

// A run is going on and not paused: the state that disables most commands.
inline bool RunActive() { return Shell.runInProgress && !Shell.runPaused; }

}  // namespace ob7
