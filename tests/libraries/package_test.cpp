/*
 * Tests the text format of package lists, which map the pins of a board package to those of a
 * component. The fixture puts one indexed component into the library table, and the tests then
 * parse hand-written text, write lists and read them back, and compare both the file text and the
 * resulting pins. Later tests cover unresolved components, files that can't be read or written,
 * and the optional pins of a subcircuit statement.
 */
#include "library_test_support.h"

#include "foundation/message_codes.h"
#include "libraries/component_types.h"

using namespace ob7;
using namespace ob7::test;

namespace {

class PackageTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ComponentLibrary& lib = ComponentLibraryTable()[AddComponentLibrary(Path("Demo.cmp"))];
        ComponentDef* gate = lib.Add();
        gate->name = "Nand2";
        gate->type = CT_NAND;
        gate->data1 = 2;
        // A two-input gate has three pins: two inputs and the output.
        SetPinCount(*gate, 3);
        // The index is built once the component is complete, because the tests look up "Nand2" by
        // name.
        BuildComponentIndex(lib, -1, true);
    }
    std::vector<Package> Parse(const std::string& text)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the parser opens it.
        std::ofstream(Path("p.pkg")) << text;
        std::vector<Package> list;
        EXPECT_EQ(ParsePackageList(list, Path("p.pkg")), 0);
        return list;
    }
    std::string FileText(const std::string& name)
    {
        std::ifstream in(Path(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace

TEST_F(PackageTest, ReadingRules)
{
    // Order matters in this text. The first P0 comes before any M line and creates no package,
    // P0=0 after the count is the value that stands, P9 lies beyond four pins and doesn't extend
    // the map, and the =stop line ends the reading before NeverRead.
    std::vector<Package> list = Parse(
        "[Data]\nP0=1\nM=DIP14\nP0=5\nPinCnt=3\nP0=0\nP1=1,X1\nP2=nc#\nPinCnt=4\nP9=1\n"
        "comp=nand2\nC=yes\nP3=2,B\n"
        "M=Second\nC=1\nComp=Nobody\n"
        "M=Third\nComp=Component\n"
        "  ; a comment\n\n=stop\nM=NeverRead\n");
    ASSERT_EQ(list.size(), 3u);
    Package& p = list[0];
    ASSERT_EQ(p.PinCount(), 4);  // the second count keeps the first entries
    EXPECT_EQ(p.pins[0].componentPin, 0);
    EXPECT_EQ(p.pins[0].boardName, "1");
    EXPECT_EQ(p.pins[1].boardName, "X1");
    EXPECT_EQ(p.pins[2].componentPin, -1);
    EXPECT_EQ(p.pins[2].boardName, "3");
    // The field after the comma depends on whether C=yes has been read yet: X1 on P1 came before
    // it and is a board name, while B on P3 came after it and is a gate. A pin without a board
    // name gets its number counted from one, here "4".
    EXPECT_EQ(p.pins[3].gate, 'B');
    EXPECT_EQ(p.pins[3].boardName, "4");
    EXPECT_EQ(p.complex, 1);
    ASSERT_NE(p.component, nullptr);
    EXPECT_EQ(p.DisplayName(), "Nand2 DIP14");
    // "C=1" does not count as yes.
    EXPECT_EQ(list[1].complex, 0);
    EXPECT_EQ(list[1].component, nullptr);
    // A name that finds no component is kept as text, so it can still be shown and written back.
    EXPECT_EQ(list[1].ComponentName(), "Nobody");
    // A value ends at its first blank, so the placeholder's name cannot be named here.
    EXPECT_EQ(list[2].missingComponentName, "Component");
    EXPECT_EQ(FindPackageByDisplayName(list, "nobody second"), &list[1]);
    EXPECT_EQ(FindPackageByDisplayName(list, "nobody"), nullptr);
}

TEST_F(PackageTest, WritingAndReadingBack)
{
    // The third package stays empty to show which keys are written without a value.
    std::vector<Package> list(3);
    list[0].name = "DIP 14";
    list[0].accelName = "DIP14A";
    list[0].padsName = "DIP14P";
    list[0].complex = 1;
    list[0].AddOtherName("VCC");
    list[0].component = FindComponentIndexed("Nand2");
    list[0].SetPinCount(3);
    list[0].pins[0] = {"01", 1, 0};   // read without a gate field
    list[0].pins[1] = {"GND", -1, '*'};
    list[0].pins[2] = {"3", 3, 'A'};
    list[1].missingComponentName = "Gone";
    list[1].SetPinCount(1);
    list[1].pins[0] = {"1", 0, 0};
    ASSERT_EQ(WritePackageList(list, Path("out.pkg")), 0);
    std::string text = FileText("out.pkg");
    // Comparing rfind from position 0 with 0 means that the text begins with this header.
    EXPECT_EQ(text.rfind("[Main]\nFileType=PKG\nVersion=1.00\nProgram=Ombrelic\n\n[Data]\n", 0), 0u);
    // A board name that only repeats the pin's number is left out, so "01" on the first pin and
    // "3" on the third are not written, while GND is. That is why "01" comes back as "1" below.
    EXPECT_NE(text.find("M=DIP 14\nAccel=DIP14A\nPADS=DIP14P\nC=Yes\nO=VCC\nPinCnt=3\nComp=Nand2\n"
                        "P0=1,\nP1=NC#,*,GND\nP2=3,A\n\n"), std::string::npos);
    // An empty name leaves the bare key M without an equals sign. A package that isn't complex
    // writes its pin without a comma.
    EXPECT_NE(text.find("\nM\nPinCnt=1\nComp=Gone\nP0=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nM\nPinCnt=0\nComp\n"), std::string::npos);

    std::vector<Package> back;
    ASSERT_EQ(ParsePackageList(back, Path("out.pkg")), 0);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].name, "DIP");  // a blank ends a value
    EXPECT_EQ(back[0].pins[0].boardName, "1");
    EXPECT_EQ(back[0].pins[0].gate, 0);
    EXPECT_EQ(back[0].pins[1], list[0].pins[1]);
    EXPECT_EQ(back[0].pins[2], list[0].pins[2]);
    EXPECT_EQ(back[0].otherNames, list[0].otherNames);
    EXPECT_EQ(back[1].missingComponentName, "Gone");
}

TEST_F(PackageTest, ComplexPinWithoutGateKeepsItsBoardName)
{
    std::vector<Package> list(1);
    list[0].complex = 1;
    list[0].SetPinCount(1);
    list[0].pins[0] = {"VDD", 2, 0};
    ASSERT_EQ(WritePackageList(list, Path("gate.pkg")), 0);
    // The empty gate field holds its place; without it, VDD would be read back as the gate.
    EXPECT_NE(FileText("gate.pkg").find("P0=2,,VDD\n"), std::string::npos);
    std::vector<Package> back;
    ASSERT_EQ(ParsePackageList(back, Path("gate.pkg")), 0);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].pins[0], list[0].pins[0]);
}

TEST_F(PackageTest, MissingComponentsAndFiles)
{
    std::vector<Package> list(12);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].missingComponentName = "C" + std::to_string(i);
    std::string text = PackageConsistencyText(list);
    // Ten of the twelve warnings are listed, with 9 line breaks between them; one more leads to
    // the <more.....> line and two to the total.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 1 + 2);
    EXPECT_NE(text.find("Warning a Package C0 No name uses Component C0 which does not exist."), std::string::npos);
    EXPECT_NE(text.find("\n<more.....>\n\nTotal warnings 12"), std::string::npos);
    EXPECT_EQ(PackageConsistencyText({}), "");
    std::vector<Package> one(1);
    EXPECT_EQ(PackageConsistencyText(one).find("Total"), std::string::npos);

    std::vector<Package> none;
    // The result says that the message has already gone out, and exactly one report is recorded.
    EXPECT_EQ(ParsePackageList(none, Path("missing.pkg")), kMsgReported);
    ASSERT_EQ(reports.ids.size(), 1u);
    EXPECT_NE(reports.texts[0].find("missing.pkg"), std::string::npos);

    // The default file is the user's copy.
    PackageList() = std::vector<Package>(1);
    ASSERT_EQ(SavePackageList(), 0);
    // The list is emptied first, so the package counted below can only come from the saved file.
    ClearPackageList();
    ASSERT_EQ(ParsePackageList(PackageList()), 0);
    EXPECT_EQ(PackageList().size(), 1u);
    EXPECT_EQ(DefaultPackagePath(), UserPath("Demo.pkg"));

    // A failed save is reported, not passed for success.
    std::filesystem::remove(UserPath("Demo.pkg"));
    // A folder under the file's name makes the write fail whatever the user's permissions are.
    std::filesystem::create_directory(UserPath("Demo.pkg"));
    size_t before = reports.ids.size();
    EXPECT_NE(SavePackageList(), 0);
    EXPECT_EQ(reports.ids.size(), before + 1);

    // A count no package can have leaves the map empty.
    std::vector<Package> odd = Parse("M=X\nPinCnt=99999999\nP5=1\nM=Y\nPinCnt=-3\n");
    // Both packages are kept although their counts are refused, and P5 has no pin to go to.
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0].PinCount(), 0);
    EXPECT_EQ(odd[1].PinCount(), 0);
}

// The optional pins a subcircuit statement offers to a package's pins.
TEST(OptionalPinNames, PairsAfterOptionalUpToParamsOrText)
{
    const std::string longName(50, 'N');
    // The list stops at the first entry that doesn't fit, and the names before it are kept: the
    // 50-letter name ends the third case after P, so Q is lost as well. P without a value in the
    // fourth case leaves nothing at all.
    const struct {
        std::string line;
        std::vector<std::string> names;
    } cases[] = {
        {".SUBCKT U1 A B OPTIONAL: DGND=0 DPWR=$G_DPWR PARAMS: X=1", {"DGND", "DPWR"}},
        {".subckt u1 a b optional: vcc=5 text: t=abc", {"vcc"}},
        {".SUBCKT U1 A B OPTIONAL: P=1 " + longName + "=2 Q=3", {"P"}},
        {".SUBCKT U1 A B OPTIONAL: P Q=1", {}},
        {".SUBCKT U1 A B PARAMS: OPTIONAL=1", {}},
        {".MODEL U1 D OPTIONAL: P=1", {}},
        {".SUBCKT U1 A B OPTIONAL:   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionalPinNames(c.line), c.names) << c.line;
}
