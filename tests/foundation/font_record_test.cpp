/*
 * Checks the conversion between font records and logical fonts, with face names held in a table
 * and referred to by index. The table, DefaultFontSize and ScreenPixelsPerInch are shared by the
 * whole program, so the tests set the sizes they depend on and measure the table by its growth.
 */
#include "foundation/font_record.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ob7;

TEST(FontRecords, FaceTableIgnoresCase) {
    int arial = FontFaceIndex("Arial");
    EXPECT_EQ(FontFaceIndex("arial"), arial);
    int count = FaceNameCount();
    std::string longName(40, 'F');
    int cut = FontFaceIndex(longName.c_str());
    // Forty letters are cut to 31.
    EXPECT_EQ(std::strlen(FaceName(cut)), 31u);
    EXPECT_EQ(FaceNameCount(), count + 1);
    EXPECT_STREQ(FaceName(9999), "");
    // Cut at the limit just after a blank: the kept name has no trailing blank, as the
    // name read back from a saved line would not.
    std::string blanks = ")" + std::string(35, ' ') + "Arial";
    EXPECT_STREQ(FaceName(FontFaceIndex(blanks.c_str())), ")");
}

TEST(FontRecords, ToAndFromLogicalFont) {
    FontRecord record;
    DefaultFontRecord(record);
    LogicalFont font;
    DefaultFontSize = 0;
    FontRecordToLogFont(record, font);
    EXPECT_EQ(font.height, 12);
    EXPECT_EQ(font.faceName, "Arial");
    DefaultFontSize = 9;
    FontRecordToLogFont(record, font);
    EXPECT_EQ(font.height, 9);
    DefaultFontSize = 0;

    record.style = kFontRotate90 | kFontRotate180 | kFontBold;
    FontRecordToLogFont(record, font);
    // Escapement is in tenths of a degree: with both rotation bits set the result is 180 degrees,
    // not their sum of 270.
    EXPECT_EQ(font.escapement, 1800);
    EXPECT_EQ(font.weight, 700);

    LogicalFont boldUnderlined;
    boldUnderlined.weight = 700;
    boldUnderlined.underline = 1;
    boldUnderlined.escapement = 1800;  // not carried back
    boldUnderlined.faceName = "Courier";
    boldUnderlined.height = -13;
    FontRecord back;
    back.color = 9;
    LogFontToRecord(back, boldUnderlined);
    // Bold and underline together give 5; the rotation adds no bit.
    EXPECT_EQ(back.style, 5);
    EXPECT_EQ(back.height, -13);
    EXPECT_EQ(back.color, 9);
    EXPECT_STREQ(FaceName(back.face), "Courier");
}

TEST(FontRecords, PointsAndLogicalHeights) {
    ScreenPixelsPerInch = 96;
    // 9 * 96 / 72 is 12, and 10 points give 13.3, rounded to 13. Negative heights are converted
    // back to points, positive ones returned unchanged.
    EXPECT_EQ(PointsToLogicalHeight(9), -12);
    EXPECT_EQ(PointsToLogicalHeight(10), -13);
    EXPECT_EQ(LogicalHeightToPoints(-12), 9);
    EXPECT_EQ(LogicalHeightToPoints(20), 20);
}
