// The option table: both default sets, limits, editability and the profile section.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "foundation/profile.h"
#include "sim/engine/integration.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

// Drives the simulation options through their global state: texts in OptionTexts are parsed into
// the numbers in Options, and the profile section is written from and read back into both. The
// fixture puts this shared state back to the standard set before each test, so a test may
// overwrite texts, Method or AnalysisKind freely. A changed text has no effect on Options until a
// parse runs, so the tests set texts first, then parse, then compare.
class SimulationOptions : public ::testing::Test {
protected:
    void SetUp() override {
        AnalysisKind = -1;
        FillOptionDefaultTexts(1);
        ParseSimulationOptions(true);
    }
    // OnlyChangeableRowsAreEditableDuringAnAnalysis sets AnalysisKind to 0; resetting it keeps
    // later tests in the same program from seeing an analysis under way.
    void TearDown() override { AnalysisKind = -1; }
};

TEST_F(SimulationOptions, StandardDefaults) {
    EXPECT_EQ(Method, kTrapezoidal);
    EXPECT_EQ(WorkingMethod, kTrapezoidal);
    EXPECT_DOUBLE_EQ(Options.abstol, 1e-12);
    EXPECT_DOUBLE_EQ(Options.chgtol, 1e-14);
    EXPECT_DOUBLE_EQ(Options.defl, 100e-6);
    EXPECT_DOUBLE_EQ(Options.digdrvz, 20e3);
    EXPECT_EQ(Options.digerrlimit, 10000);
    EXPECT_DOUBLE_EQ(Options.digfreq, 10e9);
    EXPECT_DOUBLE_EQ(Options.digmntyscale, 0.4);
    EXPECT_DOUBLE_EQ(Options.gmin, 1e-12);
    EXPECT_EQ(Options.itl1, 100);
    EXPECT_EQ(Options.itl2, 50);
    EXPECT_EQ(Options.itl4, 10);
    EXPECT_DOUBLE_EQ(Options.pivrel, 1e-3);
    EXPECT_DOUBLE_EQ(Options.pivtol, 1e-13);
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-3);
    EXPECT_DOUBLE_EQ(Options.tnom, 27);
    EXPECT_DOUBLE_EQ(Options.trtol, 7);
    EXPECT_DOUBLE_EQ(Options.vntol, 1e-6);
    EXPECT_EQ(Options.width, 80);
    EXPECT_EQ(Options.privateanalog, 1);
    EXPECT_EQ(Options.perform_m, 2);
    EXPECT_DOUBLE_EQ(Options.rmin, 1e-6);
    EXPECT_EQ(Options.numeric_derivative, 0);
}

// Compares the constants with what parsing the default texts gives, so a default changed in one
// place but not the other fails here under its row's name.
TEST_F(SimulationOptions, ValuesBeforeParsingAreTheStandardSet) {
    for (const SimulationOptionRow& row : SimulationOptionTable) {
        // A row points to either a double or an integer member of the options; a null real pointer
        // selects the integer one.
        if (row.real) EXPECT_DOUBLE_EQ(kStandardOptionValues.*row.real, Options.*row.real) << row.name;
        else EXPECT_EQ(kStandardOptionValues.*row.integer, Options.*row.integer) << row.name;
    }
}

TEST_F(SimulationOptions, ValuesAreClampedAndTextsRewritten) {
    struct Case {
        const char* name;
        const char* text;
        const char* rewritten;
    };
    // A value outside its limits moves to the nearer one (WIDTH 5000 becomes 1000, TRTOL 0.5
    // becomes 1), an empty text takes the default, and a value in range keeps its spelling, as 1n
    // does.
    for (const Case c : {Case{"RELTOL", "0", "1e-50"}, Case{"WIDTH", "5000", "1000"}, Case{"TRTOL", "0.5", "1"},
                         Case{"DIGIOLVL", "-3", "1"}, Case{"ITL1", "", "100"}, Case{"GMIN", "1n", "1n"},
                         Case{"DIGMNTYSCALE", "2", "1"}}) {
        // Texts are not reset between cases, so each parse also rereads the ones rewritten before
        // it; that is why the values can be checked together after the loop.
        OptionTexts[FindOption(c.name)] = c.text;
        ParseSimulationOptions(true);
        EXPECT_EQ(OptionTexts[FindOption(c.name)], c.rewritten) << c.name;
    }
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-50);
    EXPECT_EQ(Options.width, 1000);
    EXPECT_DOUBLE_EQ(Options.trtol, 1);
    EXPECT_EQ(Options.digiolvl, 1);
    EXPECT_EQ(Options.itl1, 100);
    EXPECT_DOUBLE_EQ(Options.gmin, 1e-9);
}

TEST_F(SimulationOptions, OnlyChangeableRowsAreEditableDuringAnAnalysis) {
    AnalysisKind = 0;
    for (const char* name : {"ABSTOL", "RELTOL", "ITL1", "ITL4", "TRTOL", "WIDTH", "PERFORM_M"})
        EXPECT_TRUE(IsOptionEditable(FindOption(name))) << name;
    for (const char* name : {"GMIN", "DIGFREQ", "DIGIOLVL", "PRIVATEANALOG", "RMIN", "NUMERIC_DERIVATIVE"})
        EXPECT_FALSE(IsOptionEditable(FindOption(name))) << name;
    EXPECT_TRUE(IsOptionEditable(kGearControl));
    EXPECT_FALSE(IsOptionEditable(5618));  // GMIN by its control
    EXPECT_TRUE(IsOptionEditable(5627));   // RELTOL by its control

    // Parsing the editable rows only leaves GMIN's text and value alone.
    OptionTexts[FindOption("GMIN")] = "1n";
    OptionTexts[FindOption("RELTOL")] = "2m";
    ParseSimulationOptions(false);
    EXPECT_DOUBLE_EQ(Options.gmin, 1e-12);
    EXPECT_DOUBLE_EQ(Options.reltol, 2e-3);
    // Editability follows AnalysisKind at the time of the call, so GMIN opens again without
    // another parse.
    AnalysisKind = -1;
    EXPECT_TRUE(IsOptionEditable(FindOption("GMIN")));
}

TEST_F(SimulationOptions, ProfileSectionRoundTrip) {
    // The process number in the name keeps test programs running side by side from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ob7_options_" + std::to_string(::getpid()) + ".ini")).string();
    OptionTexts[FindOption("RELTOL")] = "5m";
    OptionTexts[FindOption("WIDTH")] = "132";
    Method = kGear;
    {
        Profile out;
        ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
        out.Printf("[Global Settings]\n");
        WriteGlobalSettingsSection(out);
        // A second section with the same key: reading on past its header would leave RELTOL at 9
        // instead of 5m.
        out.Printf("[Other]\nRELTOL=9\n");
        ASSERT_EQ(out.Close(), 0);
    }
    // Back to the defaults, Method included, so that the values found after reading must have come
    // from the file.
    FillOptionDefaultTexts(1);
    ParseSimulationOptions(true);
    ASSERT_EQ(Method, kTrapezoidal);
    {
        Profile in;
        ASSERT_EQ(in.OpenRead(path.c_str()), 0);
        std::string line;
        // ReadGlobalSettingsSection expects to start at the entries, so the header is consumed
        // first.
        in.NextEntry(line);  // the section line
        ReadGlobalSettingsSection(in);
        in.Close();
    }
    std::remove(path.c_str());
    EXPECT_EQ(OptionTexts[FindOption("RELTOL")], "5m");
    // No parse is called here: reading the section also updates the numbers, 5m giving 5e-3.
    EXPECT_DOUBLE_EQ(Options.reltol, 5e-3);
    EXPECT_EQ(Options.width, 132);
    EXPECT_EQ(Method, kGear);
    EXPECT_EQ(WorkingMethod, kGear);
}

TEST_F(SimulationOptions, MethodReadsGearOnlyFromGear) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ob7_method_" + std::to_string(::getpid()) + ".ini")).string();
    // Gear comes first, so the texts after it must actively set the method back to trapezoidal.
    for (const auto& [text, method] : {std::pair{"gear", kGear}, {"Trap", kTrapezoidal}, {"anything", kTrapezoidal}}) {
        {
            Profile out;
            ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
            // There is no section line here, so the reader can start at once; the unknown key must
            // not disturb the others.
            out.Printf("abstol=1n\nMETHOD=%s\nUNKNOWN=3\n", text);
            ASSERT_EQ(out.Close(), 0);
        }
        Profile in;
        ASSERT_EQ(in.OpenRead(path.c_str()), 0);
        ReadGlobalSettingsSection(in);
        in.Close();
        EXPECT_EQ(Method, method) << text;
        EXPECT_DOUBLE_EQ(Options.abstol, 1e-9);  // keys match in any case
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace ob7
