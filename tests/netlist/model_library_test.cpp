/*
 * Checks that model libraries survive loading, saving and sorting, from the oldest binary layout
 * tried here (version 4) to the current one. Most tests assemble a file byte by byte, save it in a
 * directory of their own, load it and compare the parameters found by name. Loading must leave an
 * old file untouched; the conversion to the current layout comes with the first save, which also
 * keeps a backup. The remaining tests cover damaged files, duplicate names and the clean-up of
 * model names.
 */
#include "netlist/model_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/profile.h"
#include "sim/devices/model_types.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

// Little-endian byte writer for hand-made library files of every layout.
struct Bytes {
    std::vector<unsigned char> data;
    void I16(int v) { Raw(static_cast<int16_t>(v)); }
    void I32(int32_t v) { Raw(v); }
    void F32(float v) { Raw(v); }
    void F64(double v) { Raw(v); }
    // Writes a fixed-width field padded with zeros. A string as long as the field or longer is cut
    // and gets no terminator, which the version 4 test uses to store a 10-character name that
    // fills its field.
    void Text(const char* s, size_t field) {
        std::vector<char> f(field, 0);
        std::strncpy(f.data(), s, field);
        data.insert(data.end(), f.begin(), f.end());
    }
    // A 16-bit length and then the characters, without a terminator or padding: the form of the
    // parameter names in the current layout's name blocks.
    void Len16(const char* s) {
        I16(static_cast<int>(std::strlen(s)));
        data.insert(data.end(), s, s + std::strlen(s));
    }
    // Copies the value's bytes as they lie in memory, so the argument's type sets the field width
    // and the result is little-endian only on a little-endian machine. The wrappers above exist to
    // pin that type.
    template <class T> void Raw(T v) {
        auto* p = reinterpret_cast<unsigned char*>(&v);
        data.insert(data.end(), p, p + sizeof v);
    }
    // The tagged header takes 4 + 4 + 12 + 4 = 24 bytes, with the version at offset 4, where
    // HeaderVersion looks for it. The layouts of versions 4 and 5 have no tag and start with a
    // 16-bit version instead.
    void Header(int32_t version) {
        Text("LBR", 4);
        I32(version);
        Text(kProductName, 12);
        I32(0);
    }
    void Save(const fs::path& path) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a test loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    }
};

class ModelLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run in parallel out of each other's
        // files.
        dir = fs::temp_directory_path() / ("ob7_lbr_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // GoogleTest calls this after a failed ASSERT too, so the directory goes even when a test
    // stops early.
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
    // The looked-up index is used unchecked, so the name must exist in the table of the model's
    // own type.
    static double Value(const LibraryModel* m, const char* param) {
        return m->values[FindModelParam(m->modelType, param)];
    }
    fs::path dir;
};

// Gives the version of a tagged file, or -1 without the tag, which is how the tests tell that a
// file still has its old layout. The buffer starts zeroed, so a file shorter than 24 bytes, such
// as the 6-byte one below, is still compared safely.
int32_t HeaderVersion(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char header[24] = {};
    in.read(header, sizeof header);
    int32_t version;
    std::memcpy(&version, header + 4, 4);
    return std::strncmp(header, "LBR", 4) == 0 ? version : -1;
}

TEST_F(ModelLibraryTest, Version5BipolarIsRemappedAndConvertedWhenSaved) {
    Bytes b;
    b.I16(5); b.I16(1); b.I16(0);
    b.I16(52 * 4); b.Text("q2n_fit", 24); b.I16(kModelNpn); b.Text("fitted", 42);
    // Slot i holds (i + 1) / 10, so a value tells which slot it came from: 1.4 is slot 13. The
    // loader can't just widen the floats, since 0.2f becomes 0.200000003 as a double and the exact
    // comparisons below would fail.
    for (int i = 0; i < 52; ++i) b.F32(i == 0 ? 1e-14f : static_cast<float>(i + 1) * 0.1f);
    b.Save(dir / "fit.lbr");

    ModelLibrary lib;
    ASSERT_EQ(lib.Load(File("fit.lbr").c_str(), false), 0);
    ASSERT_EQ(lib.Count(), 1);
    const LibraryModel* m = lib.First();
    EXPECT_STREQ(m->name, "Q2N_FIT");
    EXPECT_STREQ(m->memo, "fitted");
    EXPECT_EQ(Value(m, "IS"), 1e-14);      // the float read back as the value typed
    EXPECT_EQ(Value(m, "BF"), 0.2);
    EXPECT_EQ(Value(m, "NC"), 1.3);        // stored 12
    EXPECT_EQ(Value(m, "NK"), 0.5);        // not in the old layout: default
    EXPECT_EQ(Value(m, "NS"), 1.0);
    EXPECT_EQ(Value(m, "RE"), 1.4);        // stored 13 went to 16
    EXPECT_EQ(m->values[54], 5.2);         // T_REL_LOCAL from stored 51

    // Reading writes nothing; the first save keeps the old file beside it.
    EXPECT_EQ(HeaderVersion(File("fit.lbr")), -1);
    EXPECT_FALSE(fs::exists(dir / "fit.A"));
    ASSERT_EQ(lib.Save(File("fit.lbr").c_str()), 0);
    EXPECT_EQ(HeaderVersion(File("fit.lbr")), kModelLibraryVersion);
    EXPECT_TRUE(fs::exists(dir / "fit.A"));
    // The file has the current layout by now, so a second save must not make another backup.
    ASSERT_EQ(lib.Save(File("fit.lbr").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "fit.B"));
    ModelLibrary again;
    ASSERT_EQ(again.Load(File("fit.lbr").c_str(), false), 0);
    EXPECT_EQ(Value(again.First(), "RE"), 1.4);
}

TEST_F(ModelLibraryTest, AConvertedLibraryKeepsItsSymbolicLink) {
    Bytes b;
    b.I16(5); b.I16(1); b.I16(0);
    b.I16(52 * 4); b.Text("q2n_fit", 24); b.I16(kModelNpn); b.Text("fitted", 42);
    for (int i = 0; i < 52; ++i) b.F32(0.5f);
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "lib");
    b.Save(dir / "real" / "fit.lbr");
    // A relative link target is resolved from the link's own directory, hence the step up out of
    // lib.
    fs::create_symlink("../real/fit.lbr", dir / "lib" / "fit.lbr");

    ModelLibrary lib;
    ASSERT_EQ(lib.Load(File("lib/fit.lbr").c_str(), false), 0);
    EXPECT_FALSE(fs::exists(dir / "real" / "fit.A"));
    ASSERT_EQ(lib.Save(File("lib/fit.lbr").c_str()), 0);
    // The save has to write through the link. Replacing the link with a new file would leave
    // real/fit.lbr in the old layout and split the library in two.
    EXPECT_TRUE(fs::is_symlink(dir / "lib" / "fit.lbr"));
    EXPECT_EQ(HeaderVersion(File("real/fit.lbr")), kModelLibraryVersion);
    EXPECT_TRUE(fs::exists(dir / "real" / "fit.A"));  // the old layout, beside the file
    EXPECT_FALSE(fs::exists(dir / "lib" / "fit.A"));
}

TEST_F(ModelLibraryTest, Version4PolarityMemoCountsAndNotGiven) {
    uint32_t notGiven = 0x5D88D14B;
    float notGivenFloat;
    // Copied bit for bit, so that the loader meets exactly this pattern and turns it into
    // ParamNotGiven.
    std::memcpy(&notGivenFloat, &notGiven, 4);
    Bytes b;
    b.I16(4); b.I16(3); b.I16(0);
    // Stored as NPN, but the memo starts with PNP and the model must load as kModelPnp. In this
    // layout slot 0 is BF and slot 9 is VAF.
    b.I16(40 * 4); b.Text("QP1", 10); b.I16(kModelNpn); b.Text("PNP part", 42);
    for (int i = 0; i < 40; ++i) b.F32(i == 0 ? 250.0f : i == 9 ? notGivenFloat : 1.0f);
    // The header counts three models but only two are kept. The loader still has to step over this
    // record's 8 bytes of values, or the diode after it would be read from the wrong place.
    b.I16(2 * 4); b.Text("TRN1", 10); b.I16(kModelTrn); b.Text("", 42);  // type 7: not read
    b.F32(1); b.F32(2);
    b.I16(1 * 4); b.Text("LONGNAME12345", 10); b.I16(kModelDiode); b.Text("", 42);
    b.F32(2e-9f);
    b.Save(dir / "old.lbr");

    ModelLibrary lib;
    ASSERT_EQ(lib.Load(File("old.lbr").c_str(), false), 0);
    ASSERT_EQ(lib.Count(), 2);
    const LibraryModel* q = lib.First();
    EXPECT_EQ(q->modelType, kModelPnp);
    EXPECT_EQ(Value(q, "BF"), 250.0);
    EXPECT_EQ(Value(q, "VAF"), ParamNotGiven);
    const LibraryModel* d = ModelLibrary::Next(q);
    EXPECT_STREQ(d->name, "LONGNAME12");
    EXPECT_EQ(Value(d, "IS"), 2e-9);
    EXPECT_EQ(Value(d, "RS"), 0.0);  // default
}

TEST_F(ModelLibraryTest, Version5UnknownLayoutKeepsDefaults) {
    Bytes b;
    b.I16(5); b.I16(1); b.I16(0);
    // Ten values fit no known diode layout, so the 99s are dropped while the model itself stays,
    // with its defaults.
    b.I16(10 * 4); b.Text("D1", 24); b.I16(kModelDiode); b.Text("", 42);
    for (int i = 0; i < 10; ++i) b.F32(99.0f);
    b.Save(dir / "d.lbr");
    ModelLibrary lib;
    ASSERT_EQ(lib.Load(File("d.lbr").c_str(), false), 0);
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(Value(lib.First(), "IS"), 1e-14);
}

TEST_F(ModelLibraryTest, Version60001Level8DropsTheTail) {
    Bytes b;
    b.Header(0x60001);
    for (int i = 0; i < 256; ++i) b.data.push_back(0);
    // The model count follows the 256 bytes directly; the current layout puts a count of name
    // blocks before it.
    b.I32(1);
    b.I16(424 * 8); b.Text("MN", 24); b.I16(kModelNmos8); b.Text("", 42);
    // Each value equals its index, so slot 417 must read 417 and slot 418, the first one dropped,
    // must show the default instead of 418.
    for (int i = 0; i < 424; ++i) b.F64(i);
    b.Save(dir / "l8.lbr");
    ModelLibrary lib;
    ASSERT_EQ(lib.Load(File("l8.lbr").c_str(), false), 0);
    const LibraryModel* m = lib.First();
    EXPECT_EQ(m->values[417], 417.0);
    EXPECT_EQ(m->values[418], ModelTypeRow(kModelNmos8).params[418].defaultValue.real);
}

TEST_F(ModelLibraryTest, CurrentLayoutRoundTripsAndMapsNamesOfOtherTables) {
    ModelLibrary lib;
    LibraryModel* d = lib.AddModel(kModelDiode);
    std::strcpy(d->name, "DX");
    std::strcpy(d->memo, "a diode");
    d->values[FindModelParam(kModelDiode, "BV")] = 75;
    LibraryModel* out = lib.AddModel(kModelDOutput);
    std::strcpy(out->name, "ADC1");
    ASSERT_EQ(lib.Save(File("new.lbr").c_str()), 0);
    EXPECT_FALSE(lib.modified);

    ModelLibrary back;
    ASSERT_EQ(back.Load(File("new.lbr").c_str(), false), 0);
    ASSERT_EQ(back.Count(), 2);
    const LibraryModel* d2 = back.First();
    EXPECT_STREQ(d2->name, "DX");
    EXPECT_STREQ(d2->memo, "a diode");
    // A byte comparison over the whole parameter table: doubles must come back without any
    // rounding. It reads d after a later AddModel and a save, so a library's entries must not move
    // in memory.
    EXPECT_EQ(0, std::memcmp(d2->values, d->values, sizeof(double) * ModelTypeRow(kModelDiode).paramCount));
    EXPECT_EQ(ModelLibrary::Next(d2)->values[FindModelParam(kModelDOutput, "S1NAME")] ==
                  out->values[FindModelParam(kModelDOutput, "S1NAME")], true);

    // A name block of an older table: an alias and a missing parameter.
    Bytes b;
    b.Header(kModelLibraryVersion);
    for (int i = 0; i < 256; ++i) b.data.push_back(0);
    b.I32(1);
    // Values belong to the names listed here, not to positions in today's table: 55 goes to VAF
    // through its alias VA, 300 to BF, and IS, which isn't listed, takes its default.
    b.I32(kModelNpn); b.I32(2); b.Len16("VA"); b.Len16("BF");
    b.I32(1);
    b.I16(2 * 8); b.Text("Q1", 24); b.I16(kModelNpn); b.Text("", 42);
    b.F64(55); b.F64(300);
    b.Save(dir / "alias.lbr");
    ModelLibrary a;
    ASSERT_EQ(a.Load(File("alias.lbr").c_str(), false), 0);
    EXPECT_EQ(Value(a.First(), "VAF"), 55.0);
    EXPECT_EQ(Value(a.First(), "BF"), 300.0);
    EXPECT_EQ(Value(a.First(), "IS"), 1e-16);
}

TEST_F(ModelLibraryTest, EmptyLibraryFileLayout) {
    ModelLibrary lib;
    ASSERT_EQ(lib.Save(File("empty.lbr").c_str()), 0);
    // Header, the 256 bytes, the name block count and the model count: 288 bytes, with no room for
    // a name block.
    EXPECT_EQ(fs::file_size(dir / "empty.lbr"), 24u + 256u + 4u + 4u);
    EXPECT_TRUE(IsModelLibraryFile(File("empty.lbr").c_str()));
}

TEST_F(ModelLibraryTest, SortIsNaturalAndDropsDuplicatesAndNameless) {
    ModelLibrary lib;
    // Of the five models added, the nameless one and one of the two spellings of Q2N2222 are
    // dropped, which leaves three. Natural order compares 2222 with 10000 as numbers; plain text
    // order would put Q2N10000 first.
    for (const char* name : {"Q2N10000", "Q2N2222", "", "q2n2222"}) std::strcpy(lib.AddModel(kModelNpn)->name, name);
    std::strcpy(lib.AddModel(kModelDiode)->name, "D1");
    lib.Sort();
    ASSERT_EQ(lib.Count(), 3);
    EXPECT_STREQ(lib.FindNth(kModelDiode, 0)->name, "D1");
    EXPECT_EQ(lib.First()->modelType, kModelDiode);
    EXPECT_STREQ(lib.FindNth(kModelNpn, 0)->name, "Q2N2222");
    EXPECT_STREQ(lib.FindNth(kModelNpn, 1)->name, "Q2N10000");
    // The result is the position among models of that type, as FindNth counts: 1 here, although
    // the diode makes it the third model of the library. Case is ignored, but the type must match.
    EXPECT_EQ(FindModelInLibrary(lib, "q2n10000", kModelNpn), 1);
    EXPECT_EQ(FindModelInLibrary(lib, "Q2N10000", kModelPnp), -1);
}

TEST_F(ModelLibraryTest, DamagedFilesFailCleanly) {
    Bytes good;
    good.Header(kModelLibraryVersion);
    for (int i = 0; i < 256; ++i) good.data.push_back(0);
    good.I32(0);
    good.I32(1);
    good.I16(31 * 8); good.Text("D1", 24); good.I16(kModelDiode); good.Text("", 42);
    for (int i = 0; i < 31; ++i) good.F64(1);

    struct Case { const char* name; std::vector<unsigned char> bytes; };
    std::vector<Case> cases;
    // Losing 20 bytes cuts into the last three of the 31 doubles.
    cases.push_back({"truncated", {good.data.begin(), good.data.end() - 20}});
    cases.push_back({"short header", {good.data.begin(), good.data.begin() + 10}});
    Bytes wrongTag = good;
    std::memcpy(wrongTag.data.data(), "XYZ", 3);
    cases.push_back({"wrong tag", wrongTag.data});
    Bytes negative;
    negative.I16(5); negative.I16(-3); negative.I16(0);
    cases.push_back({"negative count", negative.data});
    Bytes hugeCount = good;
    const unsigned char most[4] = {0xff, 0xff, 0xff, 0x7f};
    // The model count sits after the header, the 256 bytes and the name block count, at offset
    // 284. It becomes 2147483647 while the file holds one model.
    for (int i = 0; i < 4; ++i) hugeCount.data.at(24 + 256 + 4 + i) = most[i];
    cases.push_back({"huge count", hugeCount.data});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = File("bad.lbr");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        ModelLibrary lib;
        EXPECT_NE(lib.Load(file.c_str(), false), 0);
        // A failed load must leave nothing behind, not even the complete model that the huge count
        // case starts with.
        EXPECT_EQ(lib.Count(), 0);
        EXPECT_EQ(fs::file_size(file), c.bytes.size());  // never rewritten
    }
}

// All 26 backup names from full.A to full.Z are taken. Loading an old library without models must
// still succeed and leave its three 16-bit words as they were.
TEST_F(ModelLibraryTest, OldFileIsLeftAloneWhenNoBackupNameIsFree) {
    Bytes b;
    b.I16(5); b.I16(0); b.I16(0);
    b.Save(dir / "full.lbr");
    for (char c = 'A'; c <= 'Z'; ++c) std::ofstream(dir / (std::string("full.") + c)) << "x";
    ModelLibrary lib;
    EXPECT_EQ(lib.Load(File("full.lbr").c_str(), false), 0);
    EXPECT_EQ(fs::file_size(dir / "full.lbr"), 6u);
    EXPECT_EQ(HeaderVersion(File("full.lbr")), -1);
}

TEST(ModelLibraryNames, SanitizeModelName) {
    char text[] = "  q2n 2222-a.b ";
    // Outer blanks go, letters become capitals, and the inner blank and the dot each turn into an
    // underscore, while the hyphen stays.
    EXPECT_STREQ(SanitizeModelName(text), "Q2N_2222-A_B");
    EXPECT_FALSE(CanStoreInLibrary(kModelUio));
    EXPECT_TRUE(CanStoreInLibrary(kModelNmos8));
}

}  // namespace
