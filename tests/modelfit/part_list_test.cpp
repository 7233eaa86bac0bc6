// The part-list commands without the windows: the name order of Sort, the part
// clipboard, Merge and Revert on data files, Find by name and wildcard, polarity.

#include <gtest/gtest.h>

#include <algorithm>

#include "modelfit/mdl_file.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/part_list.h"

namespace ob7::modelfit {
namespace {

// Runs the part-list commands on small documents and checks the order of the names, the Modified
// flag and the current part. CurrentPart points into Parts, so a command that reorders, removes or
// replaces parts has to leave it on a part still in the list. Named builds a document from names
// and makes the first part current, so it needs at least one name; Names turns the list back into
// strings for comparison. The part clipboard and LastAddPartChoice live outside the documents and
// carry over from case to case.
MdlDocument Named(std::initializer_list<const char*> names, int type = kBjt) {
    MdlDocument doc;
    for (const char* name : names) doc.Parts.emplace_back(NewPart(type, kNType)).Texts[0] = name;
    doc.CurrentPart = &doc.Parts.front();
    return doc;
}

std::vector<std::string> Names(const MdlDocument& doc) {
    std::vector<std::string> names;
    for (const ModelDataPart& p : doc.Parts) names.push_back(p.Texts[0]);
    return names;
}

// Names are compared chunk by chunk, digits as numbers and the rest as text. "Q1A" against "Q2" is
// settled at 1 < 2, before the A counts. "2N2222" and "2N2222A" tie up to the last number, and
// then the missing text comes first.
TEST(PartListTest, ModelNamesCompareByNumberThenTextChunks) {
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"Q2", "Q10", -1},        // numbers, not characters
        {"Q1A", "Q2", -1},
        {"1N4148", "BAT54", -1},  // a leading number before none
        {"1N4148", "10N1", -1},
        {"bc547", "BC547", 0},    // case is ignored
        {"2N2222", "2N2222A", -1},
        {"", "Q1", 1},            // empty names last
        {"Q1", "", -1},
        {"Q", "Q1", 1},           // a missing number after every number
        {"Q99999999999999999999", "Q", -1},  // even one past the range of a long
        {"2N3904", "2N3906", -1},
    };
    for (const Case& c : cases) {
        const int d = CompareModelNames(c.a, c.b);
        // Only the sign of the result is tested, so its size carries no meaning for callers.
        EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(PartListTest, SortOrdersNamesAndMakesTheFirstCurrent) {
    MdlDocument doc = Named({"Q10", "Q2", "", "Q1A", "BAT54", "1N4148"});
    doc.CurrentPart = &doc.Parts.back();
    SortParts(doc);
    // Q1A, Q2 and Q10 follow their numbers 1, 2 and 10, where plain text order would put Q10
    // before Q2.
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"1N4148", "BAT54", "Q1A", "Q2", "Q10", ""}));
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    EXPECT_TRUE(doc.Modified);
}

TEST(PartListTest, CopyThenPasteAppendsInReverseOrder) {
    MdlDocument from = Named({"A", "B", "C"}), to = Named({"X"});
    from.Parts.front().PointCount[0] = 1;
    // Makes room for the row just counted, so that the write to ColumnX below stays in bounds.
    AllocateColumns(from.Parts.front());
    from.Parts.front().ColumnX[0][0] = 0.25;
    // Indexes 0 and 2 pick A and C; pasting appends C first, then A, and the last one pasted
    // becomes current.
    CopyPartsToClipboard(from, {0, 2});
    EXPECT_EQ(PasteParts(to), 2);
    EXPECT_EQ(Names(to), (std::vector<std::string>{"X", "C", "A"}));
    EXPECT_EQ(to.CurrentPart, &to.Parts.back());
    EXPECT_EQ(to.Parts.back().ColumnX[0][0], 0.25);  // a whole copy, data included
    EXPECT_TRUE(to.Modified);
    // The clipboard outlives its source.
    from.Parts.clear();
    // Pasting does not empty the clipboard either: the second paste brings the three parts to
    // five.
    EXPECT_EQ(PasteParts(to), 2);
    EXPECT_EQ(to.Parts.size(), 5u);
}

TEST(PartListTest, RemovingPassesTheCurrentPartOnAndNeverLeavesTheListEmpty) {
    MdlDocument doc = Named({"A", "B", "C", "D"});
    doc.CurrentPart = PartAt(doc, 1);
    // The current part B goes, its successor C goes as well, and D takes over at index 1.
    RemoveParts(doc, {1, 2});
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(doc.CurrentPart, PartAt(doc, 1));  // B's successor after C went too
    doc.CurrentPart = PartAt(doc, 1);
    RemoveParts(doc, {1});
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.back());  // no successor: the last part
    LastAddPartChoice = 4;                           // PMOS
    // Removing the only part makes a new one from LastAddPartChoice, so the list still has a part
    // to be current.
    RemoveParts(doc, {0});
    ASSERT_EQ(doc.Parts.size(), 1u);
    EXPECT_EQ(doc.Parts.front().DeviceType, kMosfet);
    EXPECT_EQ(doc.Parts.front().Polarity, kPType);
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    // This choice is global, so it is put back for the cases that follow.
    LastAddPartChoice = 0;
}

TEST(PartListTest, FindTakesTheExactNameFirstThenTheWildcard) {
    MdlDocument doc = Named({"2N2219", "BC547", "2N2222A", "2n2222"});
    // The name must match whole, though in any case: "2n2222" at index 3 is found, not "2N2222A"
    // before it. A mere beginning such as "2N22" finds nothing.
    EXPECT_EQ(FindPartNamed(doc, "2N2222"), PartAt(doc, 3));
    EXPECT_EQ(FindPartNamed(doc, "2N22"), nullptr);
    // Here * stands for any run of characters and ? below for a single one; matches come in list
    // order.
    const std::vector<ModelDataPart*> found = MatchingParts(doc, "2n22*");
    EXPECT_EQ(found, (std::vector<ModelDataPart*>{PartAt(doc, 0), PartAt(doc, 2), PartAt(doc, 3)}));
    EXPECT_EQ(MatchingParts(doc, "BC54?").size(), 1u);
    EXPECT_TRUE(MatchingParts(doc, "XYZ*").empty());
}

TEST(PartListTest, PolarityFlipsOnlyOnTransistors) {
    struct Case { int type, polarity; bool flips; int after; };
    const Case cases[] = {{kBjt, kNType, true, kPType}, {kBjt, kPType, true, kNType},
                          {kMosfet, kNType, true, kPType}, {kJfet, kPType, true, kNType},
                          {kBjt, 0, true, kNType},  // polarity 0 counts as P
                          {kDiode, kNType, false, kNType}, {kOpamp, kNType, false, kNType},
                          {kCore, kNType, false, kNType}};
    for (const Case& c : cases) {
        ModelDataPart part = NewPart(c.type, kNType);
        // Polarity is set after NewPart so that the value 0 can be tried on an otherwise ordinary
        // part.
        part.Polarity = c.polarity;
        // The result tells whether anything changed; for diodes, op-amps and cores it is false and
        // the polarity stays.
        EXPECT_EQ(ChangePolarity(part), c.flips) << c.type;
        EXPECT_EQ(part.Polarity, c.after) << c.type;
    }
}

TEST(PartListTest, MergeAppendsAllOrNothingAndRevertKeepsPartsOfAnUnreadableFile) {
    const std::string folder = test::FreshFolder();
    const MdlDocument other = Named({"Q5", "Q1"});
    test::WriteBytes(folder + "/other.MDL", MdlData(other.Parts));
    test::WriteBytes(folder + "/bad.MDL", {4, 0, 0, 0});
    MdlDocument doc = Named({"Q1"});
    // Merged parts go behind the existing ones in their file order, without sorting.
    EXPECT_EQ(MergeFile(doc, folder + "/other.MDL"), 0);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Q1", "Q5", "Q1"}));  // duplicates kept
    EXPECT_TRUE(doc.Modified);
    // A file that cannot be read adds nothing, so the count stays at three.
    EXPECT_EQ(MergeFile(doc, folder + "/bad.MDL"), kMsgMdlBadFormat);
    EXPECT_EQ(doc.Parts.size(), 3u);

    // Title holds the path that RevertDocument reads from.
    doc.Title = folder + "/other.MDL";
    EXPECT_EQ(RevertDocument(doc), 0);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Q5", "Q1"}));
    EXPECT_FALSE(doc.Modified);
    // The parts of before the revert are gone, so the current part has to be one of those just
    // read.
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    doc.Title = folder + "/bad.MDL";
    // The old parts are given up only once the file has been read, so a failed revert leaves Q5
    // and Q1 in place.
    EXPECT_EQ(RevertDocument(doc), kMsgMdlBadFormat);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Q5", "Q1"}));
    doc.Title = folder + "/gone.MDL";
    // A file that does not exist fails the same way, keeping both parts and a valid current part.
    EXPECT_NE(RevertDocument(doc), 0);
    EXPECT_EQ(doc.Parts.size(), 2u);
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
}

}  // namespace
}  // namespace ob7::modelfit
