// Analysis statements built from the set-up, the rewrite of a text page, and the
// text-page line operations.

#include <cmath>

#include "circuit/analysis_setup.h"
#include "netlist/analysis_statements.h"
#include "netlist/text_page_ops.h"
#include "text_circuit_fixture.h"

using namespace ob7;

namespace {

// Drives the statement writer from both ends. Some tests set fields of circuit->analysis by hand,
// or through SetNetlistAnalysis, and compare what the Build functions return. Others let Read fill
// the set-up from a deck, call WriteAnalysisStatements and look at the page text, or read that
// text again. Read has to come first in these tests, since circuit and page are used straight
// after it. The TextPageOps tests need no circuit: they work on page objects of their own.
class StatementWriterTest : public TextCircuitTest {};

TEST_F(StatementWriterTest, BuildersFromLimits) {
    ASSERT_EQ(Read("T\n"), 0);
    auto& a = circuit->analysis;
    a.transient.timeRange = "10";
    // A point count of 0 falls back to 50 steps, so a range of 10 gives a print step of 10/50 =
    // 0.2. With no operating point flag the statement ends in UIC.
    a.transient.numberOfPoints = "0";
    a.flags[kTransient] = 0;
    EXPECT_EQ(BuildTranStatement(*circuit), ".TRAN 0.2 10 0 UIC");
    // The range is written end first, then start. Here both are 10m, so the step is 0, and the
    // operating point flag drops UIC but leaves the blank before it.
    a.transient.timeRange = "10m,10m";
    a.flags[kTransient] = kFlagOperatingPoint;
    EXPECT_EQ(BuildTranStatement(*circuit), ".TRAN 0 0.01 0.01 ");

    // The high frequency comes first in the set-up and last in the statement. 32 points over the
    // three decades from 10 to 10K come out as 11 per decade.
    a.ac.frequencyRange = "10K,10";
    a.ac.numberOfPoints = "32";
    a.flags[kAc] = kStepLog;
    EXPECT_EQ(BuildAcStatement(*circuit), ".AC DEC 11 10 10000");
    // A low end of 0 has no logarithm, so no decade count can come from it; the builder still
    // gives 11 points and writes the 0 as it stands.
    a.ac.frequencyRange = "10K,0";
    EXPECT_EQ(BuildAcStatement(*circuit), ".AC DEC 11 0 10000");
    a.ac.frequencyRange = "10K,10";
    a.ac.numberOfPoints = "0";
    a.flags[kAc] = kStepLinear;
    EXPECT_EQ(BuildAcStatement(*circuit), ".AC LIN 50 10 10000");
    a.ac.numberOfPoints = "1E20";  // a count beyond an int is clamped, not undefined
    EXPECT_EQ(BuildAcStatement(*circuit), ".AC LIN 2147483647 10 10000");

    // Without the list flag the text is high, low, step. The values run upward from the lower end
    // whatever the order of the ends or the sign of the step, and the high end closes the row even
    // off the grid: step 30 gives 0 30 60 90 100. No step gives the two ends, a step of 0 only the
    // low one, and unreadable text the default 27. With the flag the values stay in typed order.
    const struct {
        bool list;
        const char* text;
        const char* statement;
    } temps[] = {{false, "100,0,25", ".TEMP 0 25 50 75 100"}, {false, "0,100,-25", ".TEMP 0 25 50 75 100"},
                 {false, "100,0,30", ".TEMP 0 30 60 90 100"},  {true, "100,0,25", ".TEMP 100 0 25"},
                 {false, "junk", ".TEMP 27"},                  {false, "50", ".TEMP 50"},
                 {false, "50,0", ".TEMP 0 50"},                {false, "100,0,0", ".TEMP 0"}};
    for (const auto& t : temps) EXPECT_EQ(BuildTempStatement(t.list, t.text), t.statement) << t.text;

    a.dc.name1 = "V1";
    a.dc.range1 = "5,0,0.1";
    a.dc.method1 = kStepLinear;
    // Method 0 for the second source leaves it out of the statement.
    a.dc.method2 = 0;
    EXPECT_EQ(BuildDcStatement(*circuit), ".DC LIN V1 0 5 0.1");
    a.dc.range1 = "1,2,5";
    a.dc.method1 = kStepList;
    a.dc.name2 = "V2";
    // A list is written as typed, but a linear range is turned to low, high, step. A step of 0
    // becomes a fiftieth of the span: (5 - 1) / 50 = 0.08.
    a.dc.range2 = "5,1,0";
    a.dc.method2 = kStepLinear;
    EXPECT_EQ(BuildDcStatement(*circuit), ".DC V1 LIST 1 2 5 LIN V2 1 5 0.08");

    // A bare name is put in brackets as a node name, while a pair such as 5,3 goes into V()
    // unchanged. The input source is written in upper case, and the statement carries its own line
    // end, unlike the ones above.
    a.ac.noiseOutput = "C";
    a.ac.noiseInput = "vin";
    EXPECT_EQ(BuildNoiseStatement(*circuit), ".NOISE V([C]) VIN 10\n");
    a.ac.noiseOutput = "5,3";
    EXPECT_EQ(BuildNoiseStatement(*circuit), ".NOISE V(5,3) VIN 10\n");
}

TEST_F(StatementWriterTest, LongOutputStatementsContinue) {
    std::string text = "T\n.PLOT TRAN";
    for (int i = 0; i < 20; ++i) text += " V(NODE" + std::to_string(i) + ")";
    ASSERT_EQ(Read(text + "\n", kTransient), 0);
    int continuations = 0;
    // The 20 curves are far too long for a single line of width 80, so the statement has to break
    // at least once.
    const std::string s = BuildOutputStatement(*circuit, kTransient, true, true, false, &continuations, '1', 80);
    EXPECT_GT(continuations, 0);
    size_t start = 0;
    // The piece after the last line break is measured too, before the loop ends. Lengths run up to
    // the '\n', so a '\r' in front of it counts, and the bound is 82 for a width of 80.
    for (size_t nl = s.find('\n'); ; nl = s.find('\n', start)) {
        const size_t end = nl == std::string::npos ? s.size() : nl;
        EXPECT_LE(end - start, 82u);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

// Reads a text, rewrites its statements for the analysis and reads the result again:
// the analysis set-up is the same, and every line outside the statements is unchanged.
void ExpectSameSetUp(const NetlistAnalysisSetup& a, const NetlistAnalysisSetup& b, int kind) {
    auto num = [](const std::string& s) { return ParseNumber(s.c_str(), nullptr); };
    // Takes the first or second field of a range. A missing second field counts as 0, so "10" and
    // "10,0" compare equal.
    auto pair = [&](const std::string& s, int k) {
        const size_t comma = s.find(',');
        return num(k == 0 ? s.substr(0, comma) : comma == std::string::npos ? "0" : s.substr(comma + 1));
    };
    // The tolerance is relative, because written numbers may differ in form from typed ones (1N
    // against 1e-09). The <= lets two zeros match, while a zero never matches a nonzero value.
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y)); };
    if (kind == kTransient) {
        EXPECT_TRUE(near(pair(a.transient.timeRange, 0), pair(b.transient.timeRange, 0)));
        EXPECT_TRUE(near(num(a.transient.numberOfPoints), num(b.transient.numberOfPoints)));
        EXPECT_TRUE(near(num(a.transient.maxTimeStep), num(b.transient.maxTimeStep)));
    } else if (kind == kAc) {
        EXPECT_TRUE(near(pair(a.ac.frequencyRange, 0), pair(b.ac.frequencyRange, 0)));
        EXPECT_TRUE(near(pair(a.ac.frequencyRange, 1), pair(b.ac.frequencyRange, 1)));
        EXPECT_TRUE(near(num(a.ac.numberOfPoints), num(b.ac.numberOfPoints)));
        EXPECT_EQ(a.ac.noiseOutput, b.ac.noiseOutput);
        EXPECT_EQ(a.ac.noiseInput, b.ac.noiseInput);
    } else {
        EXPECT_EQ(a.dc.name1, b.dc.name1);
        EXPECT_EQ(a.dc.method1, b.dc.method1);
        EXPECT_EQ(a.dc.name2, b.dc.name2);
        EXPECT_EQ(a.dc.method2, b.dc.method2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(near(pair(a.dc.range1, k), pair(b.dc.range1, k))) << a.dc.range1 << " / " << b.dc.range1;
            EXPECT_TRUE(near(pair(a.dc.range2, k), pair(b.dc.range2, k)));
        }
    }
    // Only the step method and the operating point bits are compared; a difference in other flag
    // bits does not fail the check.
    EXPECT_EQ(a.flags[kind] & (kStepMask | kFlagOperatingPoint), b.flags[kind] & (kStepMask | kFlagOperatingPoint));
    // Indexed by kind, so the order transient, AC, DC must agree with the values of kTransient,
    // kAc and kDc.
    const std::string* ta[] = {&a.transient.temperature, &a.ac.temperature, &a.dc.temperature};
    const std::string* tb[] = {&b.transient.temperature, &b.ac.temperature, &b.dc.temperature};
    // No .TEMP reads as the default 27 once written.
    EXPECT_EQ(ta[kind]->empty() ? std::string("27") : *ta[kind], *tb[kind]);
    // A different row count ends the helper here, before the loop could index past the shorter
    // list. It does not end the calling test.
    ASSERT_EQ(a.rows[kind].size(), b.rows[kind].size());
    for (size_t i = 0; i < a.rows[kind].size(); ++i) {
        EXPECT_EQ(a.rows[kind][i].y, b.rows[kind][i].y);
        EXPECT_EQ(a.rows[kind][i].group, b.rows[kind][i].group);
        EXPECT_EQ(a.rows[kind][i].options, b.rows[kind][i].options);
        EXPECT_EQ(a.rows[kind][i].yRange, b.rows[kind][i].yRange);
    }
}

TEST_F(StatementWriterTest, SetUpOfTheAnalysisWindowFeedsTheBuilders) {
    ASSERT_EQ(Read("T\nV1 1 0 1\n.END\n"), 0);
    // The window's limits are positional and their meaning depends on the analysis: the range is
    // limits[0] for transient and AC but limits[2] for DC, where limits[3] names the source.
    AnalysisSetup tran;
    tran.limits[0] = "10";
    tran.limits[2] = "0";
    tran.limits[3] = "27";
    CurveRowRecord row;
    row.xExpression = "T";
    row.yExpression = "V(1)";
    row.xRange = "10,0";
    row.yRange = "5,-1";
    row.plotGroup = '1';
    tran.rows = {row};
    SetNetlistAnalysis(circuit->analysis, kTransient, tran);
    EXPECT_EQ(BuildTranStatement(*circuit), ".TRAN 0.2 10 0 UIC");
    ASSERT_EQ(circuit->analysis.rows[kTransient].size(), 1u);
    EXPECT_EQ(circuit->analysis.rows[kTransient][0].group, '1');
    EXPECT_EQ(circuit->analysis.rows[kTransient][0].yRange, "5,-1");

    AnalysisSetup ac;
    ac.limits[0] = "10K,10";
    ac.limits[1] = "32";
    SetNetlistAnalysis(circuit->analysis, kAc, ac);
    EXPECT_EQ(BuildAcStatement(*circuit), ".AC DEC 11 10 10000");

    AnalysisSetup dc;
    dc.limits[2] = "5,0,0.1";
    dc.limits[3] = "V1";
    dc.sweep[0] = kDcSweepLinear;
    // Each call fills the part of the one analysis set-up that belongs to its kind, which is why
    // three calls in a row can share the circuit.
    SetNetlistAnalysis(circuit->analysis, kDc, dc);
    EXPECT_EQ(BuildDcStatement(*circuit), ".DC LIN V1 0 5 0.1");
    // The transient set-up is left as it was.
    EXPECT_EQ(circuit->analysis.transient.timeRange, "10");
}

TEST_F(StatementWriterTest, RewrittenStatementsReadBackToTheSameSetUp) {
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"T\nR1 1 0 1K\n.TRAN 10N 20U 0 5N\n.PRINT TRAN V(1) I(R1)\n.END\n", kTransient},
        {"T\nR1 1 0 1K\n.TRAN 1N 1U UIC\n.PLOT TRAN V(1) 0 5\n.PRINT TRAN V(2)\nR2 2 0 1\n.END\n", kTransient},
        {"T\nR1 1 0 1K\n.AC DEC 20 1K 1G\n.PRINT AC VDB(1) VP(1)\n.END\n", kAc},
        {"T\nR1 1 0 1K\n.AC LIN 100 1 1K\n.END\n", kAc},
        {"T\nV1 1 0 1\nR1 1 0 1K\n.NOISE V(1) V1 10\n.AC DEC 10 10 10MEG\n.PRINT NOISE ONOISE INOISE\n.END\n", kAc},
        {"T\nV1 1 0 1\nV2 2 0 1\n.DC V1 0 5 0.1 V2 1 3 1\n.PRINT DC I(V1)\n.END\n", kDc},
        {"T\nV1 1 0 1\n.DC V1 LIST 1 2 5\n.TEMP 0 27 85\n.PRINT DC V(1)\n.END\n", kDc},
        {"T\nR1 1 0 1\n.TRAN 1N 1U\n.TEMP 50\n.PLOT TRAN V(1) (V(1)*2) -1 1\n.END\n", kTransient},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read(c.text, c.kind), 0) << c.text << FirstReport();
        // Copied by value, since the second Read fills circuit->analysis again and a reference
        // would compare the set-up with itself.
        const NetlistAnalysisSetup first = circuit->analysis;
        ASSERT_EQ(WriteAnalysisStatements(*circuit, c.kind), 0);
        // Also a copy: it is the input of the next Read and the yardstick for the second rewrite.
        const std::string written = page->Text();
        SCOPED_TRACE(written);
        ASSERT_EQ(Read(written, c.kind), 0) << FirstReport();
        ExpectSameSetUp(first, circuit->analysis, c.kind);
        // A second rewrite of the rewritten page changes nothing.
        ASSERT_EQ(WriteAnalysisStatements(*circuit, c.kind), 0);
        EXPECT_EQ(page->Text(), written);
    }
}

TEST_F(StatementWriterTest, RewriteKeepsEveryOtherLineByteForByte) {
    const std::string text =
        "Title line\r\n"
        "* a comment\r\n"
        "R1 1 0 1k ; load\r\n"
        ".tran 1n 1u\r\n"
        ".print tran v(1)\r\n"
        "* inside the print\r\n"
        "+ v(2)\r\n"
        ".ac dec 10 1 1k\r\n"
        "C1 1 0 1p\r\n"
        ".end\r\n"
        "after the end\r\n";
    ASSERT_EQ(Read(text, kTransient), 0) << FirstReport();
    ASSERT_EQ(WriteAnalysisStatements(*circuit, kTransient), 0);
    // The single .print comes back as a .PLOT and a .PRINT, with its continuation line folded in.
    // The comment that stood between them stays, now after the statement. The .ac line is left
    // alone because only the transient analysis is rewritten, and .TEMP, which the page did not
    // have, goes in before .end.
    const std::string expected =
        "Title line\r\n"
        "* a comment\r\n"
        "R1 1 0 1k ; load\r\n"
        ".TRAN 1e-09 1e-06 0 \r\n"
        ".PLOT TRAN V(1) V(2)\r\n"
        ".PRINT TRAN V(1) V(2)\r\n"
        "* inside the print\r\n"
        ".ac dec 10 1 1k\r\n"
        "C1 1 0 1p\r\n"
        ".TEMP 27\r\n"
        ".end\r\n"
        "after the end\r\n";
    EXPECT_EQ(page->Text(), expected);
}

// With the set-up the page was read with, parts that build the same keep the user's text;
// a changed part is rewritten.
TEST_F(StatementWriterTest, UnchangedPartsKeepTheTypedText) {
    const std::string text = "T\r\nR1 1 0 1k\r\n.tran 10u 10m\r\n.print tran v(1)\r\n.end\r\n";
    ASSERT_EQ(Read(text, kTransient), 0) << FirstReport();
    // The baseline for the comparison. Without it the .tran line would be put into the writer's
    // own number format, as in the tests above, even with nothing changed.
    const NetlistAnalysisSetup asRead = circuit->analysis;
    ASSERT_EQ(WriteAnalysisStatements(*circuit, kTransient, 80, &asRead), 0);
    EXPECT_EQ(page->Text(), text);
    // A new curve rewrites the output lines only.
    circuit->analysis.rows[kTransient].push_back(circuit->analysis.rows[kTransient].front());
    circuit->analysis.rows[kTransient].back().y = "V(2)";
    ASSERT_EQ(WriteAnalysisStatements(*circuit, kTransient, 80, &asRead), 0);
    // The time range still equals the baseline, so the typed analysis line survives while the
    // output lines are replaced.
    EXPECT_NE(page->Text().find(".tran 10u 10m\r\n"), std::string::npos) << page->Text();
    EXPECT_EQ(page->Text().find(".print tran v(1)"), std::string::npos) << page->Text();
    EXPECT_NE(page->Text().find("V(2)"), std::string::npos) << page->Text();
    // A changed time range rewrites the analysis line.
    circuit->analysis.transient.timeRange = "20m";
    // The baseline is still the set-up of the first read, not that of the previous rewrite.
    ASSERT_EQ(WriteAnalysisStatements(*circuit, kTransient, 80, &asRead), 0);
    EXPECT_EQ(page->Text().find(".tran 10u 10m"), std::string::npos) << page->Text();
    EXPECT_NE(page->Text().find(".TRAN "), std::string::npos) << page->Text();
}

TEST_F(StatementWriterTest, PageWithoutEndGetsStatementsBeforeItsLastLine) {
    ASSERT_EQ(Read("T\nR1 1 0 1\n.TRAN 1N 1U\nR2 1 0 2", kTransient), 0);
    ASSERT_EQ(WriteAnalysisStatements(*circuit, kTransient), 0);
    // The existing .TRAN is replaced where it stood. The new .TEMP goes before the last line,
    // which keeps its missing line break; written lines end in CR LF even on a page that uses LF.
    EXPECT_EQ(page->Text(), "T\nR1 1 0 1\n.TRAN 1e-09 1e-06 0 \r\n.TEMP 27\r\nR2 1 0 2");
}

// A borrowed page reads its owner's text in place; a rewrite goes to a copy, never to the owner.
TEST(TextPageOps, BorrowedPageRewritesACopy) {
    const std::string deck = "T\nR1 1 0 1\n.end\n";
    BorrowedTextPage page("p", deck);
    // Compares addresses, not contents: until the first change the page hands out the owner's
    // string itself, so deck must outlive that use.
    EXPECT_EQ(&page.Text(), &deck);
    DeleteTextPageLine(page, 1);
    EXPECT_EQ(page.Text(), "T\n.end\n");
    EXPECT_EQ(deck, "T\nR1 1 0 1\n.end\n");
    AppendToTextPage(page, 1, "C1 1 0 1", kAppendAsLine);
    EXPECT_EQ(page.Text(), "T\nC1 1 0 1\r\n.end\n");
}

TEST(TextPageOps, LineOperations) {
    StringTextPage page("p", "A\r\nB\nC");
    // Text after the last line break counts as a line, and a line is returned without its break,
    // be it LF or CR LF.
    EXPECT_EQ(GetTextPageLineCount(page), 3);
    EXPECT_EQ(GetTextPageLine(page, 0), "A");
    EXPECT_EQ(GetTextPageLine(page, 2), "C");
    DeleteTextPageLine(page, 1);
    EXPECT_EQ(page.Text(), "A\r\nC");
    AppendToTextPage(page, 1, "X\nY", kAppendAsLine);
    EXPECT_EQ(page.Text(), "A\r\nX\r\nY\r\nC");
    // Past the last line: at the end, without a line break before the text.
    AppendToTextPage(page, 10, "Z", 0);
    EXPECT_EQ(page.Text(), "A\r\nX\r\nY\r\nCZ");
    // A break that is already CR LF is not doubled.
    EXPECT_EQ(ToCrLf("a\nb\r\nc"), "a\r\nb\r\nc");

    StringTextPage spice("s", "T\nR1 1 0 1\n.ENDS\n.end\n* after\n");
    // .ENDS must not be taken for .END. Without an .END the result is the index of the last line,
    // which is also where the rewrite puts new statements.
    EXPECT_EQ(FindEndLine(spice), 3);
    StringTextPage none("s", "T\nR1 1 0 1\n.ends");
    EXPECT_EQ(FindEndLine(none), 2);
}

// The second argument turns the .tran line from 7006 to 0 but still lets .define through. The
// shortened .tr gets 7028 instead of the .tran number, and blanks before a part name are skipped.
TEST(TextPageOps, HelpContexts) {
    EXPECT_EQ(DotCommandHelpContext(".tran 1u 10m", false, true), 7006);
    EXPECT_EQ(DotCommandHelpContext(".tran 1u 10m", true, true), 0);
    EXPECT_EQ(DotCommandHelpContext(".PROBE", false, true), 0);
    EXPECT_EQ(DotCommandHelpContext(".include x", false, true), 7016);
    EXPECT_EQ(DotCommandHelpContext(".tr 1n 1u", false, true), 7028);
    EXPECT_EQ(DotCommandHelpContext("  Q1 3 2 0 MOD", false, true), 6006);
    EXPECT_EQ(DotCommandHelpContext("R1 1 0 1", false, false), 0);
    EXPECT_EQ(DotCommandHelpContext(".define X 1", true, true), 7020);
}

}  // namespace
