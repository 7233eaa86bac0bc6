// ob7demo: the main program.
#include <cstdlib>

#include "app/command_line.h"
#include "app/main_app.h"
#include "foundation/file_safety.h"
#include "foundation/memory.h"
#include "ui/framework/draw_window.h"

int main(int argc, char** argv) {
    ob7::PrefaultStack(80 << 10);
    ob7::MapLargeHeapBlocksApart();
    ob7::HoldReportReserve();
    // An allocation that fails gives back the windows' undo steps and tries once more.
    ob7::SetMemoryReserveReleaser(ob7::ReleaseUndoLists);
    ob7::IgnoreFileSizeSignal();
    const std::string commandLine = ob7::JoinCommandLine(argc, argv);
    // A batch shows no window, so it runs on the offscreen platform whatever the session
    // offers: a DISPLAY with no server behind it must not stop it. Without a display an
    // interactive start does the same (CI, scripts).
    const bool batch = ob7::ParseCommandLine(commandLine).batchMode != 0;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (batch || (noDisplay && !(platform && *platform))) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ob7::CMainApp app(argc, argv, batch ? ob7::CMainApp::Start::Headless : ob7::CMainApp::Start::Native);
    return app.Main(commandLine);
}
