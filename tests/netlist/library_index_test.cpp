/*
 * Runs library searches against real files in a temporary program folder and checks both the
 * statements found and the index files left on disk. A test first names a library with
 * AddLibraryReference, which succeeds even for a faulty one; the search that follows builds or
 * reads the index, so faults and rebuilds show up there. Models found are added to tables.models,
 * and the search returns their place in it. To send a later search back to the files, the tests
 * clear the libraries and models and name the library again.
 */
#include "netlist/library_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "circuit/circuit_file.h"
#include "fake_circuit.h"
#include "foundation/message_codes.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "foundation/textfile.h"
#include "netlist/circuit_tables.h"
#include "netlist/model_library.h"
#include "report_capture.h"
#include "shipped_data.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

// A temporary program folder holding the shipped NOM.LIB and SAMPLE.LBR.
class LibraryIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        home = fs::temp_directory_path() / ("ob7_lib_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers must go first: copy_file without options throws when its target exists.
        fs::remove_all(home);
        fs::create_directories(home / "library");
        const fs::path data = ShippedDataDir();
        fs::copy_file(data / "NOM.LIB", home / "NOM.LIB");
        fs::copy_file(data / "SAMPLE.LBR", home / "library" / "SAMPLE.LBR");
        ::setenv("OB7_HOME", home.c_str(), 1);
        // The user's copies of the program files stay with this program folder.
        ::setenv("XDG_CONFIG_HOME", (std::filesystem::path(home) / "user").c_str(), 1);
        // The environment is set before the folders are looked up, since the tests expect both the
        // program files and the user's files under home.
        GetModuleFolder();
        SetDefaultFolders();
        circuit.title = (home / "test.cir").string();
        InitGlobalScope(tables);
    }
    void TearDown() override { fs::remove_all(home); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next call. Binary mode keeps "\r\n" and "\n" as the test wrote them.
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // Moves a file's time by whole seconds, as an edit some time later would.
    void Age(const fs::path& path, int seconds) {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
    }
    // Sets a file's time to the nanosecond.
    void SetTime(const fs::path& path, time_t second, long nanoseconds) {
        // The first entry is the access time, the second the modification time.
        const timespec times[2] = {{second, nanoseconds}, {second, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    int Lib(const std::string& name) { return AddLibraryReference(tables, name, 0, nullptr, false); }
    // Returns the model's place in tables.models, or -1 when there is none. The error check tells
    // a model that is absent from a search that failed. This name hides ob7::FindModel inside the
    // tests, which is why they qualify the call that fetches parameter values.
    long FindModel(int kind, const std::string& name) {
        int error = 0;
        const long r = FindModelOrSubckt(tables, kind, name, kFindModel, &error);
        EXPECT_EQ(error, 0);
        return r;
    }

    fs::path home;
    FakeCircuit circuit;
    // Must stay below circuit, because members are constructed in order of declaration and the
    // tables are built on it.
    NetlistCircuitTables tables{circuit};
    ReportCapture reports;
};

TEST_F(LibraryIndexTest, DefaultLibraryIsFoundInTheProgramFolder) {
    // An empty name stands for the default library, NOM.LIB.
    ASSERT_EQ(Lib(""), 0);
    ASSERT_EQ(Lib("\"  NOM.LIB \""), 0);  // the same library, quoted
    // Quotes and outer blanks are dropped before names are compared, so the second reference adds
    // no entry.
    ASSERT_EQ(tables.libraries[0].size(), 1u);
    EXPECT_EQ(tables.libraries[0][0].name, (home / "NOM.LIB").string());
    // Any other library's index goes to the user's folder too, named by its folder.
    const std::string elsewhere = MakeIndexFileName("C:\\LIB\\NOM.LIB");
    // rfind with position 0 tests for a prefix; what follows the prefix depends on the folder and
    // is not spelled out here.
    EXPECT_EQ(elsewhere.rfind((home / "user/ob7/indexes/NOM_LIB_").string(), 0), 0u) << elsewhere;
    // Two libraries of one file name in different folders must not share an index, while two
    // spellings of one path must.
    EXPECT_NE(MakeIndexFileName((home / "library" / "NOM.LIB").string()), elsewhere);
    EXPECT_EQ(MakeIndexFileName((home / "library" / "NOM.LIB").string()),
              MakeIndexFileName((home / "library" / "." / "NOM.LIB").string()));

    const long q = FindModel(kModelNpn, "QNSMALL");
    ASSERT_GE(q, 0);
    // The shipped library's index is kept with the user's files, not in the program folder.
    EXPECT_TRUE(fs::exists(home / "user/ob7/NOM_LIB.INX"));
    EXPECT_FALSE(fs::exists(home / "NOM_LIB.INX"));
    const ModelStatement& st = tables.models[q];
    EXPECT_EQ(st.name, "QNSMALL");
    EXPECT_EQ(st.originKind, kOriginTextFile);
    EXPECT_EQ(st.sourceName, (home / "NOM.LIB").string());
    // The continuation lines belong to the statement.
    const ModelParams* values = ob7::FindModel(tables, -1, static_cast<int>(q));
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(values->values[FindModelParam(kModelNpn, "XTI")].real, 3.0);
    EXPECT_DOUBLE_EQ(values->values[FindModelParam(kModelNpn, "TF")].real, 400e-12);
    // Through the statement look-up, a part's model comes from the library.
    int error = 0;
    // Models are appended as they are found, so DGEN takes the place right after QNSMALL, q + 1.
    EXPECT_EQ(FindModelStatement(tables, kModelDiode, 2, "DGEN", &error), static_cast<int>(q) + 1);
    EXPECT_EQ(FindModel(kModelDiode, "NOSUCH"), -1);
    EXPECT_TRUE(reports.reports.empty());
}

// Builds an index over a library and the one it includes, then changes the inner file and later
// damages the index; each time the next search must give results from the files as they now stand.
TEST_F(LibraryIndexTest, IndexIsRebuiltWhenALibraryOfItsSetChanges) {
    const fs::path outer = home / "library" / "OUTER.LIB";
    // The .LIB line says INNER.LIB, so the search has to match file names without regard to case.
    const fs::path inner = home / "library" / "inner.lib";  // named in another case
    Write(outer, "* outer\n.LIB INNER.LIB\n.MODEL DOUT D (IS=1N)\n");
    Write(inner, "* inner\n.MODEL DIN D (IS=2N)\n");
    ASSERT_EQ(Lib("OUTER.LIB"), 0);
    ASSERT_GE(FindModel(kModelDiode, "DIN"), 0);
    const fs::path index = MakeIndexFileName(outer.string());
    ASSERT_TRUE(fs::exists(index));
    // Nothing is written beside the user's libraries.
    EXPECT_FALSE(fs::exists(home / "library" / "OUTER_LIB.INX"));
    // SAMPLE.LBR from SetUp and the two libraries written here make three; an index placed in this
    // folder would be a fourth.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "library"), fs::directory_iterator()), 3);

    // The nested library changes on disk: a new model appears after the rebuild.
    Write(inner, "* inner\n.MODEL DIN D (IS=2N)\n.MODEL DNEW D (IS=3N)\n");
    // The two writes may fall within one tick of the file clock; five seconds make the change
    // plain.
    Age(inner, 5);
    // With DIN still in the tables and the library still listed, the next search might not go back
    // to the disk.
    tables.Clear(kClearLibraries | kClearModels);
    ASSERT_EQ(Lib("OUTER.LIB"), 0);
    const long found = FindModel(kModelDiode, "DNEW");
    ASSERT_GE(found, 0);
    // The source carries the name as it is on disk, inner.lib, not as the .LIB line spells it.
    EXPECT_EQ(tables.models[found].sourceName, inner.string());

    // A damaged index is rebuilt, not trusted.
    fs::resize_file(index, fs::file_size(index) - 7);
    // The libraries' times are unchanged here, so only the content of the shortened index can give
    // it away.
    tables.Clear(kClearLibraries | kClearModels);
    ASSERT_EQ(Lib("OUTER.LIB"), 0);
    EXPECT_GE(FindModel(kModelDiode, "DOUT"), 0);
    LibraryIndexData data;
    // Reading without error shows that the search wrote a whole index over the damaged one.
    EXPECT_EQ(ReadLibraryIndex(index.string(), data), 0);
    EXPECT_TRUE(reports.reports.empty());
}

// A library rewritten within the second its index was written is told by the times to
// the nanosecond, whether it is the library named or one that it includes.
TEST_F(LibraryIndexTest, ALibraryRewrittenInItsIndexsSecondIsIndexedAgain) {
    const fs::path outer = home / "library" / "OUTER.LIB";
    const fs::path inner = home / "library" / "INNER.LIB";
    struct Case {
        const char* what;
        fs::path file;
        std::string text;
    };
    const Case cases[] = {
        {"the library named", outer, "* outer\n.LIB INNER.LIB\n.MODEL DOUT D (IS=1N)\n.MODEL DNEW D (IS=3N)\n"},
        {"a library it includes", inner, "* inner\n.MODEL DIN D (IS=2N)\n.MODEL DNEW D (IS=3N)\n"},
    };
    // One whole second is shared by all the times below, so a comparison in seconds would see no
    // change. It lies in the past to keep clear of the handling of libraries dated in the future.
    const time_t second = std::time(nullptr) - 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path index = MakeIndexFileName(outer.string());
        // Each case starts without an index, so the first search has to build one from the old
        // texts.
        fs::remove(index);
        Write(outer, "* outer\n.LIB INNER.LIB\n.MODEL DOUT D (IS=1N)\n");
        Write(inner, "* inner\n.MODEL DIN D (IS=2N)\n");
        SetTime(outer, second, 100);
        SetTime(inner, second, 100);
        tables.Clear(kClearLibraries | kClearModels);
        ASSERT_EQ(Lib("OUTER.LIB"), 0);
        // This search both proves that DNEW is not there yet and writes the index that the rewrite
        // must outdate.
        ASSERT_EQ(FindModel(kModelDiode, "DNEW"), -1);
        ASSERT_TRUE(fs::exists(index));
        // The order within the second is library at 100 ns, index at 200 ns, rewritten library at
        // 300 ns. At this point the index is the newer file and would be valid.
        SetTime(index, second, 200);

        Write(c.file, c.text);
        // Set after the write, which would otherwise leave the present time and make the change
        // visible in whole seconds.
        SetTime(c.file, second, 300);
        tables.Clear(kClearLibraries | kClearModels);
        ASSERT_EQ(Lib("OUTER.LIB"), 0);
        const long found = FindModel(kModelDiode, "DNEW");
        ASSERT_GE(found, 0);
        EXPECT_EQ(tables.models[found].sourceName, c.file.string());
        // The rebuild covers the whole set again, so the models of the file that did not change
        // must still be found.
        EXPECT_GE(FindModel(kModelDiode, "DIN"), 0);
        EXPECT_GE(FindModel(kModelDiode, "DOUT"), 0);
    }
    EXPECT_TRUE(reports.reports.empty());
}

// The shipped library's index lives in the user's folder, which another installation
// shares: an index of that installation's NOM.LIB is not this library's.
TEST_F(LibraryIndexTest, IndexOfAnotherInstallationsLibraryIsRebuilt) {
    const fs::path other = home / "other" / "NOM.LIB";
    fs::create_directories(other.parent_path());
    Write(other, "* another copy\n.MODEL DOTHER D (IS=1N)\n");
    ASSERT_EQ(BuildLibraryIndex(tables, other.string()), 0);
    const std::string shared = MakeIndexFileName((home / "NOM.LIB").string());
    // Puts a well-formed index of the other library under the name that this installation's index
    // has.
    fs::copy_file(MakeIndexFileName(other.string()), shared, fs::copy_options::overwrite_existing);
    // The index is now newer than the shipped library, so its time gives no reason to rebuild; the
    // library name recorded in it has to.
    Age(shared, 5);

    ASSERT_EQ(Lib(""), 0);
    EXPECT_GE(FindModel(kModelNpn, "QNSMALL"), 0);
    EXPECT_EQ(FindModel(kModelDiode, "DOTHER"), -1);
    LibraryIndexData data;
    ASSERT_EQ(ReadLibraryIndex(shared, data), 0);
    ASSERT_FALSE(data.records.empty());
    // The first record is the library itself, and it now names this installation's file.
    EXPECT_EQ(data.records[0].name, (home / "NOM.LIB").string());
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(LibraryIndexTest, WhatTheIndexHolds) {
    const fs::path lib = home / "library" / "PARTS.LIB";
    // Line ends are mixed on purpose, and ".subckt filt" is in lower case while the search below
    // asks for FILT.
    Write(lib,
          "* parts\r\n"
          ".SUBCKT AMP 1 2 3\r\n"
          ".MODEL DINSIDE D\r\n"
          ".MACRO INNERMAC 1 2\r\n"
          ".ENDS\r\n"
          ".subckt filt a b\n"
          "+ params: r=1\n"
          ".ends filt\n"
          ".PARAM GAIN=10\n"
          ".MODEL MB NMOS (LEVEL=8 TOX=1E-8)\n");
    ASSERT_EQ(Lib("PARTS.LIB"), 0);
    int error = 0;
    LibrarySearchResult result;
    EXPECT_GE(FindModelOrSubckt(tables, 0, "FILT", kFindSubckt, &error, &result), 0);
    EXPECT_EQ(result.fileName, lib.string());
    // Lines count from 0: "* parts" is 0, the AMP block takes 1 to 4, and ".subckt filt" is 5.
    EXPECT_EQ(result.line, 5);
    // A macro's result is its text after the name, so the returned position is 0. It is found
    // although it stands inside AMP.
    EXPECT_EQ(FindModelOrSubckt(tables, 0, "INNERMAC", kFindMacro, &error, &result), 0);
    EXPECT_EQ(result.text, "1 2");
    // A model inside a subcircuit belongs to that subcircuit and is not offered to the circuit at
    // large.
    EXPECT_EQ(FindModel(kModelDiode, "DINSIDE"), -1);
    const long mb = FindModel(kModelNmos, "MB");
    ASSERT_GE(mb, 0);
    // The search asks for plain NMOS; LEVEL=8 in the statement selects the level-8 type.
    EXPECT_EQ(tables.models[mb].effectiveType, kModelNmos8);

    // Library parameters become defines of the circuit when a braced value needs them.
    std::string out;
    ASSERT_EQ(SubstituteDefines(tables, out, 1, "{GAIN*2}", false), 0);
    // The define is replaced as text and the product is left unevaluated.
    EXPECT_EQ(out, "{10*2}");
    // GAIN reached the circuit through one .PARAM statement, filed when the braces asked for it.
    EXPECT_EQ(circuit.paramLines.size(), 1u);
    EXPECT_EQ(FindModelOrSubckt(tables, 0, "PARTS.LIB", kFindFileInSet, &error), 0);
    EXPECT_EQ(error, 0);
}

// A circuit file named as a library is read through its text page: its statements are
// indexed under a file record of kind 1 and found at their positions in that text.
TEST_F(LibraryIndexTest, CircuitFileAsLibrary) {
    const fs::path lib = home / "library" / "PARTS.CIR";
    CircuitDocument doc;
    doc.text = "* library circuit\r\n.MODEL DCIR D (IS=2E-15)\r\n.PARAM CGAIN=3\r\n.MACRO CMAC 1 2\r\n"
               ".SUBCKT CSUB A B\r\nR1 A B 1K\r\n.ENDS\r\n";
    ASSERT_EQ(SaveCircuitFile(doc, lib.string(), kCircuitVersion70), 0);
    ASSERT_EQ(Lib("PARTS.CIR"), 0);
    const long d = FindModel(kModelDiode, "DCIR");
    ASSERT_GE(d, 0) << reports.reports.size();
    EXPECT_EQ(tables.models[d].sourceName, lib.string());
    LibraryIndexData data;
    ASSERT_EQ(ReadLibraryIndex(MakeIndexFileName(lib.string()), data), 0);
    ASSERT_FALSE(data.records.empty());
    EXPECT_EQ(data.records[0].kind, kIndexCircuitFile);

    int error = 0;
    LibrarySearchResult result;
    EXPECT_EQ(FindModelOrSubckt(tables, 0, "CMAC", kFindMacro, &error, &result), 0);
    EXPECT_EQ(result.text, "1 2");
    // For a subcircuit the result is a position in the text that ReadLibrarySource returns, so the
    // 12 characters there must be ".SUBCKT CSUB".
    const long at = FindModelOrSubckt(tables, 0, "CSUB", kFindSubckt, &error, &result);
    ASSERT_GE(at, 0);
    std::string text;
    ASSERT_EQ(ReadLibrarySource(lib.string(), text), 0);
    EXPECT_EQ(text.compare(static_cast<size_t>(at), 12, ".SUBCKT CSUB"), 0);
    std::string out;
    ASSERT_EQ(SubstituteDefines(tables, out, 1, "{CGAIN*2}", false), 0);
    EXPECT_EQ(out, "{3*2}");
    EXPECT_TRUE(reports.reports.empty());
}

// Each library is named without complaint, and its fault appears as one report at the first
// search.
TEST_F(LibraryIndexTest, BadLibrariesAreReportedAndLeaveNoIndex) {
    struct Case { const char* text; int id; };
    // The cases are an .ENDS with nothing open, an unknown model type, and an included file that
    // does not exist, reported as 16000 plus the system's error number.
    const Case cases[] = {{".ENDS\n", 10931}, {".MODEL DX NOTYPE\n", 11855}, {".LIB MISSING.LIB\n", 16000 + ENOENT}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "BAD" + std::to_string(n++) + ".LIB";
        Write(home / "library" / name, c.text);
        // Drops the previous bad library, which the next search would otherwise read and report
        // again.
        tables.Clear(kClearLibraries);
        reports.reports.clear();
        ASSERT_EQ(Lib(name), 0);
        int error = 0;
        EXPECT_EQ(FindModelOrSubckt(tables, kModelDiode, "DX", kFindModel, &error), -1) << c.text;
        EXPECT_EQ(error, kMsgReported) << c.text;
        ASSERT_EQ(reports.reports.size(), 1u) << c.text;
        EXPECT_EQ(reports.reports[0].id, c.id) << c.text;
        EXPECT_FALSE(fs::exists(MakeIndexFileName((home / "library" / name).string()))) << c.text;
    }
    EXPECT_TRUE(tables.models.empty());
}

// The message dialog, answering every question with OK.
struct AnswerOk : ReportContext {
    int ShowReportDialog(ReportDelivery& report) override {
        ids.push_back(report.id);
        return kButtonOk;
    }
    std::vector<int> ids;
};

TEST_F(LibraryIndexTest, AnEditedLibraryWindowIsSavedBeforeIndexing) {
    struct EditedWindow : FakeCircuit {
        std::string path;
        std::string text;
        int saves = 0;
        // The window counts as edited until its first save, so a search after the save goes
        // straight on.
        bool LibraryWindowModified(const std::string& p) override { return p == path && saves == 0; }
        int SaveLibraryWindow(const std::string& p) override {
            ++saves;
            std::ofstream(p, std::ios::binary) << text;
            return 0;
        }
    } window;
    // The fixture's tables are bound to the fixture's circuit, so this window needs tables of its
    // own.
    NetlistCircuitTables own{window};
    InitGlobalScope(own);
    window.path = (home / "library" / "EDITED.LIB").string();
    window.text = ".MODEL DSAVED D\n";
    // The disk holds DOLD and the window DSAVED, so finding DSAVED proves that the save came
    // before the indexing.
    Write(window.path, ".MODEL DOLD D\n");
    ASSERT_EQ(AddLibraryReference(own, "EDITED.LIB", 0, nullptr, false), 0);
    int error = 0;
    // Cancel: nothing is indexed.
    EXPECT_EQ(FindModelOrSubckt(own, kModelDiode, "DSAVED", kFindModel, &error), -1);
    EXPECT_EQ(error, kMsgReported);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].id, 10879);
    EXPECT_FALSE(fs::exists(MakeIndexFileName(window.path)));
    // OK: the window's text is saved and indexed.
    SetBatchLogSink(nullptr);
    // With the capturing sink removed, the question reaches this context, which answers OK.
    AnswerOk ok;
    SetReportContext(&ok);
    EXPECT_GE(FindModelOrSubckt(own, kModelDiode, "DSAVED", kFindModel, &error), 0);
    // The context is a local object and must be taken out before it goes; the sink is then put
    // back for the fixture.
    SetReportContext(nullptr);
    SetBatchLogSink(&reports);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(window.saves, 1);
    // The question was asked once only.
    EXPECT_EQ(ok.ids, std::vector<int>{10879});
}

TEST_F(LibraryIndexTest, LibraryDatedInTheFutureGetsThePresentTime) {
    const fs::path lib = home / "library" / "FUTURE.LIB";
    Write(lib, ".MODEL DF D (IS=1N)\n");
    Age(lib, 3600);
    ASSERT_EQ(Lib("FUTURE.LIB"), 0);
    ASSERT_GE(FindModel(kModelDiode, "DF"), 0);
    const auto index = fs::last_write_time(MakeIndexFileName(lib.string()));
    // Left an hour ahead, the library would still be newer than the index just made from it. The
    // extra second allows for coarse file times.
    EXPECT_LE(fs::last_write_time(lib), index + std::chrono::seconds(1));
    // The content is untouched.
    std::ifstream in(lib);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ".MODEL DF D (IS=1N)\n");
}

TEST_F(LibraryIndexTest, BinaryLibraryModelsBecomeStatements) {
    // Models from a binary library join the same list as text statements, so the usual value
    // look-up works on both.
    ASSERT_EQ(Lib("SAMPLE.LBR"), 0);
    const long q = FindModel(kModelNpn, "QNSAMPLE");
    ASSERT_GE(q, 0);
    const ModelStatement& st = tables.models[q];
    EXPECT_EQ(st.originKind, kOriginBinaryLibrary);
    EXPECT_EQ(st.memo.str(), "Sample small-signal NPN");
    const ModelParams* values = ob7::FindModel(tables, -1, static_cast<int>(q));
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(values->values[FindModelParam(kModelNpn, "BF")].real, 200.0);
    EXPECT_DOUBLE_EQ(values->values[FindModelParam(kModelNpn, "CJE")].real, 20e-12);
    // A level-8 set is found as NMOS and resolved with its own parameter table.
    const long m8 = FindModel(kModelNmos, "MN8SAMPLE");
    ASSERT_GE(m8, 0);
    // The values lie in the order of the level-8 table, so VTH0 is looked up with kModelNmos8 and
    // not with the kind searched for.
    const ModelParams* mos = ob7::FindModel(tables, -1, static_cast<int>(m8));
    ASSERT_NE(mos, nullptr);
    EXPECT_EQ(mos->modelType, kModelNmos8);
    EXPECT_DOUBLE_EQ(mos->values[FindModelParam(kModelNmos8, "VTH0")].real, 0.7);
    EXPECT_TRUE(tables.warnings.empty());
    EXPECT_TRUE(reports.reports.empty());
}

}  // namespace
