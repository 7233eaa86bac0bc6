// Model output: the SPICE text with its wrapping and names, and the version-5 binary
// library byte by byte and as the main program's library reader loads it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "foundation/time_stamp.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_output.h"
#include "modelfit/model_settings.h"
#include "modelfit_test_files.h"
#include "netlist/model_library.h"

namespace ob7::modelfit {
namespace model_output {

using test::At;

// Checks the two forms in which fitted parts leave the program: the text from SpiceLibraryText and
// the binary library from LbrData and WriteModelLibrary. Both depend on global settings, so the
// fixture resets them before each test, turns the stamps off and sets the names that the text
// header prints. The Diode helper builds a part with just two values off their defaults, which
// keeps expected texts short. The last test closes the loop by loading a written library with
// ModelLibrary.
class ModelOutput : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings();
        Preferences = 7;  // no time stamps
        UserName = "Ada";
        CompanyName = "Works";
    }
    // The names are globals and would otherwise show up in headers written by tests outside this
    // fixture.
    void TearDown() override {
        UserName.clear();
        CompanyName.clear();
    }
};

ModelDataPart Diode(const std::string& name, const std::string& comment) {
    ModelDataPart part = NewPart(kDiode, 1);
    // Every parameter at the table's default, then the two that differ.
    const ModelKindRow& row = ModelKindTable(1);
    // NewPart fills in some values that differ from the table, and those would be printed;
    // starting from the defaults leaves only IS and N in the statement.
    for (int i = 0; i < row.ParamCount; ++i) part.Params[i] = EntryDefault(row.params[i]);
    part.Params[FindParam(1, "IS")] = 1e-15;
    part.Params[FindParam(1, "N")] = 1.2;
    part.Texts[0] = name;
    part.Texts[2] = comment;
    return part;
}

// The name ends at its first blank, so "D1N914 fast" becomes D1N914, and 1e-15 is printed as 1F.
TEST_F(ModelOutput, SpiceTextOfADiode) {
    PartList parts;
    parts.push_back(Diode("D1N914 fast", "Fast diode"));
    EXPECT_EQ(SpiceLibraryText(parts, "OUT.LIB"),
              "*****\n* OUT.LIB Ada Works\n*****\n*** Fast diode\n.MODEL D1N914 D (IS=1F N=1.2)\n");
}

TEST_F(ModelOutput, SpiceTextStampsDateAndTime) {
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    Preferences = kPrefDateStamp | kPrefTimeStamp;
    const std::string text = SpiceLibraryText({}, "X.LIB");
    // Built while SOURCE_DATE_EPOCH is still set, so that both stamps come from the same fixed
    // moment and not from a running clock.
    const std::string stamp = "Date " + GetDateString() + " Time " + GetTimeString();
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(text, "*****\n* X.LIB Ada Works\n* " + stamp + "\n*****\n");
}

TEST_F(ModelOutput, LongStatementsWrapAt80WithContinuations) {
    PartList parts;
    ModelDataPart& npn = parts.emplace_back(NewPart(kBjt, 1));
    npn.Texts[0] = "Q2N2222";
    const std::string text = SpiceLibraryText(parts, "Q.LIB");
    std::istringstream lines(text);
    std::string line;
    int statementLines = 0;
    std::string previous;
    while (std::getline(lines, line)) {
        // Searching with rfind from position 0 is a test for a prefix: the statement's first line
        // or a continuation.
        if (line.rfind(".MODEL Q2N2222 NPN (", 0) == 0 || line.rfind("+ ", 0) == 0) {
            ++statementLines;
            // A line is cut before the item that would take it past 80 columns.
            EXPECT_LE(line.size(), 80u) << line;
            if (!previous.empty()) {
                const std::string firstItem = line.substr(2, line.find(' ', 2) - 2);
                // The item must not have fitted on the line before. After 70 columns, an item of 9
                // gives 70 + 1 + 9 + 1 = 81 and passes; one of 8 gives 80 and fails, as the line
                // was cut too early.
                EXPECT_GT(previous.size() + 1 + firstItem.size() + 1, 80u) << previous;
            }
            previous = line;
        }
    }
    EXPECT_GE(statementLines, 2);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(text.size() - 2), ")\n");
    // New-part values that differ from the table: BF 200, VAF 100, ...
    EXPECT_NE(text.find("BF=200 "), std::string::npos);
    EXPECT_NE(text.find("VAF=100 "), std::string::npos);
    EXPECT_EQ(text.find("XTI="), std::string::npos);  // 3, the default
}

TEST_F(ModelOutput, UnnamedPartsAndEmptyStatements) {
    PartList parts;
    for (int i = 0; i < 3; ++i) {
        ModelDataPart& core = parts.emplace_back(NewPart(kCore, 1));
        const ModelKindRow& row = ModelKindTable(8);
        for (int k = 0; k < row.ParamCount; ++k) core.Params[k] = EntryDefault(row.params[k]);
        core.Params[12] = ParamNotGiven;  // not given: never written
    }
    // A name of only a blank counts as no name, so this part is called part2 after its position,
    // counted from 0.
    parts.back().Texts[0] = " ";
    const std::string text = SpiceLibraryText(parts, "C.LIB");
    EXPECT_NE(text.find("*** \n.MODEL part0 CORE ( )\n*** \n.MODEL part1 CORE ( )\n*** \n.MODEL part2 CORE ( )\n"),
              std::string::npos) << text;
}

TEST_F(ModelOutput, LibraryLayoutByteByByte) {
    PartList parts;
    // The name has 30 characters and the comment 50, both longer than their fields, to show where
    // each is cut.
    ModelDataPart& diode = parts.emplace_back(Diode("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", std::string(50, 'c')));
    diode.Params[FindParam(1, "RS")] = 1e-40;
    diode.Params[FindParam(1, "BV")] = -1e40;
    ModelDataPart& pjf = parts.emplace_back(NewPart(kJfet, 2));
    pjf.Texts[0] = "J 1";
    const std::vector<unsigned char> bytes = LbrData(parts);
    // A 6-byte header, then for each entry 70 fixed bytes and 4 per value, with 31 values for the
    // diode and 20 for the JFET: 350 bytes.
    ASSERT_EQ(bytes.size(), 6u + 70 + 4 * 31 + 70 + 4 * 20);
    EXPECT_EQ(At<int16_t>(bytes, 0), 5);
    EXPECT_EQ(At<int16_t>(bytes, 2), 2);
    EXPECT_EQ(At<int16_t>(bytes, 4), 0);
    EXPECT_EQ(At<int16_t>(bytes, 6), 4 * 31);
    // The name field runs from offset 2 to 26 of the entry, which leaves 23 characters and a zero
    // byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[8])), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(At<int16_t>(bytes, 6 + 26), 1);
    // The comment field runs from 28 to 70, which leaves 41 characters and a zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[6 + 28])), std::string(41, 'c'));
    const std::size_t values = 6 + 70;
    EXPECT_EQ(At<float>(bytes, values + 4 * FindParam(1, "IS")), 1e-15f);
    // Values are stored as floats, so 1e-40 is raised to the smallest normal float and -1e40 below
    // is held at the largest negative one.
    EXPECT_EQ(At<float>(bytes, values + 4 * FindParam(1, "RS")), 1.1754944e-38f);
    EXPECT_EQ(At<float>(bytes, values + 4 * FindParam(1, "BV")), -3.4028235e38f);
    EXPECT_EQ(At<uint32_t>(bytes, values + 4 * 30), 0x5D88D14Bu);  // T_REL_LOCAL not given
    const std::size_t second = values + 4 * 31;
    EXPECT_EQ(At<int16_t>(bytes, second), 4 * 20);
    // Unlike the SPICE text, the library keeps a name with its blank.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[second + 2])), "J 1");
    EXPECT_EQ(At<int16_t>(bytes, second + 26), 17);
    EXPECT_EQ(At<float>(bytes, second + 70), -2.0f);  // VTO
}

TEST_F(ModelOutput, TheEntryCountNeverOverflowsItsField) {
    // One part more than the count field may state: the surplus part must be missing from the body
    // too, or count and size would disagree.
    PartList parts(kLbrMaxEntries + 1, NewPart(kDiode, 1));
    const std::vector<unsigned char> bytes = LbrData(parts);
    EXPECT_EQ(At<int16_t>(bytes, 2), kLbrMaxEntries);
    EXPECT_EQ(bytes.size(), 6u + kLbrMaxEntries * (70u + 4 * 31));
}

TEST_F(ModelOutput, TheMainProgramsLibraryReaderLoadsTheLibrary) {
    PartList parts;
    parts.push_back(Diode("DFIT", "fitted diode"));
    ModelDataPart& npn = parts.emplace_back(NewPart(kBjt, 1));
    npn.Texts[0] = "QFIT";
    npn.Params[FindParam(2, "BF")] = 321.5;
    npn.Params[FindParam(2, "TF")] = 4.5e-10;
    ModelDataPart& nmos = parts.emplace_back(NewPart(kMosfet, 1));
    nmos.Texts[0] = "MFIT";
    nmos.Params[FindParam(3, "KP")] = 3.3e-5;
    ModelDataPart& core = parts.emplace_back(NewPart(kCore, 1));
    core.Texts[0] = "KFIT";
    core.Params[FindParam(8, "MS")] = 3.9e5;
    // The path has no extension; WriteModelLibrary adds the .LBR that Load is given below.
    const std::string path = test::FreshFolder() + "/fitted";
    ASSERT_EQ(WriteModelLibrary(parts, path), 0);
    ModelLibrary library;
    ASSERT_EQ(library.Load((path + ".LBR").c_str(), false), 0);
    ASSERT_EQ(library.Count(), 4);
    struct { const char* name; int type; const char* param; double value; } cases[] = {
        {"DFIT", kModelDiode, "IS", 1e-15}, {"DFIT", kModelDiode, "N", 1.2},
        {"QFIT", kModelNpn, "BF", 321.5}, {"QFIT", kModelNpn, "TF", 4.5e-10},
        {"MFIT", kModelNmos, "KP", 3.3e-5}, {"KFIT", kModelCore, "MS", 3.9e5}};
    for (const auto& c : cases) {
        // The index counts only models of the given type, which is why FindNth needs the type
        // again.
        const int index = FindModelInLibrary(library, c.name, c.type);
        ASSERT_GE(index, 0) << c.name;
        const LibraryModel* model = library.FindNth(c.type, index);
        // The position comes from the reader's own table, so a match shows that both programs
        // agree on the order of the values.
        const int param = FindModelParam(c.type, c.param);
        ASSERT_GE(param, 0) << c.param;
        // The tolerance is relative, because values passed through float and range from 1e-15 to
        // 3.9e5.
        EXPECT_NEAR(model->values[param], c.value, std::fabs(c.value) * 1e-6) << c.name << " " << c.param;
    }
    EXPECT_STREQ(library.FindNth(kModelDiode, 0)->memo, "fitted diode");
}

}  // namespace model_output
}  // namespace ob7::modelfit
