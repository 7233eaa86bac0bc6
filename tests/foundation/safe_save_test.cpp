#include "foundation/safe_save.h"

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/temp_folder.h"
#include "foundation/textfile.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace ob7;

namespace {

// The ways the program writes a file: whole bytes, a text or binary stream, each as a
// document or as a run's output.
int SaveBytes(const std::string& path, const char* text) { return SaveFileBytes(path, text); }

int SaveTextAs(const std::string& path, const char* text, SaveKind kind) {
    TextFile f;
    if (int code = f.OpenForWrite(path.c_str(), "w+", kind)) return code;
    f.WriteText(text);
    return f.Close();
}
int SaveText(const std::string& path, const char* text) { return SaveTextAs(path, text, SaveKind::kDocument); }
int SaveTextOutput(const std::string& path, const char* text) { return SaveTextAs(path, text, SaveKind::kRunOutput); }

int SaveBinaryAs(const std::string& path, const char* text, SaveKind kind) {
    BinFile f;
    if (int code = f.OpenWrite(path.c_str(), kind)) return code;
    f.Write(text, std::strlen(text));
    return f.Close();
}
int SaveBinary(const std::string& path, const char* text) { return SaveBinaryAs(path, text, SaveKind::kDocument); }
int SaveBinaryOutput(const std::string& path, const char* text) {
    return SaveBinaryAs(path, text, SaveKind::kRunOutput);
}

struct Road {
    const char* name;
    int (*save)(const std::string&, const char*);
};
const Road kDocumentRoads[] = {{"bytes", SaveBytes}, {"text", SaveText}, {"binary", SaveBinary}};
const Road kOutputRoads[] = {{"text output", SaveTextOutput}, {"binary output", SaveBinaryOutput}};
const Road kRoads[] = {{"bytes", SaveBytes},          {"text", SaveText},
                       {"binary", SaveBinary},        {"text output", SaveTextOutput},
                       {"binary output", SaveBinaryOutput}};

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

}  // namespace

// The replaced file's mode passes to the new one, and (as far as the user may) its owner
// and group; through a link too, which stays a link. No temporary file is left.
TEST(SafeSave, ModeAndOwnerAreKept) {
    const bool root = ::geteuid() == 0;  // only root can hand a file to another owner
    for (mode_t mode : {0600, 0640, 0755}) {
        for (const Road& road : kDocumentRoads) {
            TempFolder dir;
            const std::string real = dir.Write("real.txt", "old\n");
            ASSERT_EQ(::chmod(real.c_str(), mode), 0);
            if (root) { ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0); }
            std::filesystem::create_symlink("real.txt", dir / "link.txt");
            for (const char* name : {"real.txt", "link.txt"}) {
                const std::string content = std::string("saved as ") + name + "\n";
                ASSERT_EQ(road.save(dir / name, content.c_str()), 0) << road.name << " " << name;
                EXPECT_EQ(TempFolder::Read(real), content) << road.name;
                const struct stat st = StatOf(real);
                EXPECT_EQ(st.st_mode & 07777, mode) << road.name << " " << name;
                if (root) { EXPECT_TRUE(st.st_uid == 65534 && st.st_gid == 65534) << road.name << " " << name; }
            }
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
            EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"link.txt", "real.txt"})) << road.name;
        }
    }
}

// A run's output replaces whatever sits at its name: a link there is replaced, and the
// file it pointed to keeps its content.
TEST(SafeSave, ARunsOutputReplacesALinkAtItsName) {
    for (const Road& road : kOutputRoads) {
        TempFolder dir;
        const std::string victim = dir.Write("victim.txt", "private\n");
        std::filesystem::create_symlink("victim.txt", dir / "out.txt");
        ASSERT_EQ(road.save(dir / "out.txt", "output\n"), 0) << road.name;
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "out.txt")) << road.name;
        EXPECT_EQ(TempFolder::Read(dir / "out.txt"), "output\n") << road.name;
        EXPECT_EQ(TempFolder::Read(victim), "private\n") << road.name;
    }
}

// Every road puts a new file in place of the name alone: a second link to the old file
// keeps the old content, nothing else is left in the folder; a folder at the name is no
// file to replace, and the save fails with the folder as it was.
TEST(SafeSave, TheNameAloneTakesTheNewFile) {
    for (const Road& road : kRoads) {
        TempFolder dir;
        const std::string path = dir.Write("out.txt", "old\n");
        ASSERT_EQ(::link(path.c_str(), (dir / "kept.txt").c_str()), 0);
        ASSERT_EQ(road.save(path, "new\n"), 0) << road.name;
        EXPECT_EQ(TempFolder::Read(path), "new\n") << road.name;
        EXPECT_EQ(TempFolder::Read(dir / "kept.txt"), "old\n") << road.name;
        EXPECT_EQ(StatOf(dir / "kept.txt").st_nlink, 1u) << road.name;
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"kept.txt", "out.txt"})) << road.name;

        std::filesystem::create_directory(dir / "sub");
        dir.Write("sub/inner.txt", "inner\n");
        EXPECT_NE(road.save(dir / "sub", "new\n"), 0) << road.name;
        EXPECT_EQ(FolderNames(dir / "sub"), std::vector<std::string>{"inner.txt"}) << road.name;
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"kept.txt", "out.txt", "sub"})) << road.name;
    }
}

// A file the user may write in a folder the user may not is written in place, by every
// road; when that write fails (beyond a file-size limit here) the old content stays.
// Run as a user the folder refuses (root is refused nothing).
TEST(SafeSave, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    for (const Road& road : kRoads) {
        TempFolder dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        std::filesystem::create_directories(dir / "closed");
        const std::string path = dir / "closed/file.txt";
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("old content\n", f);
        std::fclose(f);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(2);
            if (road.save(path, "new content\n") != 0) _exit(3);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            _exit(road.save(path, "content longer than the limit\n") != 0 ? 0 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::chmod((dir / "closed").c_str(), 0755);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << road.name << " " << status;
        EXPECT_EQ(TempFolder::Read(path), "new content\n") << road.name;
        EXPECT_EQ(FolderNames(dir / "closed"), std::vector<std::string>{"file.txt"}) << road.name;
    }
}

// A new file takes the mode the user's umask gives, as any program's new file does.
TEST(SafeSave, ANewFileFollowsTheUmask) {
    const mode_t saved = ::umask(027);
    for (const Road& road : kRoads) {
        TempFolder dir;
        EXPECT_EQ(road.save(dir / "new.txt", "x"), 0) << road.name;
        EXPECT_EQ(StatOf(dir / "new.txt").st_mode & 07777, 0640u) << road.name;
    }
    ::umask(saved);
}

// A save with a backup keeps the old content, mode included, under the backup name; the
// next save replaces that backup. Without a file there is no backup.
TEST(SafeSave, BackupKeepsThePreviousContent) {
    TempFolder dir;
    const std::string path = dir / "amp.cir";
    ASSERT_EQ(SaveFileBytes(path, "one", "_bak"), 0);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"amp.cir"});
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(SaveFileBytes(path, "two", "_bak"), 0);
    EXPECT_EQ(TempFolder::Read(path), "two");
    EXPECT_EQ(TempFolder::Read(path + "_bak"), "one");
    EXPECT_EQ(StatOf(path + "_bak").st_mode & 07777, 0604u);
    ASSERT_EQ(SaveFileBytes(path, "three", "_bak"), 0);
    EXPECT_EQ(TempFolder::Read(path + "_bak"), "two");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"amp.cir", "amp.cir_bak"}));

    EXPECT_EQ(KeepBackupCopy(dir / "none.cir", dir / "none.cir_bak"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.cir_bak"));
}

// A save that is abandoned, or whose writing failed, leaves the file as it was.
TEST(SafeSave, AnUnfinishedSaveLeavesTheFile) {
    TempFolder dir;
    const std::string path = dir.Write("keep.txt", "old");
    {
        SafeSave save;
        ASSERT_EQ(save.Open(path), 0);
        std::fputs("new", save.File());
    }
    SafeSave failed;
    ASSERT_EQ(failed.Open(path), 0);
    std::fputs("new", failed.File());
    EXPECT_EQ(failed.Commit(false), 0);
    EXPECT_EQ(TempFolder::Read(path), "old");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(SaveFileBytes(dir / "missing/x.txt", "x"), kMsgErrnoBase + ENOENT);
}

// A user who may write a shared file but is no member of its group saves it: the new file
// cannot keep that group, so the group's rights go rather than pass to the user's group.
TEST(SafeSave, AGroupThatCannotBeKeptLosesItsRights) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the save as another user";
    TempFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string path = dir.Write("shared.txt", "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
        _exit(SaveFileBytes(path, "new") == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(TempFolder::Read(path), "new");
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_NE(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Scratch files of one name are private to their opener and have no name in the folder;
// a link planted under the name is not followed.
TEST(SafeSave, ScratchFilesArePrivateAndNameless) {
    TempFolder dir;
    setenv("TMP", dir.Path().c_str(), 1);
    const std::string victim = dir.Write("victim.txt", "keep");
    std::filesystem::create_symlink("victim.txt", dir / "swap.tmp");
    FILE* one = OpenScratchFile("swap.tmp");
    FILE* two = OpenScratchFile("swap.tmp");
    unsetenv("TMP");
    ASSERT_TRUE(one && two);
    std::fputs("first", one);
    std::fputs("second", two);
    std::fflush(one);
    std::rewind(one);
    char back[16] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back - 1, one), 5u);
    EXPECT_STREQ(back, "first");
    struct stat st {};
    ASSERT_EQ(::fstat(::fileno(one), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_nlink, 0u);
    std::fclose(one);
    std::fclose(two);
    EXPECT_EQ(TempFolder::Read(victim), "keep");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"swap.tmp", "victim.txt"}));
}
