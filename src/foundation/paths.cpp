/*
 * Turns file names into '/'-separated paths that exist, or into places where new files can go.
 * Lookups pass through FindExistingPathNoCase, which tries the exact spelling before it reads
 * folders for a name that differs in case; SearchPathList repeats that for the folders of a
 * ';'-separated list. The program folder and the four lists are shared without locking, while the
 * cached folder names and user folder are per thread. The data and library lists are empty until
 * SetDefaultFolders or SetDefaultPath fills them, so that must happen before bare names can be
 * found along them.
 */
#include "foundation/paths.h"

#include "foundation/message_codes.h"
#include "foundation/recent_list.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

namespace ob7 {
namespace {

std::string programFolder;
std::string defaultPaths[4];

// GetDefaultPath returns a reference, so its answer for an unknown kind must be an object that
// outlives the call.
const std::string kNoPath;

bool HasFolder(const std::string& path) {
    return path.find_first_of("/\\") != std::string::npos;
}

std::string Trimmed(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; empty when none.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
    // An empty folder means a relative path whose first component is being matched, hence the
    // working folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The names of the last few folders read for a miss. A start looks for a handful of absent files
// in the settings folder one after another; the folder's change time tells whether its last
// reading still holds. A change within the clock's grain of the reading might not move that
// time, so a reading is kept only when the folder was last changed well before it.
struct FolderNames {
    std::string folder;
    // Device and inode tell when another folder has taken the same path, even if its times happen
    // to agree.
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    std::vector<std::string> names;
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Same lookup with a per-thread cache of folder listings. The caller takes folderStat before the
// folder is read, so a change made in between gives the folder newer times than the ones stored,
// and the next lookup reads it again. The folder must not be empty, since an empty name marks a
// free cache entry.
std::string MatchInFolder(const std::string& folder, const struct stat& folderStat, const std::string& name) {
    // The settings folder and the program folder, asked in turn, and a deck's own.
    thread_local FolderNames kept[4];
    thread_local unsigned nextKept = 0;
    for (FolderNames& known : kept) {
        if (known.folder != folder) continue;
        if (known.device == folderStat.st_dev && known.inode == folderStat.st_ino &&
            SameTime(known.modified, folderStat.st_mtim) && SameTime(known.changed, folderStat.st_ctim)) {
            for (const std::string& entry : known.names)
                if (::strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
            // A listing that still holds also answers for absent names, which spares the repeated
            // misses a new reading.
            return {};
        }
        // The listing is stale: free the entry and read the folder below.
        known.folder.clear();
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::string found;
    for (const std::string& entry : names)
        if (::strcasecmp(entry.c_str(), name.c_str()) == 0) {
            found = entry;
            break;
        }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t newest = std::max(folderStat.st_mtim.tv_sec, folderStat.st_ctim.tv_sec);
    // Whole seconds are compared: a folder changed at second 100 and read at 101 is not kept, but
    // read at 102 it is.
    if (now.tv_sec - newest >= 2) {
        // Entries are replaced in turn, the oldest stored first. The unsigned counter may wrap,
        // because 4 divides its range evenly.
        FolderNames& last = kept[nextKept++ % 4];
        last.folder = folder;
        last.device = folderStat.st_dev;
        last.inode = folderStat.st_ino;
        last.modified = folderStat.st_mtim;
        last.changed = folderStat.st_ctim;
        // The names can be moved away because the match was already copied into found.
        last.names = std::move(names);
    }
    return found;
}

// Resolves "." and ".." by text alone, so the path need not exist and symbolic links are not
// followed. Empty when the working folder cannot be determined.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return {};
    return full.lexically_normal().string();
}

// An empty folder gives the name alone, not a path from the root. An empty name is a way to put
// the trailing '/' on a folder.
std::string JoinFolder(std::string folder, const std::string& name) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace

std::string NormalizeSeparators(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string FindExistingPathNoCase(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (p.empty()) return {};
    if (Exists(p)) return p;
    // Most misses are a file absent from a folder that is there (settings and indexes not
    // made yet, at every start): then only that folder is read.
    if (const auto slash = p.rfind('/'); slash != std::string::npos && slash + 1 < p.size()) {
        // The folder keeps its '/', so that for "/name" it is "/" and not an empty text.
        const std::string folder = p.substr(0, slash + 1);
        struct stat st;
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const std::string match = MatchInFolder(folder, st, p.substr(slash + 1));
            // A name in the listing may still fail here, for example a symbolic link whose target
            // is gone.
            return !match.empty() && Exists(folder + match) ? folder + match : std::string();
        }
    }
    // Walk the components, matching each one that is missing without regard to case.
    std::string built = p[0] == '/' ? "/" : "";
    // For "/Data/Sub/a.cir" the walk tries "/Data", then "Sub" and "a.cir" below whatever spelling
    // was found so far. A last component sets pos to size + 1, which ends the loop.
    std::string::size_type pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        auto slash = p.find('/', pos);
        if (slash == std::string::npos) slash = p.size();
        std::string part = p.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled and trailing slashes give empty parts, which are skipped.
        if (part.empty()) continue;
        std::string next = built + part;
        if (!Exists(next)) {
            std::string match = MatchInFolder(built, part);
            if (match.empty()) return {};
            next = built + match;
        }
        built = next;
        // The separator is added where the path had one, so a trailing '/' survives and the next
        // part can be appended directly.
        if (slash < p.size()) built += '/';
    }
    return Exists(built) ? built : std::string();
}

// Each call rewrites the shared program folder and the kProgramPath list, so a reference kept from
// an earlier call shows the new value.
const std::string& GetModuleFolder() {
    std::string folder;
    if (const char* home = std::getenv("OB7_HOME"); home && *home) {
        folder = NormalizeSeparators(home);
    } else {
        char exe[PATH_MAX];
        // readlink does not terminate its result; one byte is held back for the terminator written
        // below.
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = 0;
            folder = exe;
            folder.erase(folder.rfind('/'));
        } else {
            folder = ".";
        }
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    programFolder = folder;
    defaultPaths[kProgramPath] = folder;
    return programFolder;
}

std::string UserFolder() {
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = NormalizeSeparators(config);
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A start asks for the folder a score of times: an absolute base gives the same
    // normalized path whatever the working folder, so its last answer is kept.
    thread_local std::string lastBase, lastFolder;
    // A relative base depends on the working folder, so it is worked out anew each time.
    if (!base.empty() && base[0] == '/' && base == lastBase) return lastFolder;
    std::string folder = Absolute(base + "/ob7");
    if (!base.empty() && base[0] == '/') {
        lastBase = base;
        lastFolder = folder;
    }
    return folder;
}

// An existing user copy is never overwritten. Errors while making the folder or the copy are
// dropped and the path is returned regardless, so the caller learns of them when opening the file.
std::string UserFilePath(const std::string& name) {
    const std::string folder = UserFolder();
    const std::string path = JoinFolder(folder, name);
    if (!FindExistingPathNoCase(path).empty()) return path;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The shipped file is the user's starting copy; without one the file starts empty.
    if (std::string shipped = FindExistingPathNoCase(JoinProgramFolder(name)); !shipped.empty()) {
        std::filesystem::copy_file(shipped, path, ec);
        // A copy keeps write permission even when the program folder's file had none.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    }
    return path;
}

namespace {
bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string DocumentsFolder() {
    const auto isFolder = IsFolder;
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && isFolder(documents))
        return Absolute(NormalizeSeparators(documents));
    if (const char* home = std::getenv("HOME"); home && *home) {
        if (isFolder(std::string(home) + "/Documents")) return Absolute(std::string(home) + "/Documents");
        if (isFolder(home)) return Absolute(home);
    }
    std::string here = Absolute(".");
    while (here.size() > 1 && here.back() == '/') here.pop_back();
    return here;
}

// The lists get a trailing '/'. With the program in /opt/ob7, the library list is
// "/opt/ob7/library/" when that folder exists and "/opt/ob7/" otherwise.
void SetDefaultFolders() {
    const std::string& folder = GetModuleFolder();
    std::string data = JoinFolder(DocumentsFolder(), "");
    // The build installs the shipped libraries beside the programs; a "library" folder there,
    // when one was made, is preferred. A default that does not exist would hide NOM.LIB and
    // make the Paths dialog refuse its own starting text.
    std::string library = IsFolder(folder + "/library") ? Absolute(folder + "/library/") : JoinFolder(Absolute(folder), "");
    defaultPaths[kDataPath] = data;
    defaultPaths[kDataPath2] = data;
    defaultPaths[kLibraryPath] = library;
}

const std::string& GetDefaultPath(int kind) {
    if (kind < 0 || kind > 3) return kNoPath;
    return defaultPaths[kind];
}

void SetDefaultPath(int kind, const std::string& list) {
    if (kind >= 0 && kind <= 2) defaultPaths[kind] = NormalizeSeparators(list);
}

std::string FirstDefaultFolder(int kind) {
    const std::string& list = GetDefaultPath(kind);
    // Without a ';', find gives npos and substr returns the whole list.
    return list.substr(0, list.find(';'));
}

// Symbolic links are resolved in both paths as far as they exist, so a link into the program
// folder counts as inside. Errors and an empty path give false.
bool IsInProgramFolder(const std::string& path) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::weakly_canonical(GetModuleFolder(), error);
    if (error || path.empty()) return false;
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error) return false;
    // Compares whole components: reaching the end of the program path means all of it matched.
    // "/opt/ob7x" is therefore not inside "/opt/ob7", while the program folder itself is.
    const auto [programEnd, fullAt] = std::mismatch(program.begin(), program.end(), full.begin(), full.end());
    return programEnd == program.end();
}

std::string NewFileFolder(int kind) {
    const std::string first = FirstDefaultFolder(kind);
    // The data lists keep their first folder even when it lies in the program folder; the user
    // folder stands in for library files alone.
    if (kind != kLibraryPath || !IsInProgramFolder(first)) return first;
    const std::string user = UserFolder();
    std::error_code ignored;
    std::filesystem::create_directories(user, ignored);
    return user;
}

// The position points into the caller's list, which must stay unchanged during the walk. "a;;b"
// gives "a", then "b", since runs of ';' are skipped. After the last entry the result points at
// the terminator, and the next call returns nullptr.
const char* NextPathListEntry(const char* position, std::string& entry) {
    entry.clear();
    if (!position) return nullptr;
    while (*position == ';') ++position;
    const char* end = position;
    while (*end && *end != ';') ++end;
    if (end == position || end - position > kMaxPath) return nullptr;
    entry.assign(position, end);
    return *end == ';' ? end + 1 : end;
}

std::string SearchPathList(const std::string& name, int kind) {
    std::string n = NormalizeSeparators(name);
    // A name with a folder is looked up where it points; the list plays no part.
    if (HasFolder(n)) {
        std::string found = FindExistingPathNoCase(n);
        return found.empty() ? std::string() : Absolute(found);
    }
    const std::string& list = GetDefaultPath(kind);
    const char* pos = list.c_str();
    std::string folder;
    while ((pos = NextPathListEntry(pos, folder)) != nullptr) {
        std::string joined = JoinFolder(NormalizeSeparators(folder), n);
        // An overlong join skips this folder and the search goes on with the next.
        if (static_cast<int>(joined.size()) > kMaxPath) continue;
        std::string found = FindExistingPathNoCase(joined);
        if (!found.empty()) return Absolute(found);
    }
    return {};
}

int FindMissingPathEntry(const std::string& list, std::string& missing) {
    const char* pos = list.c_str();
    std::string folder;
    while ((pos = NextPathListEntry(pos, folder)) != nullptr) {
        if (FindExistingPathNoCase(folder).empty()) {
            missing = folder;
            return 0;
        }
    }
    missing.clear();
    return 1;
}

// The path is changed on success alone; on failure the caller still has its original text.
int MakeFullPath(std::string& path, int kind) {
    std::string p = NormalizeSeparators(Trimmed(path));
    if (p.empty()) return kMsgErrnoBase + ENOENT;
    if (!HasFolder(p)) p = JoinFolder(NewFileFolder(kind), p);
    std::string full = Absolute(p);
    if (full.empty()) return kMsgErrnoBase + ENOENT;
    path = full;
    return 0;
}

int ResolveFilePath(std::string& path, int kind) {
    std::string bare = NormalizeSeparators(Trimmed(path));
    if (HasFolder(bare)) {
        path = bare;
        // The result can be ignored: if this fails, path stays as the trimmed text and the lookup
        // below decides.
        MakeFullPath(path, kind);
        std::string found = FindExistingPathNoCase(path);
        if (found.empty()) return CheckFileExists(path);
        // Takes the spelling found on disk, which may differ in case from the one asked for.
        path = found;
        return 0;
    }
    std::string found = SearchPathList(bare, kind);
    if (found.empty()) {
        path = bare;
        // A bare name is checked against the working folder here, so it can still give 0 although
        // the list did not have it.
        return CheckFileExists(path);
    }
    path = found;
    return 0;
}

int ResolveBareFileName(std::string& path, int kind) {
    std::string p = NormalizeSeparators(Trimmed(path));
    if (!HasFolder(p)) {
        std::string found = SearchPathList(p, kind);
        if (!found.empty()) {
            path = found;
            return 0;
        }
    }
    // Reached by paths with a folder and by bare names found nowhere; MakeFullPath puts the latter
    // into the folder for new files.
    path = p;
    MakeFullPath(path, kind);
    return 0;
}

void PrefixDefaultFolder(std::string& path, int kind) {
    std::string folder = NewFileFolder(kind);
    if (folder.empty()) return;
    path = JoinFolder(NormalizeSeparators(folder), GetFileNameAndExtension(path));
}

int CheckFileExists(const std::string& path) {
    std::string p = NormalizeSeparators(path);
    if (!FindExistingPathNoCase(p).empty()) return 0;
    struct stat st;
    // Repeated to set errno for this very path, since the lookup above makes other system calls
    // that may have changed it.
    if (::stat(p.c_str(), &st) == 0) return 0;
    return kMsgErrnoBase + (errno ? errno : ENOENT);
}

std::string TempFolderPath(const std::string& fileName) {
    std::string folder;
    if (const char* tmp = std::getenv("TMP"); tmp && *tmp) {
        folder = tmp;
        // min turns npos into the length, because erase throws for a position past the end. A $TMP
        // that starts with ';' leaves the folder empty, so $TMPDIR is tried next.
        folder.erase(std::min(folder.find(';'), folder.size()));
    }
    if (folder.empty())
        if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) folder = tmpdir;
    if (folder.empty()) folder = "/tmp";
    return JoinFolder(NormalizeSeparators(folder), fileName);
}

std::string JoinProgramFolder(const std::string& name) {
    if (programFolder.empty()) GetModuleFolder();
    return programFolder + "/" + name;
}

std::string::size_type FindExtensionDot(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    auto slash = path.find_last_of("/\\");
    // In "lib.d/part" the last dot belongs to the folder, so the name has no extension.
    if (slash != std::string::npos && slash > dot) return std::string::npos;
    return dot;
}

bool CutExtension(std::string& path, std::string* oldExtension) {
    auto dot = FindExtensionDot(path);
    if (dot == std::string::npos) return false;
    // Saved before the erase: "x.cir" gives "cir" and leaves "x".
    if (oldExtension) *oldExtension = path.substr(dot + 1);
    path.erase(dot);
    return true;
}

void ReplaceFileExtension(std::string& path, const std::string& extension) {
    CutExtension(path);
    path += '.';
    path += extension;
}

int AddDefaultExtension(std::string& path) {
    // A name ending in a dot, such as "part.", counts as having an extension and is left alone.
    if (FindExtensionDot(path) != std::string::npos) return 0;
    ReplaceFileExtension(path, "MAC");
    return 1;
}

std::string GetFileNameAndExtension(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileTitle(const std::string& path) {
    std::string name = GetFileNameAndExtension(path);
    // Cuts at the last dot alone: "dir/a.b.cir" gives "a.b".
    CutExtension(name);
    return name;
}

std::string GetFileDriveDir(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : NormalizeSeparators(path.substr(0, slash + 1));
}

std::string GetFileExtension(const std::string& path) {
    auto dot = FindExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

int CheckCircuitFileName(std::string& result, const std::string& name) {
    result = name;
    AddDefaultExtension(result);
    std::string ext = GetFileExtension(result);
    if (::strcasecmp(ext.c_str(), ".CIR") != 0 && ::strcasecmp(ext.c_str(), ".MAC") != 0)
        return kMsgBadMacroExtension;
    // The outcome of the lookup is dropped: 0 means the extension is accepted, not that the file
    // exists. A bare name found nowhere stays bare, with its extension.
    ResolveFilePath(result, kLibraryPath);
    return 0;
}

void AddRecentFile(const std::string& path) {
    FileMru().AddToTop(path.c_str());
}

}  // namespace ob7
