#pragma once
// A test over the shipped program folder, its libraries loaded as the program's start
// loads them, with the user's settings in a temporary folder of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup_libraries.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"

namespace ob7 {

struct ShippedLibraries : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ob7_shipped_" + std::to_string(::getpid()));

    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "config");
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        GetModuleFolder();
        SetDefaultFolders();
        // Loaded once a process: another suite of this program may have loaded them.
        if (!FindComponentByName("Resistor", nullptr, false)) {
            ASSERT_NE(LoadStartupLibraries(), StartupLibraryResult::Failed);
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

}  // namespace ob7
