#pragma once
// The fitting program's state around each offscreen test. ProgramTest gives the test a
// fresh folder that holds the per-user settings, with every setting at its default, and
// clears what the test left behind (scripted answers, settings). ProgramFrameTest also
// makes the folder the model library folder, turns the questions off, resets what the
// commands remember between runs, and shows a frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "modelfit/mdl_file.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/part_list.h"
#include "modelfit/program/find_part_dialog.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/new_file_dialog.h"
#include "modelfit/program/step_parameters_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/qt_app.h"

namespace ob7::modelfit::test {

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApp(); }
    void SetUp() override {
        folder = FreshFolder();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        SetDefaultSettings();
        ConvertTolerances();
    }
    void TearDown() override {
        platform::automation::ClearAnswers();
        SetDefaultSettings();
        ConvertTolerances();
        LastAddPartChoice = 0;
    }
    // The settings file that Exit writes.
    std::string SettingsFile() const { return folder + "/ob7/model.dat"; }
    static void SavePicture(platform::Window& w, const std::string& name) {
        platform::Application::PumpMessages();
        std::filesystem::create_directories("png");
        EXPECT_TRUE(w.Grab().SavePng("png/" + name));
    }
    std::string folder;
};

class ProgramFrameTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SetModelLibPath(folder);
        Preferences = 0;  // no questions on closing and quitting
        LastAddPartChoice = 0;
        FindPartText.clear();
        StepSettings = {};
        PartsClipboard.clear();
        ASSERT_TRUE(frame.Create());
        frame.ShowAs(platform::ShowState::Normal);
    }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        frame.RouteUpdate(ui);
        return ui.Enabled();
    }
    // New, with the offered name and kind taken in the New File dialog.
    bool NewDocument() {
        platform::automation::QueueModalScript([](platform::Dialog& d) {
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        return frame.ExecuteCommand(kCommandNew);
    }
    ModelFrame frame;
};

}  // namespace ob7::modelfit::test
