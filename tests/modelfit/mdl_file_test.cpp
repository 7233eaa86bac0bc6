// Data files: the version-3 layout byte by byte, files written and read back equal,
// the older record versions, and files whose counts cannot be right.

#include <gtest/gtest.h>

#include <filesystem>

#include "modelfit/mdl_file.h"
#include "modelfit/model_defaults.h"
#include "modelfit_test_files.h"

namespace ob7::modelfit {
namespace {

using test::At;
using test::Bytes;

// Exercises the reader and writer of data files, both in memory (MdlData, ReadMdlData) and on disk
// (WriteMdlFile, ReadMdlFile). Parts are built by hand or spelled out as raw bytes, sent through
// one side, and compared with expected bytes, with single fields or, through ExpectSameParts, with
// the parts read back. OldRecord supplies version-1 and version-2 records, and the tests that save
// such parts again expect version 3. The fixture runs AllocModelDefaults before each test, ahead
// of the NewPart and FindParam calls in the bodies.
class MdlFile : public ::testing::Test {
protected:
    void SetUp() override { AllocModelDefaults(); }
};

void ExpectSameParts(const PartList& a, const PartList& b) {
    // The size check keeps j inside b in the loop below. A failed ASSERT returns from this helper
    // only, so the calling test carries on after it.
    ASSERT_EQ(a.size(), b.size());
    auto j = b.begin();
    for (const ModelDataPart& p : a) {
        const ModelDataPart& q = *j++;
        EXPECT_EQ(p.DeviceType, q.DeviceType);
        EXPECT_EQ(p.Polarity, q.Polarity);
        EXPECT_EQ(p.Texts, q.Texts);
        EXPECT_EQ(p.Params, q.Params);
        // Only the graphs that the part's device type has are compared; the bound comes from p, so
        // a differing type in q is reported above but does not stop the loop.
        for (int g = 0; g < GraphCount[p.DeviceType]; ++g) {
            EXPECT_EQ(p.Cond1[g], q.Cond1[g]);
            EXPECT_EQ(p.Cond2[g], q.Cond2[g]);
            EXPECT_EQ(p.PointCount[g], q.PointCount[g]);
            EXPECT_EQ(p.ColumnX[g], q.ColumnX[g]);
            EXPECT_EQ(p.ColumnY[g], q.ColumnY[g]);
            EXPECT_EQ(p.ColumnZ[g], q.ColumnZ[g]);
        }
    }
}

// A diode with two rows on its first graph and a MOSFET with a three-column graph.
PartList SampleParts() {
    PartList parts;
    ModelDataPart& diode = parts.emplace_back(NewPart(kDiode, 1));
    // The lengths 6, 8, 18 and 0 are built into the offsets of
    // FilesThatCannotBeRightAreRefusedWhole, so a changed text here means changing the sum there.
    diode.Texts = {"1N4148", "free one", "Small signal diode", ""};
    // The row count goes in before AllocateColumns, which gets nothing but the part to size the
    // columns from.
    diode.PointCount[0] = 2;
    AllocateColumns(diode);
    diode.ColumnX[0] = {0.6, 0.7};
    diode.ColumnY[0] = {1e-4, 1e-3};
    diode.Params[1] = 2.5e-9;
    ModelDataPart& mos = parts.emplace_back(NewPart(kMosfet, 2));
    mos.Texts[0] = "IRF9540";
    mos.PointCount[2] = 3;
    AllocateColumns(mos);
    mos.ColumnX[2] = {1, 2, 3};
    mos.ColumnY[2] = {0.1, 0.2, 0.3};
    mos.ColumnZ[2] = {5, 5, 10};
    mos.Cond1[4] = 30;
    return parts;
}

TEST_F(MdlFile, Version3LayoutByteByByte) {
    PartList parts;
    ModelDataPart& diode = parts.emplace_back(NewPart(kDiode, 1));
    diode.Texts[0] = "D1";
    // The single row sits on the last of the four graphs, so the image shows both an empty graph
    // and a filled one.
    diode.PointCount[3] = 1;
    AllocateColumns(diode);
    diode.ColumnX[3][0] = 0.5;
    diode.ColumnY[3][0] = 4e-9;
    const std::vector<unsigned char> image = MdlData(parts);
    Bytes expected;
    // The version takes 2 bytes, then come the part count at offset 2, the device type at 6 and
    // the polarity at 10, with no padding between them.
    expected.Add<int16_t>(3).Add<int32_t>(1).Add<int32_t>(0).Add<int32_t>(1);
    // Each text is a 2-byte length and its characters without a zero byte; an empty text is the
    // length alone.
    expected.Add<int16_t>(2).Raw("D1").Add<int16_t>(0).Add<int16_t>(0).Add<int16_t>(0);
    expected.Add<int32_t>(4);
    // A graph without rows is 20 bytes: two conditions and a zero count, with no column data,
    // although in memory its columns may hold one double.
    for (int g = 0; g < 3; ++g) expected.Add<double>(0).Add<double>(0).Add<int32_t>(0);
    expected.Add<double>(0).Add<double>(0).Add<int32_t>(1).Add<double>(0.5).Add<double>(4e-9);
    expected.Add<int32_t>(31);
    for (double v : diode.Params) expected.Add<double>(v);
    EXPECT_EQ(image, expected.data);
}

TEST_F(MdlFile, WrittenFileReadsBackEqual) {
    const std::string path = test::FreshFolder() + "/parts.mdl";
    MdlDocument written;
    written.Parts = SampleParts();
    written.Modified = true;
    ASSERT_EQ(WriteMdlFile(written, path), 0);
    // A successful save clears the flag and takes the path as title;
    // AFailedSaveKeepsTheDocumentModified holds the opposite case.
    EXPECT_FALSE(written.Modified);
    EXPECT_EQ(written.Title, path);
    MdlDocument read;
    ASSERT_EQ(ReadMdlFile(read, path), 0);
    EXPECT_FALSE(read.Modified);
    ExpectSameParts(written.Parts, read.Parts);
    // A graph of no rows reads back with one-double columns.
    EXPECT_EQ(read.Parts.front().ColumnX[1].size(), 1u);
    // Saved again, the file is the same byte for byte.
    EXPECT_EQ(MdlData(read.Parts), test::ReadBytes(path));
}

// A version-1 or -2 record: integers, reals and text lengths as floats, rows together.
Bytes OldRecord(int deviceType, int polarity, const std::vector<std::vector<float>>& graphs,
                const std::vector<float>& params, const std::string& name) {
    Bytes r;
    // Writes the fields in the order in which the reader takes them; there is no part count, as
    // old files are just a version word followed by records.
    r.Add<float>(deviceType).Add<float>(polarity);
    // Text 0 with its zero byte, padded to 4; the other three empty.
    r.Add<float>(name.size() + 1).Raw(name).Add<char>(0);
    while ((r.data.size() % 4) != 0) r.Add<char>(0);
    // An empty text is a zero length with no bytes after it, not even the zero byte that text 0
    // carries.
    for (int t = 0; t < 3; ++t) r.Add<float>(0);
    r.Add<float>(graphs.size());
    for (const auto& rows : graphs) {
        r.Add<float>(1.5f).Add<float>(2.5f);                 // conditions
        // The rows vector holds x, y pairs, so 10 values are 5 rows and 4 is stored. An empty
        // vector would store -1; a record without graphs passes an empty graph list instead.
        r.Add<float>(static_cast<float>(rows.size() / 2) - 1);  // rows - 1
        for (float v : rows) r.Add<float>(v);
    }
    r.Add<float>(params.size());
    for (float v : params) r.Add<float>(v);
    // Records have a fixed size, which puts the second one of a file at 2 + kMdlRecordSize
    // whatever the first one holds.
    return r.PadTo(kMdlRecordSize);
}

#ifdef OB7_MODEL_EXE
// A data file of version 1 or 2 cut short anywhere in its records is refused with its
// name: `model @file` leaves the file as it was and the line fails.
TEST_F(MdlFile, ACutOldFileIsRefusedAndNeverSavedOver) {
    const std::string folder = test::FreshFolder();
    std::filesystem::create_directories(folder + "/library");
    const std::string path = folder + "/library/CUT.MDL";
    test::WriteText(folder + "/library/cut.cmd", "cut\n");
    const std::vector<float> rows = {1, 10, 2, 20};
    const std::vector<float> params(31, 0.0f);
    // Both old versions are tried because neither file starts with a part count that could show
    // that a record is missing.
    for (int16_t version : {1, 2}) {
        Bytes whole;
        whole.Add<int16_t>(version);
        for (const char* name : {"ONE", "TWO"}) {
            const Bytes record = OldRecord(kDiode, 1, {rows}, params, name);
            whole.data.insert(whole.data.end(), record.data.begin(), record.data.end());
        }
        // The cuts leave one byte of the first record, 512 bytes after the version word, one byte
        // of the second record, and all but the last byte of the file. The third has a complete
        // first record, which must not be accepted on its own.
        for (size_t cut : {size_t(3), size_t(2 + 512), size_t(2 + kMdlRecordSize + 1), whole.data.size() - 1}) {
            const std::vector<unsigned char> bytes(whole.data.begin(), whole.data.begin() + static_cast<long>(cut));
            test::WriteBytes(path, bytes);
            EXPECT_EQ(test::RunModel(folder, "@library/cut.cmd"), 1) << version << " cut at " << cut;
            // Had the file been taken as readable, the batch could have saved the shortened
            // contents over it; equal bytes show that nothing was written.
            EXPECT_EQ(test::ReadBytes(path), bytes) << version << " cut at " << cut;
            EXPECT_NE(test::ReadText(folder + "/library/cut.LOG").find("Bad format in loading file '" + path + "'."),
                      std::string::npos)
                << test::ReadText(folder + "/library/cut.LOG");
        }
    }
}
#endif

TEST_F(MdlFile, Version2RecordsAddOneRowAndReadRowByRow) {
    Bytes file;
    file.Add<int16_t>(2);
    std::vector<float> rows = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50};  // 5 rows, stored count 4
    std::vector<float> params(31, 0.0f);
    params[1] = 1e-12f;
    Bytes record = OldRecord(kDiode, 1, {rows}, params, "OLD");
    file.data.insert(file.data.end(), record.data.begin(), record.data.end());
    PartList parts;
    // Starts as true so that the false expected below can only come from the reader. Version 2
    // does not count as converted, while a version-1 file leaves its document modified.
    bool converted = true;
    ASSERT_EQ(ReadMdlData(file.data.data(), file.data.size(), parts, &converted), 0);
    EXPECT_FALSE(converted);
    ASSERT_EQ(parts.size(), 1u);
    const ModelDataPart& part = parts.front();
    EXPECT_EQ(part.Texts[0], "OLD");
    EXPECT_EQ(part.PointCount[0], 5);
    // The fifth row exists only if one is added to the stored 4. Read column by column, the ten
    // values would give 3 here but still 50 for y, so the x check is the one that tells the two
    // orders apart.
    EXPECT_EQ(part.ColumnX[0][4], 5);
    EXPECT_EQ(part.ColumnY[0][4], 50);
    EXPECT_EQ(part.Cond1[0], 1.5);
    // The stored value was a float, so it is compared at float precision; widened to double it is
    // not exactly 1e-12.
    EXPECT_FLOAT_EQ(static_cast<float>(part.Params[1]), 1e-12f);
    // Written back (as version 3) it reads the same.
    const std::vector<unsigned char> image = MdlData(parts);
    EXPECT_EQ(test::At<int16_t>(image, 0), 3);
    PartList again;
    ASSERT_EQ(ReadMdlData(image.data(), image.size(), again, nullptr), 0);
    ExpectSameParts(parts, again);
}

TEST_F(MdlFile, Version1DiodeTakesTheOlderParameterOrder) {
    Bytes file;
    file.Add<int16_t>(1);
    // IS RS N TT CJO VJ M EG XTI KF AF FC BV IBV RL
    const std::vector<float> stored = {2e-14f, 0.5f, 1.8f, 4e-9f, 1e-12f, 0.7f, 0.4f, 1.1f, 3, 0, 1, 0.5f, 100, 1e-10f, 1e6f};
    // The record has no graphs and only 15 parameters, yet the part must come out with the full
    // 31.
    Bytes record = OldRecord(kDiode, 1, {}, stored, "V1");
    file.data.insert(file.data.end(), record.data.begin(), record.data.end());
    const std::string path = test::FreshFolder() + "/old.mdl";
    test::WriteBytes(path, file.data);
    MdlDocument document;
    ASSERT_EQ(ReadMdlFile(document, path), 0);
    EXPECT_TRUE(document.Modified);  // saving writes version 3
    const ModelDataPart& part = document.Parts.front();
    ASSERT_EQ(part.Params.size(), 31u);
    // Values are looked up by name because a parameter's position in the part need not be its
    // position in the old record.
    EXPECT_FLOAT_EQ(static_cast<float>(part.Params[FindParam(1, "IS")]), 2e-14f);
    EXPECT_FLOAT_EQ(static_cast<float>(part.Params[FindParam(1, "RS")]), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(part.Params[FindParam(1, "N")]), 1.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(part.Params[FindParam(1, "RL")]), 1e6f);
    // Parameters version 1 did not have take the table defaults.
    EXPECT_EQ(part.Params[FindParam(1, "NR")], 2);
    EXPECT_EQ(part.Params[FindParam(1, "ISR")], 0);
    EXPECT_EQ(part.Params[30], ParamNotGiven);
    // Written back it is a version-3 file that reads the same.
    ASSERT_EQ(WriteMdlFile(document, path), 0);
    // The path held a version-1 file until now, so this also shows that the save replaced it.
    EXPECT_EQ(test::At<int16_t>(test::ReadBytes(path), 0), 3);
    MdlDocument again;
    ASSERT_EQ(ReadMdlFile(again, path), 0);
    ExpectSameParts(document.Parts, again.Parts);
}

TEST_F(MdlFile, Version1PositionMapsOfEveryKind) {
    // Stored value i is i + 1; the named parameter must receive it.
    struct { int type, polarity, count, stored; const char* name; } cases[] = {
        {kBjt, 1, 40, 0, "BF"}, {kBjt, 2, 40, 3, "IS"}, {kBjt, 1, 40, 39, "FC"}, {kBjt, 1, 40, 26, "RE"},
        {kJfet, 2, 12, 1, "BETA"}, {kJfet, 1, 12, 11, "FC"}, {kCore, 1, 9, 4, "MS"}, {kCore, 1, 9, 8, "K"},
        {kOpamp, 1, 20, 19, "IOSC"}, {kMosfet, 1, 52, 51, "TT"}, {kDiode, 1, 15, 14, "RL"}};
    for (const auto& c : cases) {
        Bytes file;
        file.Add<int16_t>(1);
        std::vector<float> stored(c.count);
        // Numbering from 1 keeps a stored value from looking like a zero default. For the second
        // case, stored[3] is 4, so IS of that part must be 4; integers this small are exact as
        // floats.
        for (int i = 0; i < c.count; ++i) stored[i] = static_cast<float>(i + 1);
        Bytes record = OldRecord(c.type, c.polarity, {}, stored, "P");
        file.data.insert(file.data.end(), record.data.begin(), record.data.end());
        PartList parts;
        ASSERT_EQ(ReadMdlData(file.data.data(), file.data.size(), parts, nullptr), 0) << c.name;
        const ModelDataPart& part = parts.front();
        // The kind is taken from the part just read, so a wrongly read type or polarity would also
        // send the lookup to another table.
        EXPECT_EQ(part.Params[FindParam(ModelKind(part), c.name)], c.stored + 1) << c.type << " " << c.name;
    }
}

TEST_F(MdlFile, FilesThatCannotBeRightAreRefusedWhole) {
    const std::vector<unsigned char> good = MdlData(SampleParts());
    // Patches four bytes in a copy, leaving the good image as it was for the next case. The copy
    // goes through memcpy because fields are not aligned: the graph count is at offset 54.
    auto withInt = [&](std::size_t offset, int32_t value) {
        std::vector<unsigned char> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // Offsets in the first (diode) part: type 6, polarity 10, texts from 14.
    const std::size_t texts = 14 + 2 + 6 + 2 + 8 + 2 + 18 + 2;
    const std::size_t graphCount = texts;
    // Skips the 4-byte graph count and the two 8-byte conditions of the first graph: 54 + 4 + 16 =
    // 74.
    const std::size_t firstRows = graphCount + 4 + 16;
    // Each case spoils one thing. 1002 rows is refused as a count, whereas 1000 rows of two
    // columns would need 16,000 bytes that the image does not have. The cut of 8 bytes removes the
    // last parameter of the second part.
    struct { const char* what; std::vector<unsigned char> bytes; } cases[] = {
        {"version 4", [&] { auto b = good; b[0] = 4; return b; }()},
        {"version 0", [&] { auto b = good; b[0] = 0; return b; }()},
        {"one byte", {3}},
        {"device type 6", withInt(6, 6)},
        {"device type -1", withInt(6, -1)},
        {"graph count 11", withInt(graphCount, 11)},
        {"graph count -1", withInt(graphCount, -1)},
        {"rows 1002", withInt(firstRows, 1002)},
        {"rows -1", withInt(firstRows, -1)},
        {"rows beyond the file", withInt(firstRows, 1000)},
        {"part count beyond the parts", withInt(2, 3)},
        {"part count -1", withInt(2, -1)},
        {"text length -1", [&] { auto b = good; b[14] = 0xFF; b[15] = 0xFF; return b; }()},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 8)},
    };
    for (const auto& c : cases) {
        PartList parts;
        // A part placed in the list beforehand shows that a refused file leaves the caller's list
        // with its one part, even if some parts were read before the fault was met.
        parts.emplace_back(NewPart(kCore, 1));
        EXPECT_EQ(ReadMdlData(c.bytes.data(), c.bytes.size(), parts, nullptr), kMsgMdlBadFormat) << c.what;
        EXPECT_EQ(parts.size(), 1u) << c.what;
    }
    // The unchanged image reads.
    PartList parts;
    // Reading the untouched image shows that the refusals above come from the patches and not from
    // the image itself.
    EXPECT_EQ(ReadMdlData(good.data(), good.size(), parts, nullptr), 0);
    EXPECT_EQ(parts.size(), 2u);
}

TEST_F(MdlFile, ParameterCountAboveTheKindIsRefusedAndBelowTakesDefaults) {
    PartList one;
    one.emplace_back(NewPart(kCore, 1));
    std::vector<unsigned char> image = MdlData(one);
    // The image ends with the core's 13 doubles, preceded by their 4-byte count; the check below
    // guards this sum against a change in the table.
    const std::size_t countAt = image.size() - 13 * 8 - 4;
    ASSERT_EQ(At<int32_t>(image, countAt), 13);
    std::vector<unsigned char> more = image;
    int32_t fourteen = 14;
    std::memcpy(more.data() + countAt, &fourteen, 4);
    // Adds room for a fourteenth value, so the refusal is due to the count and not to the data
    // ending early.
    more.resize(more.size() + 8);
    PartList parts;
    EXPECT_EQ(ReadMdlData(more.data(), more.size(), parts, nullptr), kMsgMdlBadFormat);
    // Two values only: the rest are the kind's defaults.
    std::vector<unsigned char> fewer(image.begin(), image.begin() + countAt);
    Bytes tail;
    // Replaces the count and values cut off above: the second value, 8, lands in Params[1], and
    // Params[5] has nothing stored for it.
    tail.Add<int32_t>(2).Add<double>(7).Add<double>(8);
    fewer.insert(fewer.end(), tail.data.begin(), tail.data.end());
    ASSERT_EQ(ReadMdlData(fewer.data(), fewer.size(), parts, nullptr), 0);
    EXPECT_EQ(parts.front().Params[1], 8);
    EXPECT_EQ(parts.front().Params[5], 400000);  // MS
}

TEST_F(MdlFile, AFailedSaveKeepsTheDocumentModified) {
    MdlDocument document;
    document.Parts = SampleParts();
    document.Modified = true;
    document.Title = "untouched";
    // A missing folder is made; one that is a file cannot be.
    const std::string folder = test::FreshFolder();
    test::WriteText(folder + "/plain", "a file\n");
    // The folder part of this path is the plain file written above, so it can be neither used nor
    // created.
    EXPECT_EQ(WriteMdlFile(document, folder + "/plain/x.mdl"), 15055);
    EXPECT_TRUE(document.Modified);
    EXPECT_EQ(document.Title, "untouched");
}

TEST_F(MdlFile, MissingFileGivesTheErrnoCode) {
    MdlDocument document;
    // System errors are reported as 16000 plus errno; with ENOENT being 2 this is the 16002 that
    // the batch tests look for in the log.
    EXPECT_EQ(ReadMdlFile(document, test::FreshFolder() + "/none.mdl"), 16000 + ENOENT);
}

TEST_F(MdlFile, NewDocumentHasOnePartOfTheLastChosenKind) {
    LastAddPartChoice = 2;  // PNP
    MdlDocument document;
    NewMdlDocument(document, "/tmp/fresh");
    // The choice is a global, so it is put back before the first assertion; a failing ASSERT would
    // otherwise leave it set for later tests.
    LastAddPartChoice = 0;
    EXPECT_EQ(document.Title, "/tmp/fresh.MDL");
    ASSERT_EQ(document.Parts.size(), 1u);
    EXPECT_EQ(ModelKind(document.Parts.front()), 15);
    // CurrentPart must point at the element inside the document's own list, hence the comparison
    // of addresses.
    EXPECT_EQ(document.CurrentPart, &document.Parts.front());
    EXPECT_TRUE(document.Modified);
}

}  // namespace
}  // namespace ob7::modelfit
