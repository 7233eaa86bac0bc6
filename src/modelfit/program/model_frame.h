#pragma once
// The frame of the fitting program: its window, the menu with every command of the
// program (commands whose windows are not built yet are greyed) and the quit sequence.

#include "platform/frame.h"
#include "platform/menu.h"

namespace ob7::modelfit {

constexpr int kCommandExit = 10212;
constexpr int kCommandHelpBar = 17540;

class ModelFrame : public platform::FrameWindow {
public:
    ModelFrame();
    ~ModelFrame() override;

    // Creates the frame over the work area with its menu. False when that fails.
    bool Create();

    // The quit sequence: the Quit Warning question (outside a batch run), then the
    // settings file is written and the frame destroyed, which ends the program.
    void OnClose() override;
    void OnDestroy() override;

    // The help bar: the one-line bar at the bottom where long operations write.
    void ShowHelpBar(bool shown);
    bool HelpBarShown() const { return helpBarShown_; }

    platform::Menu menu;

private:
    bool helpBarShown_ = false;
};

// The menu bar of the frame: File, Edit, Windows, Options, View, Run and Help.
void BuildModelMenu(platform::Menu& bar);

// Runs the program with its windows: settings, the frame and the message loop.
int RunModelWindows(int& argc, char** argv);

}  // namespace ob7::modelfit
