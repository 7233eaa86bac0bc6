// Batch command files: word splitting, line rules, GOTO and LABEL, failures and Esc, and
// whole runs of the program `model` without a display.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/paths.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"
#include "modelfit_test_files.h"

namespace ob7::modelfit {
namespace {

// A data file of version 1 with one record (a version the batch converts, and so saves).
std::vector<unsigned char> VersionOneDataFile() {
    test::Bytes v1;
    v1.Add<int16_t>(1);
    test::Bytes record;
    record.Add<float>(0).Add<float>(1).Add<float>(0).Add<float>(0).Add<float>(0).Add<float>(0).Add<float>(0).Add<float>(1);
    record.PadTo(kMdlRecordSize);
    v1.data.insert(v1.data.end(), record.data.begin(), record.data.end());
    return v1.data;
}

TEST(ModelBatch, NextCommandWordTakesQuotedNamesAndLeavesSwitches) {
    struct { const char* text; const char* word; const char* rest; } cases[] = {
        {"ONE.MDL", "ONE.MDL", ""},
        {"  ONE.MDL  TWO", "ONE.MDL", "TWO"},
        {"\"MY FILE.MDL\" /X", "MY FILE.MDL", "/X"},
        {"\"OPEN END", "OPEN END", ""},
        {"/A/B FILE.MDL", "FILE.MDL", "/A/B"},
        {"SUB/S1.MDL /S", "SUB/S1.MDL", "/S"},
        {"/ONLY", "", "/ONLY"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string word;
        EXPECT_EQ(NextCommandWord(c.text, word), c.rest) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
    }
}

TEST(ModelBatch, CommandLinesLoseCommentsTabsAndCase) {
    CommandFile file;
    file.SetText("one.mdl ; a comment\n\tTwo\t.mdl\r\n* star\n: colon\n   \nlast");
    const char* expected[] = {"ONE.MDL", "TWO.MDL", "", "", "", "LAST"};
    std::string line;
    for (const char* e : expected) {
        ASSERT_EQ(file.ReadCommandLine(line), 0);
        EXPECT_EQ(line, e);
    }
    EXPECT_EQ(file.ReadCommandLine(line), 15007);
}

// Records what the run asks for; files named BAD do not open.
class FakeHost : public BatchHost {
public:
    std::vector<std::string> opened, fitted, closed;
    int escapeAfterOpens = -1;
    MdlDocument* OpenDataFile(const std::string& path) override {
        const std::string name = GetFileTitle(path);
        opened.push_back(name);
        if (name == "BAD") return nullptr;
        document.Title = name;
        return &document;
    }
    int FitDocument(MdlDocument& d) override {
        fitted.push_back(d.Title);
        return 0;
    }
    int CloseDocument(MdlDocument& d) override {
        closed.push_back(d.Title);
        return 0;
    }
    bool PollEscape() override { return escapeAfterOpens >= 0 && static_cast<int>(opened.size()) > escapeAfterOpens; }
    MdlDocument document;
};

struct BatchCase {
    const char* what;
    const char* commands;
    int exitCode;
    std::vector<std::string> fitted;
    std::vector<std::string> closed;
};

TEST(ModelBatch, RunsOfCommandFiles) {
    const std::string folder = test::FreshFolder();
    const BatchCase cases[] = {
        {"comments only", "; nothing\n* nothing\n", 0, {}, {}},
        {"forward goto skips", "A\nGOTO skip\nB\nlabel SKIP\nC\n", 0, {"A", "C"}, {"A", "C"}},
        {"missing label", "A\nGOTO NOWHERE\nB\n", 1, {"A"}, {"A"}},
        {"extra words skip the fit", "A EXTRA\nB\n", 1, {"B"}, {"A", "B"}},
        {"switches count as extra words", "A /X\n", 1, {}, {"A"}},
        {"quoted name", "\"My Data\"\n", 0, {"MY DATA"}, {"MY DATA"}},
        {"a file that does not read", "BAD\nC\n", 1, {"C"}, {"C"}},
        {"goto round without files", "LABEL TOP\nGOTO TOP\n", 1, {}, {}},
        {"goto round over a line of switches only", "LABEL TOP\n/X\nGOTO TOP\n", 1, {}, {}},
    };
    for (const BatchCase& c : cases) {
        const std::string path = folder + "/run.cmd";
        test::WriteText(path, c.commands);
        FakeHost host;
        EXPECT_EQ(RunBatch(path, host), c.exitCode) << c.what;
        EXPECT_EQ(host.fitted, c.fitted) << c.what;
        EXPECT_EQ(host.closed, c.closed) << c.what;
        EXPECT_EQ(BatchFlags, 0);
    }
}

TEST(ModelBatch, EscStopsAfterTheFileInHand) {
    const std::string path = test::FreshFolder() + "/loop.cmd";
    // A loop that only Esc ends.
    test::WriteText(path, "LABEL AGAIN\nA\nGOTO AGAIN\n");
    FakeHost host;
    host.escapeAfterOpens = 3;
    EXPECT_EQ(RunBatch(path, host), 1);
    EXPECT_EQ(host.closed.size(), 4u);
    EXPECT_TRUE(StopRequested);
    EXPECT_NE(test::ReadText(BatchLogPath(path)).find("Stopped by Esc."), std::string::npos);
}

TEST(ModelBatch, AMissingCommandFileIsReportedInTheLog) {
    const std::string path = test::FreshFolder() + "/none.cmd";
    FakeHost host;
    EXPECT_EQ(RunBatch(path, host), 1);
    EXPECT_TRUE(host.opened.empty());
    const std::string log = test::ReadText(BatchLogPath(path));
    EXPECT_NE(log.find("Error 16002"), std::string::npos) << log;
    EXPECT_NE(log.find("none.cmd"), std::string::npos);
    // No name at all: reported on standard error only.
    EXPECT_EQ(RunBatch("", host), 1);
}

#ifdef OB7_MODEL_EXE
using test::RunModel;

// Bare names of a command file, and names of folders below it, are files beside it,
// wherever the program runs from; the program folder has no folder of its own for data,
// and a new user's data folder is the documents folder.
TEST(ModelProgram, BatchOverDataFilesSavesThemWithoutADisplay) {
    const std::string folder = test::FreshFolder();
    std::filesystem::create_directories(folder + "/jobs");
    std::filesystem::create_directories(folder + "/Documents");
    // Two files exist (version-1 files, converted and so saved).
    AllocModelDefaults();
    const std::vector<unsigned char> v1 = VersionOneDataFile();
    test::WriteBytes(folder + "/jobs/ONE.MDL", v1);
    // The third names a file in a folder below the command file's.
    std::filesystem::create_directories(folder + "/jobs/sub");
    test::WriteBytes(folder + "/jobs/sub/S1.MDL", v1);
    test::WriteBytes(folder + "/jobs/TWO.MDL", v1);
    test::WriteText(folder + "/jobs/run.cmd", "; three files\none\n\"two\"\nsub/S1.MDL\n");
    EXPECT_EQ(RunModel(folder, "@jobs/run.cmd"), 0) << test::ReadText(folder + "/stderr.txt");
    for (const char* name : {"/jobs/ONE.MDL", "/jobs/TWO.MDL", "/jobs/sub/S1.MDL"}) {
        MdlDocument document;
        ASSERT_EQ(ReadMdlFile(document, folder + name), 0) << name;
        EXPECT_EQ(test::At<int16_t>(test::ReadBytes(folder + name), 0), 3) << name;
        EXPECT_EQ(document.Parts.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/library/SUB.MDL"));
    // Each file got its percent error report beside it, its one part in it.
    for (const char* name : {"/jobs/ONE.opt", "/jobs/TWO.opt"}) {
        const std::string report = test::ReadText(folder + name);
        EXPECT_EQ(report.rfind("Percent Error Analaysis For ", 0), 0u) << name;
        EXPECT_NE(report.find("\nAverage   "), std::string::npos) << name << report;
    }
    // The settings were written to the user folder, with the last file closed and the
    // user's documents as the data folder.
    const std::string settings = test::ReadText(folder + "/config/ob7/model.dat");
    EXPECT_NE(settings.find("S1.MDL"), std::string::npos);
    EXPECT_NE(settings.find("ModelLibPath=" + folder + "/Documents\n"), std::string::npos) << settings;
    EXPECT_TRUE(std::filesystem::exists(folder + "/jobs/run.LOG"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/library"));
}

// A settings file that cannot be read is told of by name, and the settings saved at the
// end keep it as "model.dat~" rather than writing over it unseen.
TEST(ModelProgram, AnUnreadableSettingsFileIsReportedAndKept) {
    const std::string folder = test::FreshFolder();
    std::filesystem::create_directories(folder + "/config/ob7");
    const std::string settings = folder + "/config/ob7/model.dat";
    test::WriteText(settings, "[Main]\nFileType=SOMETHING ELSE\n");
    test::WriteText(folder + "/run.cmd", "; nothing to fit\n");
    RunModel(folder, "@run.cmd");
    const std::string errors = test::ReadText(folder + "/stderr.txt");
    EXPECT_NE(errors.find("'" + settings + "' cannot be read as the model program's settings"), std::string::npos)
        << errors;
    EXPECT_EQ(test::ReadText(settings + "~"), "[Main]\nFileType=SOMETHING ELSE\n");
    EXPECT_NE(test::ReadText(settings).find("FileType=MODEL.DAT"), std::string::npos);
}

// A name that finds no data file (a typing mistake) is reported and fails the run; no
// file is made for it and the other lines still run.
TEST(ModelProgram, ADataFileThatIsNotThereIsReportedAndNotMade) {
    const std::string folder = test::FreshFolder();
    AllocModelDefaults();
    const std::vector<unsigned char> v1 = VersionOneDataFile();
    test::WriteBytes(folder + "/ONE.MDL", v1);
    test::WriteText(folder + "/run.cmd", "tow\none\n");
    EXPECT_EQ(RunModel(folder, "@run.cmd"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/TOW.MDL"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/TOW.opt"));
    const std::string log = test::ReadText(folder + "/run.LOG");
    EXPECT_NE(log.find("Error 16002"), std::string::npos) << log;
    EXPECT_NE(log.find(folder + "/TOW.MDL"), std::string::npos) << log;
    EXPECT_EQ(test::At<int16_t>(test::ReadBytes(folder + "/ONE.MDL"), 0), 3);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ONE.opt"));
}

TEST(ModelProgram, AMissingCommandFileEndsWithAMessageAndACode) {
    const std::string folder = test::FreshFolder();
    EXPECT_NE(RunModel(folder, "@absent.cmd"), 0);
    EXPECT_NE(test::ReadText(folder + "/stderr.txt").find("absent.cmd"), std::string::npos);
}

// A command file named by nothing but blanks is a missing name: reported, and no log
// (it once came out as " .LOG").
TEST(ModelProgram, ACommandFileNameOfBlanksIsReportedAndNothingWritten) {
    for (const char* words : {"@", "'@ '", "'@   '"}) {
        SCOPED_TRACE(words);
        const std::string folder = test::FreshFolder();
        EXPECT_NE(RunModel(folder, words), 0);
        EXPECT_NE(test::ReadText(folder + "/stderr.txt").find("Must specify filename."), std::string::npos)
            << test::ReadText(folder + "/stderr.txt");
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".LOG"), std::string::npos) << e.path();
    }
}

// A command file of old Macintosh text (lines ended by a lone carriage return) runs
// every line.
TEST(ModelProgram, CommandFileLinesMayEndWithALoneCarriageReturn) {
    const std::string folder = test::FreshFolder();
    AllocModelDefaults();
    const std::vector<unsigned char> v1 = VersionOneDataFile();
    test::WriteBytes(folder + "/ONE.MDL", v1);
    test::WriteBytes(folder + "/TWO.MDL", v1);
    test::WriteText(folder + "/run.cmd", "; two files\rone\rtwo\r");
    EXPECT_EQ(RunModel(folder, "@run.cmd"), 0) << test::ReadText(folder + "/stderr.txt");
    for (const char* name : {"/ONE.opt", "/TWO.opt"}) EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
}

TEST(ModelProgram, MissingLabelGivesANonZeroCode) {
    const std::string folder = test::FreshFolder();
    test::WriteText(folder + "/jump.cmd", "goto nowhere\n");
    EXPECT_EQ(RunModel(folder, "@jump.cmd"), 1);
    EXPECT_NE(test::ReadText(folder + "/stderr.txt").find("Can't Find LABEL NOWHERE"), std::string::npos);
}
#endif

}  // namespace
}  // namespace ob7::modelfit
