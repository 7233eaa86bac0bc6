#include "foundation/save_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"

namespace ob7 {

namespace {

// A folder only this user may enter, made when missing; a name held by anything else (a
// planted link included) is refused.
bool PrivateFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    (void)::mkdir(folder.c_str(), 0700);
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> CandidateFolders() {
    return {UserFolder() + "/recovery", TempFolderPath("ob7-recovery-" + std::to_string(::geteuid()))};
}

// The file's whole path, its '%' and '/' written as "%25" and "%2F", and a "~".
std::string CopyName(const std::string& target) {
    std::error_code error;
    const std::string full = std::filesystem::absolute(target, error).lexically_normal().string();
    std::string name;
    for (char c : error ? target : full) {
        if (c == '%') name += "%25";
        else if (c == '/') name += "%2F";
        else name += c;
    }
    return name + "~";
}

std::string FileOfCopyName(std::string name) {
    if (name.empty() || name.back() != '~') return {};
    name.pop_back();
    std::string file;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 3, "%2F") == 0) file += '/', i += 2;
        else if (name.compare(i, 3, "%25") == 0) file += '%', i += 2;
        else file += name[i];
    }
    return file;
}

int FailureCode() { return errno > 0 ? kMsgErrnoBase + errno : kMsgWriteError; }

// `bytes` under `path` by a fresh file renamed into place, on the disk first.
int WriteCopy(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".part";
    (void)::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FailureCode();
    int code = 0;
    for (size_t done = 0; !code && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) code = FailureCode();
        else done += static_cast<size_t>(n);
    }
    if (!code && ::fsync(fd) != 0 && errno != EINVAL) code = FailureCode();
    ::close(fd);
    if (!code && std::rename(temp.c_str(), path.c_str()) != 0) code = FailureCode();
    if (code) (void)::unlink(temp.c_str());
    return code;
}

}  // namespace

int KeepRecoveryCopy(const std::string& target, const std::string& bytes, std::string& copy) {
    const std::string name = CopyName(target);
    // A path too long for one name cannot be kept under it.
    if (name.size() > 255) return kMsgErrnoBase + ENAMETOOLONG;
    int code = kMsgWriteError;
    for (const std::string& folder : CandidateFolders()) {
        if (!PrivateFolder(folder)) continue;
        copy = folder + "/" + name;
        // A copy that an earlier stopped save left holds the last whole content: the
        // file may be torn since.
        struct stat st;
        if (::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return 0;
        if ((code = WriteCopy(copy, bytes)) == 0) return 0;
    }
    copy.clear();
    return code;
}

std::vector<RecoveryCopy> LeftoverRecoveryCopies() {
    std::vector<RecoveryCopy> copies;
    for (const std::string& folder : CandidateFolders()) {
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() < 2 || name.back() != '~') continue;
            copies.push_back({FileOfCopyName(name), folder + "/" + name});
        }
        ::closedir(dir);
    }
    return copies;
}

void ReportLeftoverRecoveryCopies() {
    for (const RecoveryCopy& c : LeftoverRecoveryCopies()) {
        ReportMessage("E", kMsgSaveStopped, c.file.empty() ? "?" : c.file.c_str(), c.copy.c_str());
    }
}

}  // namespace ob7
