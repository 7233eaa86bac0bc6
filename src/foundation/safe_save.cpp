#include "foundation/safe_save.h"

#include "foundation/interrupt_cleanup.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/save_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace ob7 {
namespace {

constexpr char kTempMark[] = "$$TEMP$$";
// The longest name of one folder entry, in bytes.
constexpr size_t kMaxNameBytes = 255;

// The message code of the errno left by a failed call, or `fallback` when it left none.
int ErrnoCode(int fallback) { return errno > 0 ? kMsgErrnoBase + errno : fallback; }

// A seed for the temporary names, from the system's entropy. std::random_device would ask
// the processor which sources it has, and on a virtual machine each such question traps to
// the host: tens of microseconds, a good part of a short batch's start. The process id
// keeps two processes apart should the entropy fail.
[[gnu::always_inline]] inline std::uint64_t Seed() {
    std::uint64_t seed = 0;
    if (::getentropy(&seed, sizeof seed) != 0)
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed ^ (std::uint64_t(::getpid()) << 32);
}

// `path` followed by "$$TEMP$$", this process's id, "_" and six random letters: beside
// the file, so the final rename stays within one file system, and never the name of
// another save's file. The id tells a later start whose file a kill left behind. A file
// name that the suffix would carry past the longest name a folder takes is cut.
std::string UniqueName(const std::string& path) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 random(Seed());
    std::string suffix = kTempMark + std::to_string(::getpid()) + "_";
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    if (name.size() + suffix.size() > kMaxNameBytes) {
        size_t keep = kMaxNameBytes - suffix.size();
        // Not in the middle of a character.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return path.substr(0, start) + name + suffix;
}

// A new file under a unique name beside `path`, created exclusively (a link planted
// under that name is not followed). The descriptor, or -1 with errno set.
int CreateUniqueFile(const std::string& path, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = UniqueName(path);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The owner, group and mode of the file `old` describes, as far as the system allows.
// A group that cannot be kept loses its rights, so that no other group gains them.
void TakeOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    mode_t mode = old.st_mode & 07777;
    struct stat now;
    if (::fstat(fd, &now) != 0 || now.st_gid != old.st_gid) mode &= ~(S_IRWXG | S_ISGID);
    (void)::fchmod(fd, mode);
}

// The whole content of `fd` from its start; false on a read error.
bool ReadWhole(int fd, std::string& out) {
    out.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

// `bytes` as the whole content of `fd`, on the disk. 0 or the failure code.
int WriteWhole(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ErrnoCode(kMsgWriteFailed);
        done += static_cast<size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return ErrnoCode(kMsgWriteFailed);
    if (::fsync(fd) != 0 && errno != EINVAL) return ErrnoCode(kMsgWriteFailed);
    return 0;
}

// Writes the content of `scratch` over the file `target` where it stands, for a folder
// that takes no temporary file. The old content is first kept as the file's recovery
// copy, on the disk, so that a stop in the middle leaves it to recover from; without a
// copy the save is refused. When the write fails the old content goes back, as far as
// the disk takes it. The copy goes once the file holds a whole content again.
// 0 or the failure code of the new content's write.
int WriteOverInPlace(const std::string& target, int scratch) {
    errno = 0;
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoCode(kMsgWriteError);
    std::string old, now, copy;
    int code = ReadWhole(fd, old) && ReadWhole(scratch, now) ? 0 : ErrnoCode(kMsgWriteError);
    if (!code && KeepRecoveryCopy(target, old, copy) != 0) code = kMsgNoSafeSave;
    bool whole = true;
    if (!code && (code = WriteWhole(fd, now)) != 0) whole = WriteWhole(fd, old) == 0;
    ::close(fd);
    if (whole && !copy.empty()) (void)::unlink(copy.c_str());
    return code;
}

// The process id a temporary name carries after its mark, 0 when it carries none.
pid_t OwnerOfTempName(const char* name) {
    const char* mark = std::strstr(name, kTempMark);
    if (!mark) return 0;
    char* end = nullptr;
    const long pid = std::strtol(mark + sizeof kTempMark - 1, &end, 10);
    return end && *end == '_' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

std::string SaveTargetPath(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
        link.resize(static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

bool IsReadOnlyFile(const std::string& target) {
    struct stat st;
    return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0);
}

void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = OwnerOfTempName(entry->d_name);
        // A process that still runs (or that this user may not signal) may still save.
        if (owner == 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        const std::string path = (folder.empty() ? std::string() : folder + "/") + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            (void)::unlink(path.c_str());
    }
    ::closedir(dir);
}

int SafeSave::Open(const std::string& name, SaveKind kind) {
    Discard();
    kind_ = kind;
    const bool document = kind == SaveKind::kDocument;
    target_ = document ? SaveTargetPath(name) : name;
    // A run's output looks at the name itself: a link there is replaced, not followed.
    struct stat old;
    const bool exists = (document ? ::stat(target_.c_str(), &old) : ::lstat(target_.c_str(), &old)) == 0 &&
                        S_ISREG(old.st_mode);
    if (exists && IsReadOnlyFile(target_)) return kMsgErrnoBase + EACCES;
    // A new file or a run's output takes the usual mode (the umask applies); a document
    // that replaces one starts private and then takes the old file's owner and mode.
    const bool keepMode = document && exists;
    const size_t slash = target_.rfind('/');
    RemoveStaleTempFiles(slash == std::string::npos ? std::string() : target_.substr(0, std::max<size_t>(slash, 1)));
    errno = 0;
    const int fd = CreateUniqueFile(target_, keepMode ? 0600 : 0666, temp_);
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        // A folder that takes no new file: a file that may be written (never a link of a
        // run's output) is written over in place at Commit, from a scratch copy.
        if (exists && (err == EACCES || err == EPERM) && ::access(target_.c_str(), W_OK) == 0 &&
            (file_ = std::tmpfile()) != nullptr) {
            inPlace_ = true;
            return 0;
        }
        errno = err;
        return ErrnoCode(kMsgWriteError);
    }
    slot_ = NoteTempFile(temp_);
    if (keepMode) TakeOwnerAndMode(fd, old);
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        const int code = ErrnoCode(kMsgWriteError);
        ::close(fd);
        Discard();
        return code;
    }
    return 0;
}

int SafeSave::Commit(bool ok, const char* backupSuffix) {
    if (!file_) {
        Discard();
        return kMsgWriteError;
    }
    if (inPlace_) return CommitInPlace(ok);
    // errno still tells why an earlier buffered write failed.
    int code = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) code = ErrnoCode(kMsgWriteFailed);
    // The content is on the disk before its name is: a crash never leaves an empty file.
    if (!code && kind_ == SaveKind::kDocument && ::fsync(::fileno(file_)) != 0 && errno != EINVAL)
        code = ErrnoCode(kMsgWriteFailed);
    if (std::fclose(file_) != 0 && !code) code = kMsgWriteFailed;
    file_ = nullptr;
    if (ok && !code) {
        code = ReplaceWithTempFile(temp_, target_, backupSuffix ? target_ + backupSuffix : std::string());
        if (!code) {
            temp_.clear();
            ForgetTempFile(slot_);
            slot_ = -1;
            return 0;
        }
    }
    Discard();
    return code;
}

int SafeSave::CommitInPlace(bool ok) {
    int code = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) code = ErrnoCode(kMsgWriteFailed);
    if (ok && !code) code = WriteOverInPlace(target_, ::fileno(file_));
    Discard();
    return code;
}

void SafeSave::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    inPlace_ = false;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ForgetTempFile(slot_);
    slot_ = -1;
}

int SaveFileBytes(const std::string& name, std::string_view bytes, const char* backupSuffix) {
    SetPendingMessageText(name.c_str());
    SafeSave save;
    if (int code = save.Open(name)) return code;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), save.File()) == bytes.size();
    return save.Commit(ok, backupSuffix);
}

int KeepBackupCopy(const std::string& target, const std::string& backup) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return 0;
    // A second name for the old file, put in place of the older backup by one rename.
    std::string link;
    for (int attempt = 0; attempt < 100; ++attempt) {
        link = UniqueName(backup);
        if (::link(target.c_str(), link.c_str()) == 0) {
            if (std::rename(link.c_str(), backup.c_str()) == 0) return 0;
            const int code = ErrnoCode(kMsgWriteError);
            ::unlink(link.c_str());
            return code;
        }
        if (errno != EEXIST) break;
    }
    // Where the file system or its owner allows no second link: a copy.
    std::FILE* in = std::fopen(target.c_str(), "rb");
    if (!in) return ErrnoCode(kMsgWriteError);
    SafeSave copy;
    int code = copy.Open(backup);
    if (!code) {
        TakeOwnerAndMode(::fileno(copy.File()), st);
        char chunk[65536];
        bool ok = true;
        for (size_t got; ok && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            ok = std::fwrite(chunk, 1, got, copy.File()) == got;
        code = copy.Commit(ok && !std::ferror(in));
    }
    std::fclose(in);
    return code;
}

int ReplaceWithTempFile(const std::string& temp, const std::string& target, const std::string& backup) {
    // A backup that cannot be made does not stop the save the user asked for.
    if (!backup.empty()) (void)KeepBackupCopy(target, backup);
    // A rename over a file makes ext4 start writing the new file out at once (its guard
    // for files replaced without a sync), 0.3 to 5 ms of a short batch run. Exchanging the
    // two names is as atomic and leaves the writing to the system; the old content, then
    // under the temporary name, goes. A target that is no plain file is renamed over.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        (void)::unlink(temp.c_str());
        return 0;
    }
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : kMsgWriteError;
}

}  // namespace ob7
