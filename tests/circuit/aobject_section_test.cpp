// The drawings of analysis and plot windows in the circuit file ([AObject]): the keys of
// each version, the analysis and window they belong to, and the fix-ups of 5.20 files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit/aobject_section.h"
#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit_text.h"

using namespace ob7;
using ob7::test::Compose;
using ob7::test::Parse;

namespace {

// The objects a document keeps for a slot, as records (window analysis: transient).
std::vector<AObjectRecord> Objects(const CircuitDocument& doc, int slot, int analysis = 0)
{
    std::vector<AObjectRecord> out;
    for (const KeptSection& k : doc.keptSections)
        if (k.slot == slot && k.header == "AObject")
            out.push_back(AObjectFromKeptLines(k.lines, analysis));
    return out;
}

// The objects a plot window's record keeps.
std::vector<AObjectRecord> Objects(const PlotWindowKeys& window, int analysis)
{
    std::vector<AObjectRecord> out;
    for (const auto& [header, lines] : window.attached)
        if (header == "AObject")
            out.push_back(AObjectFromKeptLines(lines, analysis));
    return out;
}

// The text of the [AObject] sections of a file, each from its header to the next one.
std::vector<std::string> AObjectTexts(const std::string& file)
{
    std::vector<std::string> out;
    for (size_t at = file.find("[AObject]\n"); at != std::string::npos; at = file.find("[AObject]\n", at + 1)) {
        const size_t end = file.find("\n[", at + 1);
        out.push_back(file.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return out;
}

}  // namespace

// A rounded, hatched rectangle, a point tag, a measuring tag across two curves, a polygon
// with ends beyond the axes and a two-line text, kept by the 2-D window: each version
// writes the keys it holds, in their order, and reads back what it wrote.
TEST(AObjectSection, KeysOfEachVersion)
{
    CircuitDocument doc;
    doc.keptSections.push_back(KeptSection{"Analysis", {}, KEPT_ANALYSIS_WINDOW});
    auto keep = [&](const AObjectRecord& o) {
        doc.keptSections.push_back(KeptSection{"AObject", AObjectKeptLines(o), KEPT_ANALYSIS_WINDOW});
    };
    const uint16_t courier = static_cast<uint16_t>(FontFaceIndex("Courier New"));

    AObjectRecord box;
    box.typeWord = 0x300 | SW_ARROW;  // rounded
    box.style = LineStyle{2, 1, 4, 9, 4};
    box.graph = box.graph2 = 0;
    box.graphKey = box.graphKey2 = 1;
    box.x1 = 1.5e-6, box.y1 = 0.25, box.x2 = 3e-6, box.y2 = -0.5;
    keep(box);

    AObjectRecord tag;
    tag.typeWord = 0x900 | 0x10 | SW_ARROW_F;  // attached to curve data, arrow head
    tag.style.colour = 0;
    tag.analysis = 2;
    tag.graph = tag.graph2 = 1;
    tag.graphKey = tag.graphKey2 = 2;
    tag.x1 = 100, tag.y1 = -3, tag.x2 = 200, tag.y2 = -1;
    tag.font = FontRecord{8, courier, 0x21, 2};
    keep(tag);

    AObjectRecord measure;
    measure.typeWord = 0x800;
    measure.style.colour = 0;
    measure.graph = 0, measure.graphKey = 1;
    measure.graph2 = 1, measure.graphKey2 = 2;
    measure.x1 = 1e-6, measure.y1 = 2, measure.x2 = 4e-6, measure.y2 = 3;
    measure.anchor = 2e-6;
    measure.font = FontRecord{8, courier, 0, 0};
    keep(measure);

    AObjectRecord poly;
    poly.typeWord = 0xc00;
    poly.style.colour = 12;
    poly.analysis = 2;
    poly.graph = poly.graph2 = 0;
    poly.graphKey = poly.graphKey2 = 1;
    poly.layer = 1;
    poly.vertices = {{0, 1, 2.5e-3, 0}, {1e-6, 0, 0, 2}};
    keep(poly);

    AObjectRecord text;
    text.typeWord = 0xf00;
    text.style.colour = kNoColor;
    text.style.fillColour = 15;
    text.analysis = 3;
    text.x1 = 2500, text.y1 = 7500;
    text.text = "two\r\nlines";
    text.font = FontRecord{10, courier, 0x20, 1};
    keep(text);

    const std::string v7 = Compose(doc, kCircuitVersion70);
    const std::vector<std::string> sections = AObjectTexts(v7);
    ASSERT_EQ(sections.size(), 5u) << v7;
    EXPECT_EQ(sections[0], "[AObject]\nAnalysis=Transient\nObject=Rectangle\nRounded=True\nWeight=2\nCFill=9\n"
                           "CBorder=4\nPattern=Dash\nFill Pattern=Cross\nw=0\nAliasID1=1\n"
                           "Pos=1.5e-06,0.25,3e-06,-0.5\n");
    EXPECT_EQ(sections[1], "[AObject]\nAnalysis=AC\nObject=Tag\nLocked=True\nEndPoint=ArrowF\nw=1\nAliasID1=2\n"
                           "Pos=100,-3,200,-1\nFont=Height=8,FStyle=33,Color=2,Name=Courier New\n");
    EXPECT_EQ(sections[2], "[AObject]\nAnalysis=Transient\nObject=MeasureV\nw=0\nAliasID1=1\nw2=1\nAliasID2=2\n"
                           "Pos=1e-06,2,4e-06,3\nPosm=2e-06\nFont=Height=8,FStyle=0,Color=0,Name=Courier New\n");
    EXPECT_EQ(sections[3], "[AObject]\nAnalysis=AC\nObject=Poly\nCBorder=12\nw=0\nAliasID1=1\nFirst=Yes\n"
                           "Pos=MIN,0.0025\nPos=1E-06,MAX\n");
    EXPECT_EQ(sections[4], "[AObject]\nAnalysis=DC\nObject=Text\nCFill=15\nCBorder=NONE\nPos=2500,7500,0,0\n"
                           "Font=Height=10,FStyle=32,Color=1,Name=Courier New\nText=two\xFElines\n");
    // They follow the window's section.
    EXPECT_LT(v7.find("[Analysis]"), v7.find("[AObject]"));

    const std::string v6 = Compose(doc, kCircuitVersion60);
    EXPECT_EQ(AObjectTexts(v6).size(), 5u);
    EXPECT_EQ(v6.find("AliasID"), std::string::npos);

    // 5.20: no polygons; the style as a word list with "Color" and "CFill"; fonts without
    // their orientation.
    const std::string v520 = Compose(doc, kCircuitVersion520);
    const std::vector<std::string> old = AObjectTexts(v520);
    ASSERT_EQ(old.size(), 4u) << v520;
    EXPECT_EQ(old[0], "[AObject]\nAnalysis=Transient\nObject=Rectangle\nStyle=Border,Fill,Rounded,Weight2,Dash\n"
                      "w=0\nPos=1.5e-06,0.25,3e-06,-0.5\nColor=4\nCFill=9\n");
    EXPECT_NE(old[1].find("Font=Height=8,FStyle=1,Color=2,Name=Courier New\n"), std::string::npos);
    EXPECT_EQ(v520.find("Object=Poly"), std::string::npos);

    for (const std::string* saved : {&v7, &v6, &v520}) {
        CircuitDocument back;
        ASSERT_EQ(Parse(*saved, back), 0);
        EXPECT_EQ(Compose(back, back.fileVersion), *saved);  // the same version again: same bytes
    }
    CircuitDocument back;
    ASSERT_EQ(Parse(v7, back), 0);
    const std::vector<AObjectRecord> read = Objects(back, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].typeWord, box.typeWord);
    EXPECT_EQ(read[0].style, box.style);
    EXPECT_EQ(read[1].analysis, 2);
    EXPECT_EQ(read[1].font.style, 0x21);
    EXPECT_EQ(read[2].graph2, 1);
    EXPECT_EQ(read[2].graphKey2, 2);
    EXPECT_EQ(read[2].anchor, 2e-6);
    ASSERT_EQ(read[3].vertices.size(), 2u);
    EXPECT_EQ(read[3].vertices[0].xState, 1);
    EXPECT_EQ(read[3].vertices[0].y, 2.5e-3);
    EXPECT_EQ(read[3].vertices[1].yState, 2);
    EXPECT_EQ(read[3].layer, 1);
    EXPECT_EQ(read[4].text, "two\r\nlines");
    // The 5.20 rectangle reads back the same but for its hatch, which 5.20 cannot hold.
    CircuitDocument back520;
    ASSERT_EQ(Parse(v520, back520), 0);
    const std::vector<AObjectRecord> read520 = Objects(back520, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(read520.size(), 4u);
    EXPECT_EQ(read520[0].typeWord, box.typeWord);
    EXPECT_EQ(read520[0].style, (LineStyle{2, 1, 4, 9, kNoHatch}));
}

// Whose an object is: the window section before it gives its window and analysis. One
// before any window, one of no analysis and one of no kind are dropped; the analysis and
// plot sections skipped on request take their objects with them.
TEST(AObjectSection, ObjectsBelongToTheWindowBeforeThem)
{
    const std::string file = "[Main]\nFileType=CIR\nVersion=7.00\n"
                             "[AObject]\nObject=Line\nPos=1,2,3,4\n"
                             "[Analysis]\n"
                             "[aobject]\nobject=line\npos=5,6,7,8\n"
                             "[AObject]\nAnalysis=Noise\nObject=Line\n"
                             "[AObject]\nObject=Blob\n"
                             "[AObject]\nObject=Poly\nPos=MIN,2.5m\nPos=1u,6k\n"
                             "[Performance]\nAnalysis=DC\nObject Default Font=Height=8,FStyle=0,Color=5,Name=Arial\n"
                             "[AObject]\nObject=Text\nText=x\nw=0\n"
                             "[AObject]\nObject=Line\nCBorder=2\n";
    CircuitDocument doc;
    ASSERT_EQ(Parse(file, doc), 0);
    const std::vector<AObjectRecord> window = Objects(doc, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0].typeWord, 0x100);
    EXPECT_EQ(window[0].analysis, 1);
    EXPECT_EQ(window[0].x1, 5);
    EXPECT_EQ(window[0].y2, 8);
    ASSERT_EQ(window[1].vertices.size(), 2u);
    EXPECT_EQ(window[1].vertices[0].xState, 1);
    EXPECT_EQ(window[1].vertices[0].yState, 0);
    EXPECT_DOUBLE_EQ(window[1].vertices[0].y, 2.5e-3);
    EXPECT_DOUBLE_EQ(window[1].vertices[1].x, 1e-6);
    EXPECT_DOUBLE_EQ(window[1].vertices[1].y, 6000);
    // The performance window's: of its analysis, in its default colour unless given.
    ASSERT_EQ(doc.plotWindows.performance[2].size(), 1u);
    const std::vector<AObjectRecord> plot = Objects(doc.plotWindows.performance[2][0], 2);
    ASSERT_EQ(plot.size(), 2u);
    EXPECT_EQ(plot[0].typeWord, 0xf00);
    EXPECT_EQ(plot[0].style.colour, 5);
    EXPECT_EQ(plot[0].graph, 0);
    EXPECT_EQ(plot[1].style.colour, 2);
    const std::string written = Compose(doc, kCircuitVersion70);
    // A performance window's objects name no analysis; the colour it defaults to is not
    // written; a graph without a key says so.
    EXPECT_NE(written.find("[AObject]\nObject=Text\nw=0\nAliasID1=-1\nPos=0,0,0,0\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("[AObject]\nAnalysis=DC"), std::string::npos);

    CircuitDocument skipped;
    ASSERT_EQ(Parse(file, skipped, kLoadQuiet | kLoadSkipAnalysis), 0);
    EXPECT_TRUE(Objects(skipped, KEPT_ANALYSIS_WINDOW).empty());
    EXPECT_TRUE(skipped.plotWindows.performance[2].empty());
}

// 5.20 files say "Border" and "Fill" in the style list: without Border the outline of a
// closed shape is gone, without Fill its fill; a filled text takes the window background.
TEST(AObjectSection, OldFilesBorderAndFill)
{
    const std::string file = "[Main]\nFileType=CIR\nVersion=5.20\n"
                             "[FontAndColor]\nAnalysis Window Background=11\n"
                             "[Analysis]\n"
                             "[AObject]\nObject=Rectangle\nColor=4\nCFill=9\n"
                             "[AObject]\nObject=Rectangle\nStyle=Border,Fill\nColor=4\nCFill=9\n"
                             "[AObject]\nObject=Text\nStyle=Fill\nText=a\n"
                             "[AObject]\nObject=Text\nText=b\n"
                             "[AObject]\nObject=Line\nStyle=ArrowF\nColor=5\n";
    CircuitDocument doc;
    ASSERT_EQ(Parse(file, doc), 0);
    const std::vector<AObjectRecord> o = Objects(doc, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(o.size(), 5u);
    struct Case {
        int colour, fill, typeWord;
    } expected[] = {{kNoColor, kNoColor, 0x300}, {4, 9, 0x300}, {kNoColor, 11, 0xf00}, {kNoColor, kNoColor, 0xf00},
                    {5, kNoColor, 0x100}};
    for (size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o[i].style.colour, expected[i].colour);
        EXPECT_EQ(o[i].style.fillColour, expected[i].fill);
        EXPECT_EQ(o[i].typeWord, expected[i].typeWord);
    }
}

// A circuit whose window section was made only to hold its drawings (a new circuit, or
// one read from a file without it) still saves the window's own rows in it.
TEST(AObjectSection, AWindowSectionMadeForDrawingsKeepsTheWindowRows)
{
    CircuitDocument doc;
    doc.analysisLook.numericOutputHeader[0] = "Left text";
    doc.analysisLook.windowBackground = 7;
    doc.analysisLook.object.color = 3;
    doc.keptSections.push_back(KeptSection{"Analysis", {}, KEPT_ANALYSIS_WINDOW});
    AObjectRecord line;
    line.typeWord = 0x100;
    line.style.colour = 3;
    doc.keptSections.push_back(KeptSection{"AObject", AObjectKeptLines(line), KEPT_ANALYSIS_WINDOW});
    const std::string file = Compose(doc, kCircuitVersion70);
    CircuitDocument back;
    ASSERT_EQ(Parse(file, back), 0);
    EXPECT_EQ(back.analysisLook.numericOutputHeader[0], "Left text");
    EXPECT_EQ(back.analysisLook.windowBackground, 7);
    EXPECT_EQ(back.analysisLook.object.color, 3);
    // The line has the window's default colour, which is not written.
    EXPECT_NE(file.find("[AObject]\nAnalysis=Transient\nObject=Line\nPos=0,0,0,0\n"), std::string::npos) << file;
    const std::vector<AObjectRecord> objects = Objects(back, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].style.colour, 3);
    EXPECT_EQ(Compose(back, kCircuitVersion70), file);
}

// Objects written back where the reader meets them after other sections read back the
// same: one before the window's own section takes the colour that section gives; one
// after the run sections is the 3-D window's, the window read last, and goes with it.
TEST(AObjectSection, ObjectsOutOfTheirPlaceReadBackTheSame)
{
    const std::string file = "[Main]\nFileType=CIR\nVersion=7.00\n"
                             "[Transient]\nAutoTitle=Yes\n"
                             "[AObject]\nObject=Line\nPos=1,2,3,4\n"
                             "[Analysis]\nObject Default=Height=0,FStyle=0,Color=6,Name=Arial\n"
                             "[Graph 3D]\nAnalysis=AC\nObject Default Font=Height=0,FStyle=0,Color=2,Name=Arial\n"
                             "[Stepping]\nAnalysis=DC\nIndex=1\n"
                             "[AObject]\nAnalysis=DC\nObject=Text\nw=3\nText=late\n";
    CircuitDocument doc;
    ASSERT_EQ(Parse(file, doc), 0);
    const std::vector<AObjectRecord> window = Objects(doc, KEPT_ANALYSIS_WINDOW);
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].style.colour, 6);
    ASSERT_EQ(doc.plotWindows.graph3D[1].size(), 1u);
    const std::vector<AObjectRecord> late = Objects(doc.plotWindows.graph3D[1][0], 3);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].analysis, 3);
    EXPECT_EQ(late[0].graph, 3);
    EXPECT_EQ(late[0].style.colour, 2);
    const std::string written = Compose(doc, kCircuitVersion70);
    CircuitDocument back;
    ASSERT_EQ(Parse(written, back), 0);
    EXPECT_EQ(Compose(back, kCircuitVersion70), written);

    // After a plot window and then a page: it would be written before every window.
    CircuitDocument early;
    ASSERT_EQ(Parse("[Main]\nFileType=CIR\nVersion=7.00\n[Performance]\nAnalysis=AC\n[Page]\nIndex=0\n"
                    "[AObject]\nObject=Line\n",
                    early),
              0);
    for (const KeptSection& k : early.keptSections) EXPECT_NE(k.header, "AObject");
}

// A drawing of the 2-D window read after the run sections, in a circuit with plot
// windows, is written where the reader gives it to the 2-D window again (after the plot
// windows it would be the last one's).
TEST(AObjectSection, TheAnalysisWindowsObjectsStayItsBesidePlotWindows)
{
    const std::string file = "[Main]\nFileType=CIR\nVersion=7.00\n"
                             "[Analysis]\n"
                             "[Limits]\nAnalysis=Transient\n"
                             "[AObject]\nObject=Line\nPos=1,2,3,4\n"
                             "[Performance]\nAnalysis=AC\n";
    CircuitDocument doc;
    ASSERT_EQ(Parse(file, doc), 0);
    const std::string written = Compose(doc, kCircuitVersion70);
    CircuitDocument back;
    ASSERT_EQ(Parse(written, back), 0);
    EXPECT_EQ(Objects(back, KEPT_ANALYSIS_WINDOW).size(), 1u);
    ASSERT_EQ(back.plotWindows.performance[1].size(), 1u);
    EXPECT_TRUE(back.plotWindows.performance[1][0].attached.empty());
    EXPECT_EQ(Compose(back, kCircuitVersion70), written);
}
