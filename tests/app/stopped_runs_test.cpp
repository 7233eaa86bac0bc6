// Batch runs that do not go to their end lose nothing: a run refused at its size limit
// leaves the outputs of the run before it, a retrieve finds no data in a file that holds
// none and says so, a signal ends the batch without its temporary files and with its line
// in the log, damaged libraries and refused files are named in the log, a long deck name
// still gets its outputs, a sweep whose step cannot move its value says why it stopped,
// and the temporary files a kill left are removed by the next run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "demo_process.h"

namespace fs = std::filesystem;

namespace stopped_runs {

struct StoppedRuns : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_stopped_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
    }
    void TearDown() override { fs::remove_all(folder); }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string Log(const std::string& command) const {
        return demo_process::ReadAll(folder / fs::path(command).replace_extension("DOC"));
    }
    // `ob7demo @command` in the folder, its user folders there too; `prepare` runs in
    // the child first.
    int Run(const std::string& command, const std::function<void()>& prepare = {}) const {
        const std::string home = folder.string();
        return demo_process::RunDemoProcess(folder, "@" + command, folder / "output.txt", [&] {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
            if (prepare) prepare();
        });
    }
    // Every file of the folder but the logs and the program's output, with its content.
    std::map<std::string, std::string> Outputs() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().extension() != ".DOC" && name != "output.txt")
                files[name] = demo_process::ReadAll(e.path());
        }
        return files;
    }
    std::vector<std::string> TempNames() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename().string().find("$$TEMP$$") != std::string::npos) names.push_back(e.path().string());
        return names;
    }
};

const char kRcDeck[] =
    "RC\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\nC1 out 0 1u\n"
    ".TRAN 10u 10m\n.AC DEC 20 1 100k\n.DC V1 0 1 0.1\n.END\n";


// A run refused at its size limit leaves the data file and the numeric output of the run
// before it as they were, and fails its line; each analysis has its own limit.
TEST_F(StoppedRuns, ARefusedRunLeavesTheOutputsBeforeIt) {
    const struct {
        char letter;
        const char* refused;  // the analysis statement of a run too large to make
    } cases[] = {{'T', ".TRAN 1n 1\n"}, {'A', ".AC LIN 2000000000 1 1MEG\n"}, {'D', ".DC V1 0 1 1e-10\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        Write("rc.cir", kRcDeck);
        Write("run.cmd", std::string("rc.cir /S /") + c.letter + "\n");
        ASSERT_EQ(Run("run.cmd"), 0) << demo_process::ReadAll(folder / "output.txt");
        const auto before = Outputs();
        ASSERT_GE(before.size(), 3u);  // the deck, its data file and its numeric output
        std::string deck = kRcDeck;
        const size_t line = deck.find(std::string(".") + (c.letter == 'T' ? "TRAN" : c.letter == 'A' ? "AC" : "DC"));
        deck.replace(line, deck.find('\n', line) + 1 - line, c.refused);
        Write("rc.cir", deck);
        const auto edited = Outputs();
        EXPECT_EQ(Run("run.cmd"), 1);
        EXPECT_NE(Log("run.cmd").find("a batch run does not make such a run"), std::string::npos) << Log("run.cmd");
        EXPECT_EQ(Outputs(), edited);
        EXPECT_TRUE(TempNames().empty());
        for (const auto& [name, text] : before) {
            if (name == "rc.cir") continue;
            EXPECT_EQ(edited.at(name), text) << name;
        }
    }
}

// A retrieve from a data file that holds no record, or that is some other file, names the
// file, runs the analysis again, and fails its line.
TEST_F(StoppedRuns, ARetrieveFromAnEmptyOrForeignDataFileIsAnError) {
    Write("rc.cir", kRcDeck);
    Write("save.cmd", "rc.cir /S /T\n");
    ASSERT_EQ(Run("save.cmd"), 0);
    const fs::path data = folder / "rc_cir.TSA";
    const std::string saved = demo_process::ReadAll(data);
    ASSERT_GT(saved.size(), 36u);
    Write("load.cmd", "rc.cir /R /T\n");
    ASSERT_EQ(Run("load.cmd"), 0) << Log("load.cmd");
    for (const std::string& content : {saved.substr(0, 36), std::string("not a data file at all, not at all")}) {
        Write("rc_cir.TSA", content);
        EXPECT_EQ(Run("load.cmd"), 1);
        const std::string log = Log("load.cmd");
        EXPECT_NE(log.find("'" + data.string() + "' holds no simulation data"), std::string::npos) << log;
        EXPECT_NE(log.find(" failed\n"), std::string::npos) << log;
        EXPECT_EQ(demo_process::ReadAll(data), saved);  // run again, and saved again
    }
}

// SIGTERM, SIGINT or SIGHUP in the middle of a long saving run: the batch removes its
// temporary files, writes the line it was running into the log as interrupted, keeps what
// the lines before made, and ends by that signal.
TEST_F(StoppedRuns, ASignalEndsTheBatchWithoutItsTemporaryFiles) {
    Write("rc.cir", kRcDeck);
    Write("long.cir", "long\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.TRAN 1u 5 0 1u\n.END\n");
    Write("run.cmd", "rc.cir /T\nlong.cir /S /T\n");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string home = folder.string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open((home + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (::chdir(home.c_str()) != 0) _exit(120);
            ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::execl(OB7_DEMO_EXE, OB7_DEMO_EXE, "@run.cmd", static_cast<char*>(nullptr));
            _exit(121);
        }
        // The long run has begun once its data file grows under its temporary name.
        bool growing = false;
        for (int i = 0; i < 3000 && !growing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const std::string& name : TempNames())
                if (name.find("long_cir.TSA") != std::string::npos && fs::file_size(name) > 100000) growing = true;
        }
        ::kill(child, growing ? signal : SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(growing) << demo_process::ReadAll(folder / "output.txt");
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(TempNames().empty()) << TempNames().front();
        const std::string log = Log("run.cmd");
        EXPECT_NE(log.find("\nrc.cir             /T"), std::string::npos) << log;
        EXPECT_NE(log.find("\nlong.cir           /T interrupted\n"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(folder / "rc.TNO"));
        EXPECT_FALSE(fs::exists(folder / "long_cir.TSA"));
    }
}

// A damaged library in the user's folder is named in the log, and the batch fails with
// the error its log shows.
TEST_F(StoppedRuns, ADamagedUserLibraryIsNamedInTheLog) {
    Write("rc.cir", kRcDeck);
    Write("run.cmd", "rc.cir /T\n");
    for (const char* library : {"Demo.cmp", "Standard.shp"}) {
        SCOPED_TRACE(library);
        fs::remove_all(folder / "config");
        fs::create_directories(folder / "config" / "ob7");
        const fs::path damaged = folder / "config" / "ob7" / library;
        std::ofstream(damaged, std::ios::binary) << "this is no library at all, only some text";
        EXPECT_EQ(Run("run.cmd"), 1);
        const std::string log = Log("run.cmd");
        EXPECT_NE(log.find("This File is not a recognizable format."), std::string::npos) << log;
        EXPECT_NE(log.find(damaged.string()), std::string::npos) << log;
        EXPECT_NE(log.find("OB7 Error"), std::string::npos) << log;
    }
}

// A log name held by someone else's link in a folder that lets no one remove another's
// file: the refusal names the log and the reason. Run as a user other than the link's.
TEST_F(StoppedRuns, ARefusedLogIsNamedWithItsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link another user cannot remove";
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "config", fs::perms::all);
    Write("rc.cir", kRcDeck);
    Write("run.cmd", "rc.cir /T\n");
    fs::create_directories(folder / "shared");
    fs::create_symlink(folder / "elsewhere.txt", folder / "shared" / "run.DOC");
    fs::copy_file(folder / "run.cmd", folder / "shared" / "run.cmd");
    fs::permissions(folder / "shared", fs::perms::all | fs::perms::sticky_bit);
    const int code = Run("shared/run.cmd", [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(122);
    });
    EXPECT_EQ(code, 1);
    const std::string output = demo_process::ReadAll(folder / "output.txt");
    EXPECT_NE(output.find("Operation not permitted '" + (folder / "shared" / "run.DOC").string() + "'"), std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(folder / "elsewhere.txt"));
}

// A deck whose name takes 246 bytes: its run files' temporary names stay within the 255
// bytes a name may have, and the run makes its outputs.
TEST_F(StoppedRuns, ALongDeckNameGetsItsOutputs) {
    const std::string name = std::string(242, 'd') + ".cir";
    Write(name, kRcDeck);
    Write("run.cmd", name + " /S /T\n");
    EXPECT_EQ(Run("run.cmd"), 0) << Log("run.cmd");
    EXPECT_TRUE(fs::exists(folder / (std::string(242, 'd') + ".TNO")));
    EXPECT_TRUE(fs::exists(folder / (std::string(242, 'd') + "_cir.TSA")));
}

// A sweep whose step is too small to change its value stops with a message that says
// so, and fails its line.
TEST_F(StoppedRuns, ASweepWhoseStepCannotMoveItsValueSaysWhy) {
    // 1001 points apart, but 1000 is below what a number near 1e20 can tell apart.
    Write("far.cir", "far\nV1 in 0 DC 1\nR1 in 0 1k\n.DC V1 1e20 1.00000000000001e20 1000\n.END\n");
    Write("run.cmd", "far.cir /D\n");
    EXPECT_EQ(Run("run.cmd"), 1);
    const std::string log = Log("run.cmd");
    EXPECT_NE(log.find("Variable 1 of the sweep stopped at 1e+20: its step of 1000 is too small to change that value."),
              std::string::npos)
        << log;
}

// The temporary files of a save that a kill stopped are removed by the next run in their
// folder; those of a process that still runs stay.
TEST_F(StoppedRuns, TemporaryFilesAKillLeftAreRemoved) {
    const pid_t gone = ::fork();
    if (gone == 0) _exit(0);
    ::waitpid(gone, nullptr, 0);
    Write("rc.cir", kRcDeck);
    Write("run.cmd", "rc.cir /S /T\n");
    const std::string stale = "rc_cir.TSA$$TEMP$$" + std::to_string(gone) + "_abcdef";
    const std::string live = "rc.TNO$$TEMP$$" + std::to_string(::getpid()) + "_abcdef";
    const std::string link = "other.cir_bak$$TEMP$$" + std::to_string(gone) + "_ghijkl";
    Write(stale, std::string(100000, 'x'));
    Write(live, "a save in progress");
    Write(link, "a second name of a backup");
    EXPECT_EQ(Run("run.cmd"), 0) << Log("run.cmd");
    EXPECT_FALSE(fs::exists(folder / stale));
    EXPECT_FALSE(fs::exists(folder / link));
    EXPECT_TRUE(fs::exists(folder / live));
}

}  // namespace stopped_runs
