// model: the fitting program.
#include <cstdlib>
#include <string>

#include "foundation/file_safety.h"
#include "foundation/memory.h"
#include "modelfit/model_start.h"
#include "modelfit/program/model_frame.h"

int main(int argc, char** argv) {
    ob7::HoldReportReserve();
    ob7::IgnoreFileSizeSignal();
    // A command file runs without windows, so it needs no display at all.
    if (argc > 1 && argv[1][0] == '@') return ob7::modelfit::StartProgram(argv[1]);
    // Without a display the windows run offscreen (CI, scripts).
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay && !(platform && *platform)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return ob7::modelfit::RunModelWindows(argc, argv);
}
