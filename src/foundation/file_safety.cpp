/*
 * Opens, reads and creates files through POSIX descriptors, so that the kind of file is checked
 * before stdio gets the stream. Reading goes through OpenRegularFile, and ReadTextFileWhole adds a
 * size limit and line-ending repair. CreateRunLog works the other way, clearing the name until it
 * can create a new file there. Failures come back as message codes, with errno as the usual
 * source.
 */
#include "foundation/file_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "foundation/message_codes.h"
#include "foundation/messages.h"

namespace ob7 {

namespace {

int ErrnoCode() { return errno > 0 ? kMsgErrnoBase + errno : kMsgCannotAccess; }

}  // namespace

std::FILE* OpenRegularFile(const std::string& path, int* code) {
    SetPendingMessageText(path.c_str());
    // Not blocking: a FIFO opens at once, to be refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *code = ErrnoCode();
        return nullptr;
    }
    struct stat st {};
    // Examines the open descriptor rather than the path, so the file checked is the file that will
    // be read even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after the close, which may itself change errno.
        errno = err;
        *code = kMsgNotRegularFile;
        return nullptr;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        *code = ErrnoCode();
        ::close(fd);
    }
    return file;
}

int ReadTextFileWhole(const std::string& path, std::string& out) {
    out.clear();
    int code = 0;
    std::FILE* file = OpenRegularFile(path, &code);
    if (!file) return code;
    // The size is checked as read too: the file may grow meanwhile.
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxTextFileBytes)
        code = kMsgTextFileTooLarge;
    else if (st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (size_t n; !code && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        if (out.size() + n > kMaxTextFileBytes) code = kMsgTextFileTooLarge;
        else out.append(chunk, n);
    }
    if (!code && std::ferror(file)) code = ErrnoCode();
    std::fclose(file);
    // A failed read leaves out empty, never partly filled.
    if (code) out.clear();
    else FoldLoneCarriageReturns(out);
    return code;
}

void FoldLoneCarriageReturns(std::string& text) {
    // "a\rb\r\nc\r" becomes "a\nb\r\nc\n"; a carriage return at the very end counts as lone.
    for (size_t i = text.find('\r'); i != std::string::npos; i = text.find('\r', i + 1))
        if (i + 1 == text.size() || text[i + 1] != '\n') text[i] = '\n';
}

std::FILE* CreateRunLog(const std::string& path, int* code) {
    SetPendingMessageText(path.c_str());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Created exclusively and not through a link: a name planted again between the
        // removal and the creation is found and removed again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (std::FILE* file = ::fdopen(fd, "w")) return file;
            *code = ErrnoCode();
            ::close(fd);
            return nullptr;
        }
        if (errno != EEXIST) break;
        struct stat st;
        // lstat describes a link itself, not its target. If the name has vanished since the failed
        // creation, the loop simply tries again.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            break;
        }
        // Checked before unlink, which needs write permission on the folder rather than the file
        // and could therefore remove a read-only file.
        if (S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) {
            errno = EACCES;
            break;
        }
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
        // A folder that lets nothing be removed: the user's own regular file there is
        // written over in place, never a link.
        if ((errno == EACCES || errno == EPERM) && S_ISREG(st.st_mode)) {
            // O_NOFOLLOW is still needed, since the name may have become a link after lstat.
            const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
            if (file) return file;
            if (fd >= 0) ::close(fd);
        }
        break;
    }
    *code = ErrnoCode();
    return nullptr;
}

FileStamp StampOfFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // 2 seconds and 5 nanoseconds give 2000000005. An empty file has size 0, so it stays distinct
    // from the empty stamp, whose size is -1.
    return {std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, std::int64_t(st.st_size)};
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace ob7
