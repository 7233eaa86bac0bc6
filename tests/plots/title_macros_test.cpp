// Plot titles with the analysis macros over recorded runs.

#include <gtest/gtest.h>

#include "plots/title_macros.h"

namespace {

using namespace ob7;

TEST(TitleMacros, TemperaturesCasesAndSteppedValues) {
    RunBook runs;
    runs.records.resize(4);
    runs.runCount = 4;
    const double temperatures[] = {27, 27, 50, 50};
    const double resistances[] = {1000, 2200, 1000, 2200};
    for (int r = 0; r < 4; ++r) {
        runs.records[r].temperature = temperatures[r];
        runs.records[r].stepValues[1] = resistances[r];
        runs.records[r].caseNumber = r + 1;
    }
    StepSet steps;
    steps.variables[1].name = "R1";
    steps.variables[1].settings |= kStepBitOn;
    TitleMacroSource source;
    source.runs = &runs;
    source.steps = &steps;
    source.shownRun = 3;
    source.caseCounter = 4;

    EXPECT_EQ(ExpandAnalysisTitleMacros("Gain $Temperature $Stepping", true, source),
              "Gain Temperature=27...50 R1=1000...2200");
    // Without ranges the run shown gives the values.
    EXPECT_EQ(ExpandAnalysisTitleMacros("$Temperature $Stepping2 $StepName2", false, source),
              "Temperature=50 R1=2200 R1");
    EXPECT_EQ(ExpandAnalysisTitleMacros("$TempLow/$TempHigh $StepLow2..$StepHigh2 $Stepping1", true, source),
              "27/50 1000..2200 NA");
    // Monte Carlo cases.
    EXPECT_EQ(ExpandAnalysisTitleMacros("[$case]", false, source), "[]");
    source.monteCarlo = true;
    EXPECT_EQ(ExpandAnalysisTitleMacros("[$case] $mccase", false, source), "[Case= 4] 4");
    // Captions: several temperatures bring "$Temperature ", the case its key.
    EXPECT_EQ(BuildStepCaptionKeys(true, false, source, 4, true), "Temperature=27...50 Case= 4");
    // Without runs the macros say NA and the temperature vanishes.
    RunBook none;
    source.runs = &none;
    EXPECT_EQ(ExpandAnalysisTitleMacros("$TempLow|$Temperature|$StepName2", true, source), "NA||NA");
}

// A DC sweep with a second variable: its values over the runs, the one shown, the live one
// during a run, and the caption key; without the variable the values read NA.
TEST(TitleMacros, SecondDcSweepVariable) {
    RunBook runs;
    runs.records.resize(3);
    runs.runCount = 3;
    const double values[] = {5, 10, 2.5};
    for (int r = 0; r < 3; ++r) runs.records[r].secondSweepValue = values[r];
    TitleMacroSource source;
    source.runs = &runs;
    source.shownRun = 1;
    source.dcSweepsTemperature = true;  // no temperature key in the caption
    EXPECT_EQ(ExpandAnalysisTitleMacros("$DCSource2Name $DCSource2Low..$DCSource2High $DCSource2Current|$DCSource2|",
                                        true, source),
              "NA NA..NA NA||");
    source.dcSource2Name = "VB";
    EXPECT_EQ(ExpandAnalysisTitleMacros("$DCSource2Name $DCSource2Low..$DCSource2High $DCSource2Current|$DCSource2|",
                                        true, source),
              "VB 2.5..10 10|VB = 2.5...10 |");
    EXPECT_EQ(ExpandAnalysisTitleMacros("$DCSource2", false, source), "VB = 10 ");
    source.runActive = true;
    source.dcSource2Current = 7.5;
    EXPECT_EQ(ExpandAnalysisTitleMacros("$DCSource2Current", false, source), "7.5");
    EXPECT_EQ(BuildStepCaptionKeys(true, false, source, 1, false), "VB = 2.5...10 ");
}

}  // namespace
