// Saves stopped in the middle: a file written over in place (its folder takes no new
// file) keeps a copy of its content until the new one is whole, so that a kill at any
// moment leaves the content whole in the file or in the copy, and the copy is reported
// where it is; without a place for the copy the save is refused. Temporary names stay
// within the longest name a folder takes. A write beyond the file-size limit says so.
#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/safe_save.h"
#include "foundation/save_recovery.h"
#include "foundation/temp_folder.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

using namespace ob7;

namespace {

// Runs `body` in a child as a user that is not root (the folder's refusal binds it), with
// its user folder and temporary folder given. The child's exit code, -1 when it did not
// exit.
int AsAnotherUser(const std::string& config, const std::string& tmp, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(100);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("TMP", tmp.c_str(), 1);
        _exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder anyone may write, with a closed folder in it that holds a file anyone may
// write: the save of that file must go in place.
struct ClosedFolder {
    TempFolder dir;
    std::string file, config, tmp;
    ClosedFolder(const std::string& content) {
        ::chmod(dir.Path().c_str(), 0777);
        file = dir.Write("closed/file.txt", content);
        config = dir / "config";
        tmp = dir / "tmp";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(tmp);
        ::chmod(file.c_str(), 0666);
        ::chmod(config.c_str(), 0777);
        ::chmod(tmp.c_str(), 0777);
        ::chmod((dir / "closed").c_str(), 0555);
    }
    ~ClosedFolder() { ::chmod((dir / "closed").c_str(), 0755); }
};

}  // namespace

// A child writes two contents over the file in turn; it is frozen at random moments (what
// it leaves on the disk then is what a kill there would leave) and at last killed with
// SIGKILL, six children in turn: at every moment the file holds one of the contents
// whole, or the recovery copy does. No other file appears beside the file.
TEST(StoppedSaves, AKilledSaveInPlaceLeavesAWholeContentToRecover) {
    const std::string one(4000000, 'a'), two = std::string(8000000, 'b') + "\n";
    ClosedFolder folder(one);
    std::mt19937 random(11);
    int torn = 0;
    for (int kill = 0; kill < 3; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(100);
            ::setenv("XDG_CONFIG_HOME", folder.config.c_str(), 1);
            ::setenv("TMP", folder.tmp.c_str(), 1);
            for (int i = 0;; ++i) {
                if (SaveFileBytes(folder.file, i & 1 ? one : two) != 0) _exit(3);
                if (i == 0 && ::write(ready[1], "", 1) != 1) _exit(1);
            }
        }
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
        std::string failure;
        for (int stop = 0; stop <= 100 && failure.empty(); ++stop) {
            ::usleep(random() % 5000);
            ::kill(child, stop < 100 ? SIGSTOP : SIGKILL);
            ::waitpid(child, nullptr, stop < 100 ? WUNTRACED : 0);
            const std::string now = TempFolder::Read(folder.file);
            std::vector<std::string> copies;
            std::error_code error;
            for (const auto& e : std::filesystem::directory_iterator(folder.config + "/ob7/recovery", error))
                if (e.path().filename().string().back() == '~') copies.push_back(e.path().string());
            if (now != one && now != two) {
                ++torn;
                const std::string kept = copies.size() == 1 ? TempFolder::Read(copies[0]) : std::string();
                if (kept != one && kept != two)
                    failure = "a torn file without a whole copy at stop " + std::to_string(stop) + " of child " +
                              std::to_string(kill);
            }
            if (stop < 100) ::kill(child, SIGCONT);
        }
        if (!failure.empty()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ASSERT_TRUE(started) << "the child could not save";
        ASSERT_EQ(failure, "");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.dir / "closed"))
            names.push_back(e.path().filename().string());
        ASSERT_EQ(names, std::vector<std::string>{"file.txt"});
    }
    // A copy left is reported with the file it belongs to and where it is.
    const int reported = AsAnotherUser(folder.config, folder.tmp, [&] {
        const std::vector<RecoveryCopy> copies = LeftoverRecoveryCopies();
        ReportCapture capture;
        ReportLeftoverRecoveryCopies();
        bool named = capture.reports.size() == copies.size();
        for (const RecoveryCopy& c : copies)
            named = named && c.file == folder.file &&
                    capture.Contains("The save of '" + folder.file + "' was stopped before it was complete: the "
                                     "content the file had before is kept in '" + c.copy + "'.");
        return named ? 0 : 1;
    });
    EXPECT_EQ(reported, 0);
    std::printf("torn files: %d of 303 stops and kills\n", torn);
}

// A save in place that completes leaves no copy; one with no place for a copy (neither
// the user's folder nor the temporary folder takes one) is refused, naming the file, and
// the file keeps its content.
TEST(StoppedSaves, ASaveInPlaceWithoutAPlaceForTheCopyIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as a user the folder refuses";
    ClosedFolder folder("old content\n");
    EXPECT_EQ(AsAnotherUser(folder.config, folder.tmp, [&] { return SaveFileBytes(folder.file, "new content\n"); }), 0);
    EXPECT_EQ(TempFolder::Read(folder.file), "new content\n");
    EXPECT_EQ(AsAnotherUser(folder.config, folder.tmp, [] { return LeftoverRecoveryCopies().empty() ? 0 : 1; }), 0);

    std::filesystem::remove_all(folder.config + "/ob7");
    ::chmod(folder.config.c_str(), 0555);
    ::chmod(folder.tmp.c_str(), 0555);
    const int code = AsAnotherUser(folder.config, folder.tmp, [&] {
        const int saved = SaveFileBytes(folder.file, "newer content\n");
        ReportCapture capture;
        ReportMessage("E", saved);
        return saved == kMsgNoSafeSave && capture.reports.size() == 1 &&
                       capture.reports[0].text.find("'" + folder.file + "' cannot be saved") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TempFolder::Read(folder.file), "new content\n");
}

// A name of 250 bytes: the temporary file beside it has a name of at most 255 bytes, and
// the save completes.
TEST(StoppedSaves, TemporaryNamesStayWithinTheNameLimit) {
    TempFolder dir;
    const std::string name = std::string(246, 'n') + ".TSA";
    SafeSave save;
    ASSERT_EQ(save.Open(dir / name, SaveKind::kRunOutput), 0);
    const std::string temp = std::filesystem::path(save.TempPath()).filename().string();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_NE(temp.find("$$TEMP$$"), std::string::npos);
    std::fputs("data", save.File());
    EXPECT_EQ(save.Commit(true), 0);
    EXPECT_EQ(TempFolder::Read(dir / name), "data");
}

// A write beyond the file-size limit fails as a file too large, named, not as a full disk.
TEST(StoppedSaves, AFileSizeLimitIsToldAsSuch) {
    TempFolder dir;
    const std::string path = dir / "limited.shp";
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        BinFile f;
        if (f.OpenWrite(path.c_str())) _exit(2);
        const std::string block(65536, 'x');
        f.Write(block.data(), block.size());
        const int code = f.Close();
        ReportCapture capture;
        ReportMessage("E", code);
        const bool named = capture.reports.size() == 1 && capture.reports[0].text.rfind("File too large '" + path + "'", 0) == 0;
        _exit(code == kMsgErrnoBase + EFBIG && named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(path));
}
