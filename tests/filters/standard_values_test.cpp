// Standard-value files: the series a file builds, and rounding computed values to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "filters/standard_values.h"
#include "foundation/report_capture.h"

using namespace ob7;
using namespace ob7::filters;

TEST(StandardValues, SeriesFromDigitsMultipliersAddAndRemove) {
    StandardValueFile file("Resistor");
    file.Parse("ignored before a keyword\n  Tolerance\n5%\n\nDigits\n1\n2.2\n4.7\nMULTIPLIERS\n1\n10\n100\n");
    // Each digit runs through all multipliers before the next digit starts, so the series is not
    // in rising order: index 2 holds 100 and index 3 holds 2.2.
    const std::vector<double> nine = {1, 10, 100, 2.2, 22, 220, 4.7, 47, 470};
    ASSERT_EQ(file.values.size(), nine.size());
    for (size_t i = 0; i < nine.size(); ++i) EXPECT_DOUBLE_EQ(file.values[i], nine[i]);
    EXPECT_EQ(file.tolerance, "5%");
    // Parsing starts the series afresh: eight values remain, not seventeen.
    file.Parse("Digits\n1\n2.2\n4.7\nMultipliers\n1\n10\n100\nRemove\n470\n");
    ASSERT_EQ(file.values.size(), 8u);
    EXPECT_DOUBLE_EQ(file.values.back(), 47);
    // Added values need no digits or multipliers, and the suffix k scales by 1000.
    file.Parse("Add\n1k\n3.3k\n");
    EXPECT_EQ(file.values, (std::vector<double>{1000, 3300}));
}

TEST(StandardValues, RoundingToTheNearestValue) {
    ReportCapture reports;
    StandardValueFile file("Resistor");
    file.exact = 0;
    file.path = "series.res";
    file.Parse("Digits\n1\n2.2\n4.7\nMultipliers\n1\n10\n100\n");
    // 105 is 5 away from 100 and 115 away from 220.
    EXPECT_DOUBLE_EQ(file.Round(105).value, 100);
    EXPECT_EQ(file.Round(105).status, 0);
    // 220 is nearest but 80 off, about 27 percent, so the value is still returned, together with
    // an error status and a report naming the file.
    RoundResult far = file.Round(300);
    EXPECT_EQ(far.status, 15055);
    EXPECT_DOUBLE_EQ(far.value, 220);
    ASSERT_FALSE(reports.reports.empty());
    EXPECT_EQ(reports.Last().id, 13649);
    EXPECT_TRUE(reports.Contains("series.res")) << reports.Last().text;
    // open and short circuits pass through; exact keeps every value
    EXPECT_EQ(file.Round(1e60).value, 1e60);
    EXPECT_EQ(file.Round(0).value, 0);
    file.exact = 1;
    EXPECT_EQ(file.Round(1234.5).value, 1234.5);
}

TEST(StandardValues, LoadReadsTheFileUnlessExact) {
    const std::string path = (std::filesystem::temp_directory_path() / "ob7_values.cap").string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Load opens it.
    std::ofstream(path) << "Tolerance\n10%\nDigits\n1\n4.7\nMultipliers\n1n\n10n\n";
    StandardValueFile file("Capacitor");
    file.path = path;
    file.Load();  // exact: nothing read
    EXPECT_TRUE(file.values.empty());
    file.exact = 0;
    file.Load();
    ASSERT_EQ(file.values.size(), 4u);
    // The second value is digit 1 with the second multiplier, 10n.
    EXPECT_DOUBLE_EQ(file.values[1], 10e-9);
    EXPECT_EQ(file.tolerance, "10%");
    file.path.clear();
    file.Load();  // no file chosen: back to exact
    EXPECT_EQ(file.exact, 1);
    std::remove(path.c_str());
}
