/*
 * Checks the in-memory records of a circuit: the defaults they start with, how attributes are
 * stored and found by id or by name, and the small helpers that limit coordinates, snap zooms,
 * name graphic kinds and rotate pins. Each test builds its own records and shares no state with
 * the others, so they can run in any order. Within a test the steps do build on each other: later
 * expectations count on the attribute positions and values that earlier calls left behind.
 */
#include "circuit/circuit_objects.h"

#include <gtest/gtest.h>

using namespace ob7;

TEST(CircuitObjects, DefaultsOfNewRecords)
{
    CircuitObject part;
    EXPECT_EQ(part.style, (LineStyle{1, 0, 74, 74, 10}));
    EXPECT_EQ(part.kind, OK_COMPONENT);
    // With flags of 0 or 1, the sum is 3 only when all three are on; the zero sum on the next line
    // likewise needs both to be off.
    EXPECT_EQ(part.showCurrent + part.showPower + part.showCondition, 3);
    EXPECT_EQ(part.showPackagePins + part.showPinMarkers, 0);
    EXPECT_EQ(part.editorField, 1);
    GridText text;
    EXPECT_EQ(text.style, (LineStyle{1, 0, 74, 74, 10}));
    EXPECT_EQ(text.editorField, -1);
    PageRecord page;
    EXPECT_EQ(page.zoom[3], 1.0);
}

TEST(CircuitObjects, AttributesByIdAndName)
{
    CircuitObject part;
    AttrNode& v = part.SetAttrByName("Value", "1k");
    EXPECT_EQ(v.id, ATTR_VALUE);  // a table name becomes its id
    EXPECT_TRUE(v.userName.empty());
    EXPECT_EQ(part.attrsChanged, 1);
    // The id matches the node that was added by name, so its value is replaced and the count stays
    // at 1.
    part.SetAttr(ATTR_VALUE, "2k");
    EXPECT_EQ(part.attrs.size(), 1u);
    EXPECT_EQ(part.FindAttr(ATTR_VALUE)->value, "2k");

    part.SetAttrByName("MyParam", "3");
    EXPECT_EQ(part.attrs.back().id, 0);
    EXPECT_EQ(part.attrs.back().Name(), "MyParam");  // kept exactly
    // User names match without regard to case, so this updates MyParam to 4 instead of adding a
    // third node.
    part.SetAttrByName("myparam", "4");
    EXPECT_EQ(part.attrs.size(), 2u);
    EXPECT_EQ(part.FindAttrByName("MYPARAM")->value, "4");
    EXPECT_EQ(part.FindAttrByName("value")->value, "2k");
    EXPECT_EQ(part.FindAttr(ATTR_MODEL), nullptr);

    EXPECT_STREQ(AttributeIdName(ATTR_TIMING_MODEL), "TIMING MODEL");
    EXPECT_STREQ(AttributeIdName(ATTR_FROMSPICE), " FROMSPICE");
    EXPECT_EQ(AttributeIdName(63), nullptr);
    EXPECT_EQ(AttributeIdFromName("noise_expression"), ATTR_NOISE_EXPRESSION);
    EXPECT_EQ(AttributeIdFromName("TEXT:"), ATTR_TEXT_PARAMS);
    // An unknown name gives 0, the same id that a user-named attribute carries.
    EXPECT_EQ(AttributeIdFromName("VALUES"), 0);

    // Offsets beyond what the record holds still clamp to the nearer limit.
    const struct {
        int32_t x, y, dx, dy;
    } offsets[] = {{1500, -1500, 1000, -1000}, {40000, -70000, 1000, -1000}, {-999, 12, -999, 12}};
    // Clamping has to come before any narrowing: 40000 cut to 16 bits would be -25536 and would
    // end at -1000 instead of 1000.
    for (const auto& c : offsets) {
        AttrNode far;
        far.SetOffset(c.x, c.y);
        EXPECT_EQ(far.dx, c.dx) << c.x;
        EXPECT_EQ(far.dy, c.dy) << c.y;
    }
}

TEST(CircuitObjects, CopiesKeepUserNames)
{
    CircuitObject part;
    part.SetAttrByName("MyParam", "3");
    part.SetAttr(ATTR_PART, "R1");
    CircuitObject copy = part;
    // Renaming the source after the copy shows that the two do not share the name's storage.
    part.attrs[0].SetName("Other");
    EXPECT_EQ(copy.attrs[0].Name(), "MyParam");
    EXPECT_TRUE(copy.attrs[1].userName.empty());
    copy = part;
    EXPECT_EQ(copy.attrs[0].Name(), "Other");
    // SetName changes just this node and does not look for duplicates: attrs[1] already has
    // ATTR_PART, so two nodes now carry that id.
    part.attrs[0].SetName("PART");  // a table name: the user name goes
    EXPECT_EQ(part.attrs[0].id, ATTR_PART);
    EXPECT_TRUE(part.attrs[0].userName.empty());
}

TEST(CircuitObjects, OptionalNamesOfEveryLength)
{
    // Names up to seven characters are kept in place, longer ones apart: each length is
    // read back whole, through copies, moves and a reassignment of the other kind.
    const std::string names[] = {"A", "$.P R0", "1234567", "12345678", "$.O A_LONGER_NODE_NAME"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        OptionalName n;
        EXPECT_TRUE(n.empty());
        n = name;
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.str(), name);
        EXPECT_EQ(n.view(), name);
        OptionalName copy = n;
        OptionalName moved = std::move(n);
        // OptionalName promises an empty source after a move, which is more than std::string does,
        // so reading n here is intended.
        EXPECT_TRUE(n.empty());
        EXPECT_EQ(copy.str(), name);
        EXPECT_EQ(moved.view(), name);
        // Every pairing is tried, so m goes from short to long, long to short and between names of
        // the same kind, by string and by OptionalName assignment.
        for (const std::string& other : names) {
            OptionalName m = copy;
            m = other;
            EXPECT_EQ(m.view(), other);
            m = moved;
            EXPECT_EQ(m.view(), name);
        }
        copy = std::string();
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.view(), "");
        moved.clear();
        EXPECT_TRUE(moved.empty());
    }
}

TEST(CircuitObjects, NetlistPartsKeepNamesValuesAndFlags)
{
    // A drawn part joins a netlist without its attributes' places and fonts; the report
    // that lists netlist parts as drawn objects gets the names, values and flags back.
    CircuitObject drawn;
    drawn.SetAttr(ATTR_PART, "R7");
    drawn.SetAttrByName("Param:GAIN", "12").flags = 0x8000;
    // The offset is set so that the zero dx expected at the end proves the place was dropped.
    drawn.SetAttrByName("A_LONG_USER_NAME", "x").SetOffset(30, -40);
    PartObject part(drawn);
    ASSERT_EQ(part.attrs.size(), 3u);
    EXPECT_EQ(part.FindAttr(ATTR_PART)->value, "R7");
    EXPECT_TRUE(part.attrs[1].IsParam());
    EXPECT_EQ(part.attrs[1].flags, 0x8000);
    EXPECT_EQ(part.FindAttrByName("a_long_user_name")->value, "x");
    part.SetAttrByName("Value", "2k");  // a table name becomes its id
    EXPECT_EQ(part.attrs.back().id, ATTR_VALUE);
    part.attrs[2].SetName("Other");
    EXPECT_EQ(part.attrs[2].Name(), "Other");

    // Table attributes come back under the table's spelling, so the one set as "Value" reads
    // "VALUE".
    const std::vector<AttrNode> back = ToAttrNodes(part.attrs);
    ASSERT_EQ(back.size(), 4u);
    const char* names[] = {"PART", "Param:GAIN", "Other", "VALUE"};
    const char* values[] = {"R7", "12", "x", "2k"};
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Name(), names[i]);
        EXPECT_EQ(back[i].value, values[i]);
        EXPECT_EQ(back[i].dx, 0);
    }
    EXPECT_EQ(back[1].flags, 0x8000);
}

TEST(CircuitObjects, LoadLimits)
{
    bool illegal = false;
    int32_t x = 0, y = 5;
    // Each coordinate is judged by itself: x = 0 is moved to 10, while y = 5 stays.
    EXPECT_TRUE(ClampGridPoint(x, y, 0, &illegal));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 5);
    EXPECT_TRUE(illegal);
    illegal = false;
    x = 32001;
    EXPECT_FALSE(ClampGridPoint(x, y, kLoadKeepCoordinates, &illegal));
    EXPECT_EQ(x, 32001);
    EXPECT_FALSE(illegal);
    // The limits themselves are legal: neither 1 nor 32000 is moved.
    x = 1;
    y = 32000;
    EXPECT_FALSE(ClampGridPoint(x, y, 0, &illegal));

    EXPECT_TRUE(IsBadRotation(8, 0));
    EXPECT_FALSE(IsBadRotation(7, 0));
    EXPECT_FALSE(IsBadRotation(8, kLoadKeepCoordinates));

    EXPECT_DOUBLE_EQ(SnapZoomFactor(2.6666), 8.0 / 3.0);
    EXPECT_DOUBLE_EQ(SnapZoomFactor(0.25), 0.25);
    // A factor that matches no known zoom falls back to 1.0, not to the nearest one such as 8/3.
    EXPECT_DOUBLE_EQ(SnapZoomFactor(3.0), 1.0);
}

TEST(CircuitObjects, GraphicKindsAndPinRotation)
{
    EXPECT_EQ(GraphicKindFromName("measureh"), 0xa00);
    EXPECT_EQ(GraphicKindFromName("Circle"), 0);
    EXPECT_STREQ(GraphicKindName(0x600), "Pie");
    // A kind without a name gives an empty string, unlike AttributeIdName, which gives nullptr.
    EXPECT_STREQ(GraphicKindName(0x700), "");
    EXPECT_TRUE(GraphicKindIsClosed(0xc00));
    EXPECT_FALSE(GraphicKindIsClosed(0x100));
    CircuitObject pic;
    // The kind shares styleWord with flags such as SW_LOCKED, so GraphicKind must mask them out.
    pic.styleWord = 0xb00 | SW_LOCKED;
    EXPECT_EQ(pic.GraphicKind(), 0xb00);

    // Rotations 0 to 3 are quarter turns, and 4 to 7 are the same turns with dy negated
    // afterwards: 1 gives (-3, 2), so 5 gives (-3, -2). The unequal 2 and 3 make a swapped axis
    // show up.
    const int32_t expected[8][2] = {{2, 3}, {-3, 2}, {-2, -3}, {3, -2}, {2, -3}, {-3, -2}, {-2, 3}, {3, 2}};
    for (int r = 0; r < 8; ++r) {
        int32_t dx = 2, dy = 3;
        RotatePinOffset(r, dx, dy);
        EXPECT_EQ(dx, expected[r][0]) << r;
        EXPECT_EQ(dy, expected[r][1]) << r;
    }
}
