/*
 * Checks Profile, which writes and reads text settings made of section lines, key=value entries
 * and comments, along with the parsers for single values and number formats. A table of rows ties
 * each key to a target address and a value type, and rows of the same layout drive both writing
 * and reading. When reading, NextEntry returns 1 for an entry and 0 at a section line or at the
 * end, and SplitKeyValue then parts the entry into key and value. An error from opening stays in
 * the Profile and stops later reads.
 */
#include "foundation/profile.h"

#include "foundation/file_safety.h"
#include "foundation/owned_strings.h"
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ob7;

namespace {

// One target of every value type of the value table.
struct Settings {
    int32_t color = 0;
    uint8_t colorByte = 0;
    int32_t onOff = 0;
    WindowPlacement placement;
    int32_t yesNo = 0;
    NumberFormatSpec format;
    double number = 0;
    int32_t integer = 0;
    FontRecord font;
    LineStyleSetting lineStyle;
    char name[16] = "";
    char* owned = nullptr;
    int32_t trueFalse = 0;
    int32_t scale = 0;
    uint8_t width = 0;
    uint8_t pattern = 0;

    // The rows hold addresses of this object's members, so the object must outlive the table and a
    // copy of it needs rows of its own. Type 99 is no known value type: the writer skips that row
    // without reporting an error.
    std::vector<ProfileValueRow> Rows() {
        return {
            {"Color", &color, kValueColor},
            {"ColorByte", &colorByte, kValueColorByte},
            {"Grid", &onOff, kValueOnOff},
            {"Placement", &placement, kValuePlacement},
            {"Sound", &yesNo, kValueYesNo},
            {"Format", &format, kValueNumberFormat},
            {"Tolerance", &number, kValueDouble},
            {"Count", &integer, kValueInt},
            {"The comment", nullptr, kValueComment},
            {"Font", &font, kValueFont},
            {"Curve", &lineStyle, kValueLineStyle},
            {"Name", name, kValueCharArray, sizeof name},
            {"Title", &owned, kValueOwnedText},
            {"Rainbow", &trueFalse, kValueTrueFalse},
            {"Slope", &scale, kValueScale},
            {"Width", &width, kValueWidth},
            {"Pattern", &pattern, kValuePattern},
            {"Not written", &integer, 99},
        };
    }
};

void Fill(Settings& s) {
    s.color = kNoColor;  // "no colour" must come back as itself
    s.colorByte = 42;
    // The three flags are set to 1 because their defaults are 0; a flag that is not read back then
    // shows up.
    s.onOff = 1;
    s.placement = {44, 2, 3, -1, -1, 10, 20, {5, 6, 700, 800}};
    s.yesNo = 1;
    s.format.Set("6E");
    s.number = 1.0 / 3.0;
    s.integer = -123456;
    s.font = {-13, static_cast<uint16_t>(FontFaceIndex("Courier New")), 0x14, 9};
    s.lineStyle = {3, kNoColor, 2, 4, 1};
    std::strcpy(s.name, "R1");
    StrAssign(&s.owned, "two\r\nlines");
    s.trueFalse = 1;
    s.scale = 2;
    s.width = 7;
    s.pattern = 3;
}

}  // namespace

TEST(ProfileValueTable, EveryTypeRoundTrips) {
    TempFolder dir;
    std::string path = dir / "settings.dat";
    Settings out;
    Fill(out);
    auto rows = out.Rows();
    {
        Profile p;
        ASSERT_EQ(p.OpenWrite(path.c_str()), 0);
        p.WriteFileHeader("Settings", 7 << 16);
        p.WriteSection("Options");
        EXPECT_EQ(p.WriteTypedValues(rows.data(), static_cast<int>(rows.size())), 0);
        ASSERT_EQ(p.Close(), 0);
    }
    std::string text = TempFolder::Read(path);
    EXPECT_NE(text.find("Color=NONE\n"), std::string::npos);
    EXPECT_NE(text.find(";The comment\n"), std::string::npos);
    // A line break inside a value is stored as the single byte 0xFE, which keeps the entry on one
    // line; reading turns it back into \r\n.
    EXPECT_NE(text.find("Title=two\xFElines\n"), std::string::npos);
    // A line style packs its fields as named sub-values into one entry: pattern 4 is written as
    // DashDotDot and the last field, 1, as Yes.
    EXPECT_NE(text.find("Curve=Line=3,Text=NONE,LineWidth=2,LinePattern=DashDotDot,Rainbow=Yes\n"), std::string::npos);
    EXPECT_NE(text.find("Placement=2,3, -1,-1, 10,20, 5,6,700,800\n"), std::string::npos);
    EXPECT_EQ(text.find("Not written"), std::string::npos);

    Settings in;
    auto inRows = in.Rows();
    Profile p;
    ASSERT_EQ(p.OpenRead(path.c_str()), 0);
    std::string entry, key, value;
    int stored = 0;
    // NextEntry also returns 0 at the section line, so the second condition carries the loop past
    // [Options]; the line itself is skipped below. The loop ends when NextEntry returns 0 and
    // section holds another text.
    while (p.NextEntry(entry) || p.section == "[Options]") {
        if (entry[0] == '[') continue;
        SplitKeyValue(entry.c_str(), key, value);
        stored += p.ReadTypedValue(inRows.data(), static_cast<int>(inRows.size()), key.c_str(), value.c_str());
    }
    EXPECT_EQ(p.error, 0);
    // ReadTypedValue returns 1 for a known key, so the sum counts matches: 18 rows less the
    // comment and the unwritten row of type 99.
    EXPECT_EQ(stored, 16);  // every row but the comment
    EXPECT_EQ(in.color, kNoColor);
    EXPECT_EQ(in.colorByte, 42);
    EXPECT_EQ(in.onOff, 1);
    // The length, 44, is not part of the written text, so the reader has to fill it in for the
    // bytes to agree.
    EXPECT_EQ(std::memcmp(&in.placement, &out.placement, sizeof in.placement), 0);
    EXPECT_EQ(in.yesNo, 1);
    EXPECT_STREQ(in.format.text, "6E");
    EXPECT_EQ(in.format.digits, 6);
    // The comparison is exact on purpose: the written text must carry enough digits of 1/3 to give
    // back the same double.
    EXPECT_EQ(in.number, out.number);
    EXPECT_EQ(in.integer, -123456);
    EXPECT_EQ(std::memcmp(&in.font, &out.font, sizeof in.font), 0);
    EXPECT_EQ(std::memcmp(&in.lineStyle, &out.lineStyle, sizeof in.lineStyle), 0);
    EXPECT_STREQ(in.name, "R1");
    EXPECT_STREQ(in.owned, "two\r\nlines");
    EXPECT_EQ(in.trueFalse, 1);
    EXPECT_EQ(in.scale, 2);
    EXPECT_EQ(in.width, 7);
    EXPECT_EQ(in.pattern, 3);
    // Settings has no destructor, and each object owns its own copy of the text, so both are freed
    // by hand.
    StrFree(&out.owned);
    StrFree(&in.owned);
}

TEST(ProfileValueTable, UnknownKeyAndOverlongText) {
    Settings s;
    auto rows = s.Rows();
    int n = static_cast<int>(rows.size());
    EXPECT_EQ(s.integer, 0);
    EXPECT_EQ(Profile().ReadTypedValue(rows.data(), n, "NOSUCHKEY", "5"), 0);
    EXPECT_EQ(s.integer, 0);
    // Keys match without regard to case. The text is cut to the 15 characters that fit beside the
    // terminator, and the result is still 1.
    EXPECT_EQ(Profile().ReadTypedValue(rows.data(), n, "name", "a name far longer than its array"), 1);
    EXPECT_STREQ(s.name, "a name far long");
    // The result tells that the key is known, not that something was stored: a comment row has no
    // target.
    EXPECT_EQ(Profile().ReadTypedValue(rows.data(), n, "The comment", "x"), 1);
}

TEST(ProfileRead, SectionsCommentsAndLongSectionNames) {
    TempFolder dir;
    std::string longName(150, 'S');
    std::string path = dir.Write("p.ini", "; comment\r\n\r\n[First]\r\n  Key = Value  \r\nbare\r\n[" + longName + "]\nA=1\n");
    Profile p;
    ASSERT_EQ(p.OpenRead(path.c_str()), 0);
    std::string entry, key, value;
    // The comment and the blank line are passed over, so the first stop is the section line.
    EXPECT_EQ(p.NextEntry(entry), 0);
    EXPECT_EQ(p.section, "[First]");
    EXPECT_EQ(p.NextEntry(entry), 1);
    SplitKeyValue(entry.c_str(), key, value);
    // Splitting puts the key in upper case and drops the blanks around key and value.
    EXPECT_EQ(key, "KEY");
    EXPECT_EQ(value, "Value");
    EXPECT_EQ(p.NextEntry(entry), 1);
    SplitKeyValue(entry.c_str(), key, value);
    EXPECT_EQ(key, "BARE");
    EXPECT_EQ(value, "");
    EXPECT_EQ(p.NextEntry(entry), 0);
    EXPECT_EQ(p.section, "[" + longName + "]");
    EXPECT_EQ(p.NextEntry(entry), 1);
    EXPECT_EQ(p.NextEntry(entry), 0);
    // An empty entry tells the end of the file from a section line, as both return 0.
    EXPECT_TRUE(entry.empty());
    EXPECT_EQ(p.error, 0);
}

TEST(ProfileRead, UnreadableProfile) {
    TempFolder dir;
    Profile p;
    std::string missing = dir / "ombr.dat";
    EXPECT_EQ(p.OpenRead(missing.c_str()), kMsgErrnoBase + ENOENT);
    std::string entry;
    EXPECT_EQ(p.NextEntry(entry), 0);  // the stored error stops every reader
    EXPECT_EQ(p.error, kMsgErrnoBase + ENOENT);

    Profile folder;
    EXPECT_EQ(folder.OpenRead(dir.Path().c_str()), kMsgNotRegularFile);  // only a regular file opens
    EXPECT_EQ(folder.NextEntry(entry), 0);
    EXPECT_EQ(folder.error, kMsgNotRegularFile);
    // Reading the whole file tries again despite the stored error, and reports a folder with the
    // system's own code.
    EXPECT_EQ(folder.ReadWholeFile(dir.Path().c_str()), kMsgErrnoBase + EISDIR);
}

TEST(ProfileRead, WholeFileInMemory) {
    TempFolder dir;
    std::string path = dir.Write("tip.ob7", "; c\r\n\r\nKey = first word  \r\nlast line   ");
    Profile p;
    ASSERT_EQ(p.ReadWholeFile(path.c_str()), 0);
    std::string key, value;
    EXPECT_EQ(p.ReadKeyValueMem(key, value), 0);
    EXPECT_EQ(key, "KEY");
    // The value ends at its first blank, and the rest of that line is dropped, so the next read
    // starts on the following line.
    EXPECT_EQ(value, "first");
    std::string line;
    EXPECT_EQ(p.ReadLineMem(line), 0);
    EXPECT_EQ(line, "last line");
    // At the end of the buffer ReadLineMem reports an error, while ReadKeyValueMem returns 0 with
    // an empty key.
    EXPECT_EQ(p.ReadLineMem(line), kMsgLoadError);
    EXPECT_EQ(p.ReadKeyValueMem(key, value), 0);
    EXPECT_TRUE(key.empty());
    p.FreeBuffer();
}

TEST(ProfileWrite, ValueForms) {
    TempFolder dir;
    std::string path = dir / "w.dat";
    Profile p;
    ASSERT_EQ(p.OpenWrite(path.c_str()), 0);
    p.WriteString("Multi", "A\r\nB");
    p.WriteString("Empty", "");
    p.WriteString("Null", nullptr);
    p.WriteDouble("D", 0.1);
    p.WriteByte("B", 0x1FF);
    p.WriteVersion("V", 6 << 16 | 5);
    p.WriteNamedPattern("P0", 0);
    p.WriteNamedPattern("P2", 2);
    ASSERT_EQ(p.Close(), 0);
    // Empty and null texts leave a bare key without "=", 0x1FF keeps only its low byte, and
    // pattern 0 writes nothing. The literal is split after \xFE because B is a hex digit and would
    // join the escape.
    EXPECT_EQ(TempFolder::Read(path),
              "Multi=A\xFE" "B\nEmpty\nNull\nD=0.1\nB=255\nV=6.05\nP2=Dot\n");
}

TEST(ProfileParse, SingleValues) {
    // The major number sits above bit 16 and the fraction counts hundredths, so ".2" gives 20 and
    // ".05" gives 5.
    EXPECT_EQ(ParseVersion("7.2"), 7 << 16 | 20);
    EXPECT_EQ(ParseVersion("7.05"), 7 << 16 | 5);
    EXPECT_EQ(ParseVersion("7"), 7 << 16);
    EXPECT_EQ(ParseColor("none"), kNoColor);
    // Negative colours become 0, while larger ones wrap at 64: 70 gives 6.
    EXPECT_EQ(ParseColor("-3"), 0);
    EXPECT_EQ(ParseColor("70"), 6);
    EXPECT_EQ(ParseColor("63"), 63);
    EXPECT_EQ(ParseWidth1to20("0"), 1);
    EXPECT_EQ(ParseWidth1to20("25"), 20);
    // Only the low byte of the number counts: 256 becomes 0, which is then raised to the minimum
    // of 1.
    EXPECT_EQ(ParseWidth1to20("256"), 1);
    EXPECT_EQ(ScaleNameIndex("db/decade"), 2);
    EXPECT_EQ(ScaleNameIndex("other"), 0);
    EXPECT_EQ(AnalysisIndexFromName("transient"), 0);
    // An unknown analysis gives -1, since 0 is already the index of a valid one.
    EXPECT_EQ(AnalysisIndexFromName("Noise"), -1);
    EXPECT_EQ(ParsePatternName("dashdot"), 3);
    EXPECT_EQ(ParsePatternName("Solid"), 0);
    EXPECT_TRUE(IsTrue("TRUE") && IsYes("yes") && IsOn("ON") && !IsOn("Off"));

    WindowPlacement placement;
    ParseWindowPlacement("0,1, 0,0, 0,0, 5,5,5,90", placement);
    // The rectangle has 5 as both its left and right edge, so it is turned down and length stays
    // 0.
    EXPECT_EQ(placement.length, 0u);

    EXPECT_EQ(GetSubValue("Height=12, fstyle = 3 ,Name=Arial", "FSTYLE"), "3");
    EXPECT_EQ(GetSubValue("Height=12", "Name"), "");
}

TEST(ProfileParse, QuotedFields) {
    std::string text = "  \"a\xFE" "b\" , next";
    std::string out;
    ParseQuotedField(out, text);
    EXPECT_EQ(out, "a\r\nb");
    EXPECT_EQ(text, " next");
    text = " ,rest";
    ParseQuotedField(out, text);
    EXPECT_EQ(out, "");
    EXPECT_EQ(text, "rest");
    // With neither a quote nor a comma ahead, nothing is taken from the text, so a caller cannot
    // loop until it is empty.
    ParseQuotedField(out, text);
    EXPECT_EQ(out, "");
    EXPECT_EQ(text, "rest");
}

TEST(NumberFormat, Normalising) {
    // The changed flag reports input that was cut or dropped, not defaults filled in: "E" becomes
    // "3E" with 0, but "20G" is held to 16 digits with 1. The text keeps the letter's case, while
    // style holds it in upper case.
    struct Case {
        const char* in;
        const char* text;
        int digits;
        int style;
        int changed;
    } cases[] = {
        {"6e", "6e", 6, 'E', 0}, {"20G", "16G", 16, 'G', 1}, {"E", "3E", 3, 'E', 0},
        {"1234", "16", 16, 0, 1}, {"", "3", 3, 0, 0},         {"4x", "4", 4, 0, 1},
        {" 5E ", "5E", 5, 'E', 0}, {"5Ex", "5E", 5, 'E', 1},   {"123456789", "16", 16, 0, 1},
    };
    for (const Case& c : cases) {
        NumberFormatSpec spec;
        EXPECT_EQ(spec.Set(c.in), c.changed) << c.in;
        EXPECT_STREQ(spec.text, c.text) << c.in;
        EXPECT_EQ(spec.digits, c.digits) << c.in;
        EXPECT_EQ(spec.style, c.style) << c.in;
    }
    NumberFormatSpec spec;
    spec.Set("3");
    EXPECT_EQ(spec.StyleName(), "3 Digit Engineering");
    spec.Set("6E");
    EXPECT_EQ(spec.StyleName(), "6 Digit Scientific");
}
