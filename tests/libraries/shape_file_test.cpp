/*
 * Checks how shape libraries are written, read, converted from older layouts, linked and looked
 * up. Most tests build object blocks in memory, put them on disk through ShapeLibrary::Write or as
 * hand-made bytes, read them into a second library and compare blocks, boxes and inclusion links.
 * ShapeToEditList then expands a block into edit nodes where the decoded objects matter. The later
 * tests work on the global shape and component tables, so there the order of adding, linking,
 * loading and removing decides the result. Failures are observed through return codes and the
 * message numbers collected in reports.
 */
#include "library_test_support.h"

#include "foundation/font_record.h"
#include "foundation/message_codes.h"
#include "libraries/library_files.h"
#include "libraries/shape_edit.h"
#include "libraries/shape_helpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace ob7;
using namespace ob7::test;

namespace {

// Supplies the two builders the tests share. Paths, raw file access and the collected reports come
// from LibraryTest.
class ShapeFileTest : public LibraryTest {
protected:
    // The box is taken as given and not computed from the block, so a test can pair any box with
    // any content. No inclusion links are filled in here; the tests look at rootLinks only after a
    // Read.
    static std::unique_ptr<Shape> MakeShape(const std::string& name, std::vector<uint8_t> block, Rect32 box)
    {
        auto s = std::make_unique<Shape>();
        s->name = name;
        s->block = std::move(block);
        s->box = box;
        return s;
    }
    // Yields the smallest useful block, 26 bytes: a 2-byte object count, an 8-byte object header
    // (code, style, body length) and four 32-bit coordinates. Tests that patch bytes by offset
    // rely on this layout.
    static std::vector<uint8_t> OneRect()
    {
        std::vector<uint8_t> block;
        AppendObject(block, MakeRectBody(0, 0, 16, 8), SO_RECTANGLE, SS_FILLED);
        return block;
    }
};

}  // namespace

TEST_F(ShapeFileTest, RoundTripOfEveryObjectKind)
{
    ShapeLibrary lib;
    lib.fileName = Path("Lib.shp");
    std::vector<uint8_t> block;
    AppendObject(block, MakeRectBody(0, 0, 8, 0), SO_LINE, 0);
    AppendObject(block, MakeRectBody(0, 0, 16, 8), SO_ELLIPSE, SS_FILLED);
    AppendObject(block, MakeArcBody({0, 0, 8, 8}, {8, 4}, {0, 4}), SO_ARC, 0);
    AppendObject(block, MakePolyBody({{0, 0}, {8, 8}, {16, 0}}), SO_POLY_CLOSED, SS_FILLED);
    AppendObject(block, MakeTextBody({0, 0, 20, 10}, 8, 0, 4, 2, "Arial", "Hi"), SO_TEXT, 0);
    // Two lines give a body of 20 + 2 * 12 = 44 bytes, so the variable length is exercised as well
    // as the fixed-size kinds.
    AppendObject(block, MakeBlockBody({0, 0, 32, 16}, {{2, 8, -8}, {4, 8, 24}}), SO_BLOCK, 0);
    // Refers to "Box", which is stored after this shape. The link can therefore be made only once
    // the later shape is known, which the rootLinks check below confirms.
    AppendObject(block, MakeRootBody("Box", 40, 0, 3), SO_ROOT, 0);
    lib.shapes.push_back(MakeShape("Everything", block, {0, -8, 60, 24}));
    lib.shapes.push_back(MakeShape("Box", OneRect(), {0, 0, 16, 8}));
    lib.shapes.push_back(MakeShape("Empty", {}, {0, 0, 1, 1}));  // block size 0
    ASSERT_EQ(lib.Write(), 0);

    ShapeLibrary back;
    // A separate object does the reading, so nothing left in lib can make the comparison pass by
    // accident.
    ASSERT_EQ(back.Read(Path("Lib.shp"), true), 0);
    EXPECT_EQ(back.version, 11);
    ASSERT_EQ(back.shapes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.shapes[i]->name, lib.shapes[i]->name);
        EXPECT_EQ(back.shapes[i]->box, lib.shapes[i]->box);
    }
    // The face index is re-established in this run; everything else is byte for byte.
    EXPECT_EQ(back.shapes[0]->block.size(), block.size());
    EXPECT_EQ(back.shapes[1]->block, lib.shapes[1]->block);
    // A block of size 0 has not even an object count and must come back as empty, not as a
    // two-byte count of zero.
    EXPECT_TRUE(back.shapes[2]->block.empty());
    ASSERT_EQ(back.shapes[0]->rootLinks.size(), 1u);
    EXPECT_EQ(back.shapes[0]->rootLinks[0], back.shapes[1].get());
    EXPECT_TRUE(reports.ids.empty());

    ShapeLibrary none;
    none.fileName = Path("None.SHP");
    ASSERT_EQ(none.Write(), 0);
    EXPECT_EQ(ReadBytes("None.SHP").size(), 28u);  // header and a count of 0
    ASSERT_EQ(none.Read(Path("None.SHP"), true), 0);
    EXPECT_TRUE(none.shapes.empty());
}

TEST_F(ShapeFileTest, VersionNineNamesAndTextsAreConverted)
{
    ByteWriter w;
    // The file is put together by hand because Write produces only the current version. After the
    // header come the shape count, then per shape a 16-byte name, the box, the block size and the
    // block.
    PutHeader(w, "SHP", 9);
    w.I32(1);
    w.FixedString("SixteenCharsName", 16);  // exactly 16, not terminated
    for (int v : {0, 0, 20, 10})
        w.I32(v);
    // A text object as such files store it: no face name after the font record.
    std::vector<uint8_t> body(22 + 3, 0);
    // Right and bottom of the text's rectangle; left and top stay 0 from the initial fill. The
    // number 9 goes to offset 16, and the face index at offset 18 stays 0.
    PutI32(body.data() + 8, 20);
    PutI32(body.data() + 12, 10);
    PutI16(body.data() + 16, 9);
    // Copies three bytes so that the terminating zero goes along with "AB".
    std::memcpy(body.data() + 22, "AB", 3);
    std::vector<uint8_t> block;
    AppendObject(block, body, SO_TEXT, 0);
    w.I32(static_cast<int32_t>(block.size()));
    w.Bytes(block.data(), block.size());
    WriteBytes("Nine.shp", w.bytes);

    ShapeLibrary lib;
    ASSERT_EQ(lib.Read(Path("Nine.shp"), true), 0);
    ASSERT_EQ(lib.shapes.size(), 1u);
    EXPECT_EQ(lib.shapes[0]->name, "SixteenCharsName");
    ShapeEditList list;
    ShapeToEditList(*lib.shapes[0], list);
    ASSERT_EQ(list.size(), 1u);
    // Conversion inserts a 32-byte face name between the font record and the string: 25 bytes
    // become 57. Since the stored face index is 0, the name filled in is that of face 0.
    ASSERT_EQ(list[0]->data.size(), body.size() + 32);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0]->data.data() + kTextFaceOffset), FaceName(0));
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0]->data.data() + kTextStringOffset), "AB");

    // Written back it is version 11 with a length-prefixed name.
    lib.fileName = Path("Eleven.shp");
    ASSERT_EQ(lib.Write(), 0);
    ShapeLibrary back;
    ASSERT_EQ(back.Read(Path("Eleven.shp"), true), 0);
    EXPECT_EQ(back.version, 11);
    EXPECT_EQ(back.shapes[0]->name, "SixteenCharsName");
    // The blocks can be compared whole, text object included, because the first read has already
    // brought this one to the current layout and both reads share one run's face indices.
    EXPECT_EQ(back.shapes[0]->block, lib.shapes[0]->block);
}

TEST_F(ShapeFileTest, OldShapeFilesFillTheSlotTableAndConvertReferences)
{
    ByteWriter w;
    // Such a file starts with three 16-bit numbers instead of the usual header: version 7, the 3
    // shapes that follow, and 5, which sizes the slot table.
    w.I16(7);
    w.I16(3);
    w.I16(5);
    // Writes one shape record. Unlike version 9, a slot number precedes the name; references in
    // other blocks use that number instead of a name.
    auto shape = [&](int slot, const char* name, const std::vector<uint8_t>& block) {
        w.I16(slot);
        w.FixedString(name, 16);
        for (int v : {0, 0, 16, 8})
            w.I32(v);
        w.I32(static_cast<int32_t>(block.size()));
        w.Bytes(block.data(), block.size());
    };
    // An old reference: code = slot number of the included shape, a 12-byte body.
    std::vector<uint8_t> ref(12, 0);
    // The reference places the included shape at 24, 8 with orientation 1, which has to survive
    // the conversion to a named inclusion.
    PutI32(ref.data(), 24);
    PutI32(ref.data() + 4, 8);
    PutI16(ref.data() + 8, 1);
    std::vector<uint8_t> withRef;
    AppendObject(withRef, MakeRectBody(0, 0, 4, 4), SO_RECTANGLE, 0);
    // AppendObject only stores known codes; write the old record by hand.
    withRef.insert(withRef.end(), {5, 0, 0, 0, 12, 0, 0, 0});
    withRef.insert(withRef.end(), ref.begin(), ref.end());
    // The bytes inserted by hand did not touch the object count, so it is raised from 1 to 2;
    // otherwise the reference would lie beyond the counted objects.
    PutI16(withRef.data(), 2);
    shape(5, "Inner", OneRect());
    shape(0, "NoSlot", OneRect());
    shape(2, "Outer", withRef);
    WriteBytes("shape1.ob5", w.bytes);

    ShapeLibrary lib;
    ASSERT_EQ(lib.Read(Path("shape1.ob5"), true), 0);
    EXPECT_EQ(lib.version, 7);
    EXPECT_EQ(lib.slots.size(), 6u);  // version 7: one more than the count
    ASSERT_EQ(lib.shapes.size(), 2u);  // the slot-0 shape is dropped
    EXPECT_EQ(lib.slots[5]->name, "Inner");
    // The lower-case name also shows that the search within a library ignores case.
    Shape* outer = lib.FindShape("outer");
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->rootLinks.size(), 1u);
    EXPECT_EQ(outer->rootLinks[0], lib.FindShape("Inner"));
    ShapeEditList list;
    ShapeToEditList(*outer, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->code, SO_ROOT);
    EXPECT_EQ(list[1]->includedName, "Inner");
    EXPECT_EQ(list[1]->orientation, 1);
}

TEST_F(ShapeFileTest, DamagedAndForeignFiles)
{
    ShapeLibrary lib;
    lib.fileName = Path("Good.shp");
    lib.shapes.push_back(MakeShape("A", OneRect(), {0, 0, 16, 8}));
    lib.shapes.push_back(MakeShape("B", OneRect(), {0, 0, 16, 8}));
    ASSERT_EQ(lib.Write(), 0);
    std::vector<uint8_t> full = ReadBytes("Good.shp");
    // Tries each proper prefix, from the empty file to one byte short. A cut anywhere must fail
    // the read and leave no partly read shapes behind.
    for (size_t n = 0; n < full.size(); ++n) {
        WriteBytes("Cut.shp", std::vector<uint8_t>(full.begin(), full.begin() + n));
        ShapeLibrary cut;
        EXPECT_NE(cut.Read(Path("Cut.shp"), false), 0) << n;
        EXPECT_TRUE(cut.shapes.empty()) << n;
    }
    std::vector<uint8_t> negative = full;
    // Offset 24 is the shape count, directly after the header; a file without shapes is 28 bytes
    // long for the same reason.
    PutI32(negative.data() + 24, -5);
    WriteBytes("Negative.shp", negative);
    EXPECT_EQ(lib.Read(Path("Negative.shp"), true), kMsgReported);
    EXPECT_EQ(reports.ids.back(), 5355);

    // A damaged object block inside a shape ends the object walk, nothing more.
    std::vector<uint8_t> badBlock = OneRect();
    // Offset 6 is the first object's body length: 2 bytes of count, then 4 bytes into the object
    // header. The claimed million bytes reach far past the 26 in the block.
    PutI32(badBlock.data() + 6, 1000000);
    ShapeLibrary odd;
    odd.shapes.push_back(MakeShape("Odd", badBlock, {0, 0, 1, 1}));
    odd.ConvertOldObjects(11);
    EXPECT_EQ(StoredObjectCount(*odd.shapes[0]), 0);

    // A file that cannot be written is reported and the write fails.
    std::filesystem::create_directory(Path("Dir.shp"));
    lib.fileName = Path("Dir.shp");
    size_t before = reports.ids.size();
    EXPECT_EQ(lib.Write(), kMsgReported);
    EXPECT_EQ(reports.ids.size(), before + 1);

    ByteWriter cmp;
    // A header of another library kind gets the same message as the negative count above, whereas
    // a shape file with a version beyond the current 11 gets its own message, 14051.
    PutHeader(cmp, "CMP", 0x70000);
    WriteBytes("Comp.shp", cmp.bytes);
    EXPECT_EQ(lib.Read(Path("Comp.shp"), true), kMsgReported);
    EXPECT_EQ(reports.ids.back(), 5355);
    ByteWriter v12;
    PutHeader(v12, "SHP", 12);
    WriteBytes("Twelve.shp", v12.bytes);
    EXPECT_EQ(lib.Read(Path("Twelve.shp"), true), kMsgReported);
    EXPECT_EQ(reports.ids.back(), 14051);
}

// Blocks of the current version: those the program writes are read as stored but for the
// text objects' face indices; any other is rewritten as a block of an older version is.
TEST_F(ShapeFileTest, CurrentVersionBlocksKeptOrRewritten)
{
    // A stored object as a file may hold it, whatever its code and length.
    auto raw = [](std::vector<uint8_t> block, int code, const std::vector<uint8_t>& body) {
        // Starts a new block with a count of 0; the count is raised after the object is appended.
        // The block is passed by value, so calls can be nested and rect stays unchanged for the
        // next case.
        if (block.empty())
            block.assign(2, 0);
        uint8_t header[8];
        PutI16(header, code);
        PutI16(header + 2, 0);
        PutI32(header + 4, static_cast<int32_t>(body.size()));
        block.insert(block.end(), header, header + 8);
        block.insert(block.end(), body.begin(), body.end());
        PutI16(block.data(), GetI16(block.data()) + 1);
        return block;
    };
    const std::vector<uint8_t> rect = raw({}, SO_RECTANGLE, MakeRectBody(0, 0, 16, 8));
    // Face index 77 stands for one saved in another run. Reading must replace it with the index
    // "Courier" has now, found through the face name stored in the body, so the two bodies differ
    // only at offset 18.
    std::vector<uint8_t> staleText = MakeTextBody({0, 0, 20, 10}, 8, 77, 0, 0, "Courier", "Hi");
    std::vector<uint8_t> freshText = staleText;
    PutI16(freshText.data() + 18, FontFaceIndex("Courier"));
    std::vector<uint8_t> oldRoot(32, 0);  // an inclusion as versions 7 and 8 stored it
    PutI32(oldRoot.data(), 5);
    PutI16(oldRoot.data() + 8, 2);
    std::memcpy(oldRoot.data() + 10, "Box", 3);
    std::vector<uint8_t> newRoot = MakeRootBody("Box", 5, 0, 2);
    newRoot[10] = 'B';  // the converted body keeps the old one's first 12 bytes
    newRoot[11] = 'o';
    std::vector<uint8_t> trailing = rect;
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<uint8_t> overCounted = rect;
    // Claims three objects where one is stored; the rewritten block must carry the true count of
    // 1.
    PutI16(overCounted.data(), 3);
    const int32_t m = kMaxShapeCoordinate;
    // Holds a block as stored and as expected after conversion. Objects with unknown codes or
    // empty variable bodies vanish and the count drops with them, a 20-byte line is cut to 16
    // bytes, and a lone byte becomes an empty block with a zero count.
    struct Case {
        const char* what;
        std::vector<uint8_t> stored, read;
    } cases[] = {
        {"as written", raw(rect, SO_TEXT, staleText), raw(rect, SO_TEXT, freshText)},
        {"coordinate out of bounds", raw(rect, SO_LINE, MakeRectBody(0, 0, 2 * m, 8)),
         raw(rect, SO_LINE, MakeRectBody(0, 0, m, 8))},
        {"unknown code", raw(raw(rect, -9, std::vector<uint8_t>(16, 0)), SO_ELLIPSE, MakeRectBody(1, 2, 3, 4)),
         raw(rect, SO_ELLIPSE, MakeRectBody(1, 2, 3, 4))},
        {"fixed length too long", raw(rect, SO_LINE, std::vector<uint8_t>(20, 0)),
         raw(rect, SO_LINE, std::vector<uint8_t>(16, 0))},
        {"empty variable body", raw(rect, SO_POLY_OPEN, {}), rect},
        {"old inclusion", raw(rect, SO_ROOT, oldRoot), raw(rect, SO_ROOT, newRoot)},
        {"bytes after the last object", trailing, rect},
        {"count beyond the objects", overCounted, rect},
        {"one byte", {7}, {0, 0}},
    };
    for (const Case& c : cases) {
        ShapeLibrary lib;
        lib.shapes.push_back(MakeShape("Box", c.stored, {0, 0, 16, 8}));
        // Converts in memory with the current version number, so a mismatch points at the
        // conversion and not at file reading or writing.
        lib.ConvertOldObjects(kShapeFileVersion);
        EXPECT_EQ(lib.shapes[0]->block, c.read) << c.what;
    }
}

TEST_F(ShapeFileTest, CoordinatesNearTheIntLimitsAreBoundedOnRead)
{
    // The first value lies 255 below the largest 32-bit integer and can be negated; the second
    // cannot. A width such as big - (-big) would overflow unless the coordinates are bounded
    // first.
    const int32_t big = 0x7fffff00, low = INT32_MIN;
    ShapeLibrary lib;
    lib.fileName = Path("Far.shp");
    std::vector<uint8_t> block;
    AppendObject(block, MakeRectBody(-big, 0, big, 8), SO_RECTANGLE, 0);
    AppendObject(block, MakePolyBody({{low, 0}, {big, big}, {0, 8}}), SO_POLY_OPEN, 0);
    AppendObject(block, MakeBlockBody({0, 0, big, 16}, {{2, big, -8}, {4, 8, low}}), SO_BLOCK, 0);
    AppendObject(block, MakeArcBody({low, low, big, big}, {big, 4}, {low, 4}), SO_ARC, 0);
    AppendObject(block, MakeRootBody("Box", big, big, 1), SO_ROOT, 0);
    lib.shapes.push_back(MakeShape("Far", block, {low, low, big, big}));
    lib.shapes.push_back(MakeShape("Box", OneRect(), {0, 0, 16, big}));
    ASSERT_EQ(lib.Write(), 0);

    ShapeLibrary back;
    ASSERT_EQ(back.Read(Path("Far.shp"), true), 0);
    ASSERT_EQ(back.shapes.size(), 2u);
    const int32_t m = kMaxShapeCoordinate;
    EXPECT_EQ(back.shapes[0]->box, (Rect32{-m, -m, m, m}));
    EXPECT_EQ(back.shapes[1]->box, (Rect32{0, 0, 16, m}));
    ShapeEditList list;
    ShapeToEditList(*back.shapes[0], list);
    // Bounding changes the coordinates but drops no object: all five appended ones must still be
    // there.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]->rect, (Rect32{-m, 0, m, 8}));
    // Every position, also of the included shape, stays within a few bounds.
    std::function<void(const ShapeEditList&)> check = [&](const ShapeEditList& nodes) {
        for (const auto& n : nodes) {
            // Widened to 64 bits before taking the absolute value, because the absolute value of
            // the smallest 32-bit integer does not fit in 32 bits. The lambda is held in a
            // std::function so that it can call itself for the children.
            const Rect32 r = GetObjectRect(*n);
            for (int32_t v : {r.left, r.top, r.right, r.bottom})
                EXPECT_LE(std::abs(static_cast<int64_t>(v)), 4 * static_cast<int64_t>(m)) << n->code;
            check(n->children);
        }
    };
    check(list);
    // Turning the whole list about the origin keeps each size.
    TransformEditList(list, 1, 1, 0.0, 0.0);
    // A quarter turn swaps the sides: the rectangle 2 * m wide and 8 high becomes 8 wide and 2 * m
    // high.
    EXPECT_EQ(list[0]->rect.right - list[0]->rect.left, 8);
    EXPECT_EQ(list[0]->rect.bottom - list[0]->rect.top, 2 * m);
    check(list);
}

// Inputs that showed the overflow while fuzzing: a selector byte, then the file.
TEST_F(ShapeFileTest, FuzzedFilesWithCoordinatesNearTheIntLimits)
{
    // The inputs are found through the environment; without the variable the test fails instead of
    // passing with nothing checked.
    const char* data = std::getenv("OB7_TEST_DATA");
    ASSERT_TRUE(data && *data);
    for (const char* name : {"shp_rect_transform.bin", "shp_root_include.bin"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(data) + "/fuzz/" + name, std::ios::binary);
        std::vector<uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(input.size(), 1u);
        // Leaves out the selector byte, which is not part of the shape file; it is used further
        // down to choose the orientation.
        WriteBytes("in.shp", std::vector<uint8_t>(input.begin() + 1, input.end()));
        ShapeLibrary lib;
        ASSERT_EQ(lib.Read(Path("in.shp"), true), 0);
        ASSERT_FALSE(lib.shapes.empty());
        const int64_t bound = 4 * static_cast<int64_t>(kMaxShapeCoordinate);
        std::function<void(const ShapeEditList&)> check = [&](const ShapeEditList& nodes) {
            for (const auto& n : nodes) {
                const Rect32 r = GetObjectRect(*n);
                for (int32_t v : {r.left, r.top, r.right, r.bottom})
                    EXPECT_LE(std::abs(static_cast<int64_t>(v)), bound) << n->code;
                check(n->children);
            }
        };
        for (auto& shape : lib.shapes) {
            // The stored box must keep to the bound itself, while object rectangles are allowed
            // four times as much.
            for (int32_t v : {shape->box.left, shape->box.top, shape->box.right, shape->box.bottom})
                EXPECT_LE(std::abs(static_cast<int64_t>(v)), kMaxShapeCoordinate);
            ShapeEditList list;
            ShapeToEditList(*shape, list);
            check(list);
            // Bits 2 to 4 of the selector give an orientation from 0 to 7; a selector of 12, for
            // example, gives 3.
            TransformEditList(list, (input[0] >> 2) & 7, 1, 0.0, 0.0);
            check(list);
        }
    }
}

TEST_F(ShapeFileTest, CyclicInclusionsAreReportedAndCut)
{
    ShapeLibrary lib;
    lib.fileName = Path("Cycle.shp");
    // In each pair the first letter is the shape and the second the one it includes. A, B and C
    // form a ring, and D leads into it from outside without being part of it.
    for (const char* pair : {"AB", "BC", "CA", "DA"}) {
        std::vector<uint8_t> block;
        AppendObject(block, MakeRootBody(std::string(1, pair[1]), 0, 0, 0), SO_ROOT, 0);
        lib.shapes.push_back(MakeShape(std::string(1, pair[0]), block, {0, 0, 1, 1}));
    }
    ASSERT_EQ(lib.Write(), 0);
    ShapeLibrary back;
    ASSERT_EQ(back.Read(Path("Cycle.shp"), true), 0);
    // Stops the test unless there is exactly one report, since the next line reads the first text.
    // One report also means that D, which only reaches the ring, is not blamed.
    ASSERT_EQ(reports.ids, (std::vector<int>{14060}));
    EXPECT_NE(reports.texts[0].find("'C'"), std::string::npos);
    // The cut link remains as a null entry in rootLinks, so code that walks the links has to
    // expect null.
    EXPECT_EQ(back.FindShape("C")->rootLinks[0], nullptr);
    EXPECT_EQ(back.FindShape("D")->rootLinks[0], back.FindShape("A"));
    ShapeEditList list;
    ShapeToEditList(*back.FindShape("D"), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->children.size(), 1u);  // A holds B, B holds nothing drawable
}

TEST_F(ShapeFileTest, LookUpByNameAcrossLibraries)
{
    int a = AddShapeLibrary(Path("A.shp"));
    int b = AddShapeLibrary(Path("B.shp"));
    // Adding a path that differs only in case returns the existing index instead of a second
    // library.
    EXPECT_EQ(AddShapeLibrary(Path("a.SHP")), a);
    ShapeLibraryTable()[a].shapes.push_back(MakeShape("Same", OneRect(), {0, 0, 16, 8}));
    ShapeLibraryTable()[b].shapes.push_back(MakeShape("same", OneRect(), {0, 0, 16, 8}));
    ShapeLibraryTable()[b].shapes.push_back(MakeShape("Shape not Found", OneRect(), {0, 0, 16, 8}));
    // Both libraries hold this name in different case; the one added first wins.
    EXPECT_EQ(FindShapeByName("SAME"), ShapeLibraryTable()[a].shapes[0].get());
    EXPECT_EQ(FindShapeByName("automacro"), AutoMacroShape);
    // The reserved name yields the built-in default shape even though library b holds a shape
    // called that.
    EXPECT_EQ(FindShapeByName("SHAPE NOT FOUND"), &DefaultShape());
    EXPECT_EQ(FindShapeByName("nothing"), nullptr);
    EXPECT_TRUE(IsLibraryShape(ShapeLibraryTable()[b].shapes[0].get()));
    EXPECT_FALSE(IsLibraryShape(&DefaultShape()));
    EXPECT_EQ(DefaultShape().box, (Rect32{0, 0, 20, 20}));
    EXPECT_EQ(DefaultShape().block.size(), 26u);

    // Removing a library detaches the components that used its shapes.
    ComponentLibrary& comps = ComponentLibraryTable()[AddComponentLibrary(Path("C.cmp"))];
    ComponentDef* d = comps.Add();
    d->shapeName = "same";
    LinkComponentShapes();
    EXPECT_EQ(d->shape, ShapeLibraryTable()[a].shapes[0].get());
    RemoveShapeLibrary(a);
    // The link becomes null and is not moved to the shape "same" in the remaining library; that
    // would take another LinkComponentShapes.
    EXPECT_EQ(d->shape, nullptr);
}

TEST_F(ShapeFileTest, MissingShapesAreListedSixAtMost)
{
    ComponentLibrary& comps = ComponentLibraryTable()[AddComponentLibrary(Path("C.cmp"))];
    for (int i = 0; i < 7; ++i) {
        ComponentDef* d = comps.Add();
        d->name = "C" + std::to_string(i);
        d->shapeName = "Gone" + std::to_string(i);
    }
    std::string text = LinkComponentShapes();
    // Five line breaks separate six entries, with none after the last. Components count from C0,
    // so C6 is the seventh and must be missing from the text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find("Warning a Component C0 uses shape Gone0 which does not exist."), std::string::npos);
    EXPECT_EQ(text.find("C6"), std::string::npos);
    EXPECT_EQ(reports.ids.size(), 1u);  // shown once
}

TEST_F(ShapeFileTest, StartUpLoadsTheStandardLibrary)
{
    ShapeLibrary standard;
    standard.fileName = Path("Standard.shp");
    standard.shapes.push_back(MakeShape("A", OneRect(), {0, 0, 16, 8}));
    ASSERT_EQ(standard.Write(), 0);
    // Registering a library that does not exist keeps the table from being empty, so the first
    // load tries this one and does not turn to the standard library.
    AddShapeLibrary(Path("Missing.shp"));
    EXPECT_EQ(LoadShapeLibraries(), 0);
    EXPECT_TRUE(ShapeLibraryTable().empty());  // the only registered one failed
    EXPECT_EQ(reports.ids.size(), 1u);
    // The failed entry was removed, so this second call starts from an empty table and loads the
    // standard library. Both calls return 0; the failure shows only in the report and the table.
    EXPECT_EQ(LoadShapeLibraries(), 0);
    ASSERT_EQ(ShapeLibraryTable().size(), 1u);
    EXPECT_EQ(ShapeLibraryTable()[0].fileName, DefaultShapeLibraryPath());
    EXPECT_NE(FindShapeByName("a"), nullptr);
}
