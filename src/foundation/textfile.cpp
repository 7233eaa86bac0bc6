/*
 * Reads and writes text through one stream object whose source is a disk file, a block of a file
 * held in memory, the live text of an open document or a caller's text. Mode 2 reads and mode 1
 * writes; 0 means closed. Opening goes through a reset and a name check, and reading then takes
 * each character from the buffer if there is one, else from stdio. The first error is kept and
 * stops later reads of lines and fields and all writes, so a caller can check once at Close. The
 * Serial functions use the mode to let one call sequence both save and load a record.
 */
#include "foundation/textfile.h"
#include "foundation/file_safety.h"

#include "foundation/owned_strings.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "foundation/messages.h"
#include "foundation/time_stamp.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace ob7 {
namespace {

// Hooks for the whole program, set from outside. Each use checks for an unset hook, so streams
// also work without them.
OpenDocumentText openDocumentText = nullptr;
OpenDocumentState openDocumentState;
StatusPromptClearer statusPromptClearer = nullptr;

// Measures on a copy of the arguments, because vsnprintf uses up the list it is given and the
// second pass needs it whole. An empty result or a format error gives an empty text.
std::string VFormatString(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// The line ends before `length`: LF, CR LF and a lone CR each count once.
int CountLineEnds(const char* text, long length) {
    int count = 0;
    // A CR is counted by itself only when no LF follows within the length, so "a\r\nb\rc" has two
    // line ends.
    for (long i = 0; i < length; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n'))) ++count;
    return count;
}

// The failure code of a C runtime call that may have left errno 0.
int FailureCode(int fallback) {
    int code = ErrnoToMessageId();
    return code ? code : fallback;
}

}  // namespace

// Turns a name into the path that exists on disk when only the case differs. For a file still to
// be created, just the folder is matched: "/Data/new.txt" with an existing "/data" gives
// "/data/new.txt". With no match at all the normalized name is returned, and the open itself then
// fails or creates it.
std::string PathForOpen(const char* name) {
    std::string path = NormalizeSeparators(name);
    std::string found = FindExistingPathNoCase(path);
    if (!found.empty()) return found;
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    std::string folder = FindExistingPathNoCase(path.substr(0, slash));
    return folder.empty() ? path : folder + path.substr(slash);
}

// Zero stays zero, so the result also serves as a success test. Positive errno values are shifted
// by kMsgErrnoBase into message ids.
int ErrnoToMessageId(int err) {
    if (err == -1) return kMsgCannotAccess;
    if (err < 0) return kMsgFileNotFound;
    if (err == 0) return 0;
    return kMsgErrnoBase + err;
}

int ErrnoToMessageId() { return ErrnoToMessageId(errno); }

// A name must contain a separator; a bare "a.txt" is refused as not existing before the disk is
// looked at. The pending message text is set only on failure.
int ValidateFilePath(const char* name) {
    int code = 0;
    if (!name || !*name)
        code = kMsgNoFileName;
    else if (!std::strpbrk(name, "/\\"))
        code = kMsgErrnoBase + ENOENT;
    if (code) SetPendingMessageText(name ? name : "");
    return code;
}

void SetOpenDocumentTextSource(OpenDocumentText source) { openDocumentText = source; }

bool OpenDocumentTextOf(const std::string& path, std::string& text) {
    return openDocumentText && openDocumentText(NormalizeSeparators(path), text);
}

void SetOpenDocumentState(const OpenDocumentState& state) { openDocumentState = state; }

bool OpenDocumentModified(const std::string& path) {
    return openDocumentState.modified && openDocumentState.modified(NormalizeSeparators(path));
}

bool TakeOpenDocumentChangedMark(const std::string& path) {
    return openDocumentState.takeChangedMark && openDocumentState.takeChangedMark(NormalizeSeparators(path));
}

// With no hook there is nothing to save, and that counts as success.
int SaveOpenDocument(const std::string& path) {
    return openDocumentState.save ? openDocumentState.save(NormalizeSeparators(path)) : 0;
}

void SetStatusPromptClearer(StatusPromptClearer clearer) { statusPromptClearer = clearer; }

// The high 16 bits are the major number and the low 16 the minor, padded to two digits: 0x00030007
// gives "3.07".
std::string FormatVersion(int32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", version >> 16, version & 0xffff);
    return text;
}

// ---- TextFile

TextFile::~TextFile() {
    // The result of Close is lost here, so a writer that must know whether its file was stored
    // calls Close itself.
    if (mode) Close();
}

// Resets every field without closing the stdio file, so an open stream has to go through Close
// first, as the open functions do.
void TextFile::Init() {
    file = nullptr;
    error = 0;
    startTime = GetSeconds();
    progressFlag = 0;
    fileLength = 0;
    mode = 0;
    fileName.clear();
    line = 0;
    currentItem = nullptr;
    buffer = nullptr;
    bufferBase = 0;
    readPosition = 0;
    bufferLength = 0;
    wrongPassword = 0;
    ownedText_.clear();
    liveText_.clear();
    save_.Discard();
}

namespace {

// The common start of opening a disk file: the stream closed and reset, the name checked
// and made pending. 0 or the stored error.
int BeginOpen(TextFile& f, const char* name, int mode) {
    if (f.mode) f.Close();
    f.Init();
    errno = 0;
    // Returns before the mode is set, so a refused name leaves the stream closed.
    if ((f.error = ValidateFilePath(name)) != 0) return f.error;
    f.mode = mode;
    f.fileName = PathForOpen(name);
    SetPendingMessageText(name);
    return 0;
}

// A failed open leaves the stream closed with the failure stored.
int OpenFailed(TextFile& f) {
    // BeginOpen set errno to 0, which lets the fallback code apply when nothing reported a reason.
    f.error = FailureCode(kMsgCannotAccess);
    f.mode = 0;
    f.fileName.clear();
    return f.error;
}

}  // namespace

int TextFile::OpenMode(const char* name, const char* fopenMode) {
    if (BeginOpen(*this, name, 2)) return error;
    // Binary: line ends are folded by ReadChar, and offsets are byte offsets.
    std::string binaryMode = fopenMode;
    if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
    // "r" has become "rb" by now, while "r+" became "r+b" and takes the plain fopen path.
    if (binaryMode == "rb") {
        // Only a regular file is read, and only one that fits in memory.
        int code = 0;
        file = OpenRegularFile(fileName, &code);
        if (file && static_cast<std::uint64_t>(FileLength(file)) > kMaxTextFileBytes) {
            std::fclose(file);
            file = nullptr;
            code = kMsgTextFileTooLarge;
        }
        SetPendingMessageText(name);
        if (!file) {
            OpenFailed(*this);
            // OpenFailed stores a code taken from errno; the more exact code from the checks above
            // replaces it.
            return error = code;
        }
    } else {
        file = std::fopen(fileName.c_str(), binaryMode.c_str());
    }
    if (!file) return OpenFailed(*this);
    fileLength = FileLength(file);
    return 0;
}

int TextFile::OpenForWrite(const char* name, const char* fopenMode, SaveKind kind) {
    if (BeginOpen(*this, name, 1)) return error;
    // Only "w" modes go through save_, which holds the output until Close commits it. Other modes,
    // such as append, work on the file directly.
    if (fopenMode[0] != 'w') {
        file = std::fopen(fileName.c_str(), fopenMode);
        return file ? 0 : OpenFailed(*this);
    }
    if (int code = save_.Open(fileName, kind)) {
        OpenFailed(*this);
        return error = code;
    }
    // Borrowed: save_ owns this handle, so Close and Discard look at save_.File() before they
    // touch it.
    file = save_.File();
    return 0;
}

// The text of a document open in the program wins over the copy on disk, so unsaved changes are
// seen. With no such document the file is opened as usual.
int TextFile::OpenReadPreferWindow(const char* name, int startLine, long startOffset,
                                   long endOffset) {
    if (mode) Close();
    if (int code = ValidateFilePath(name)) {
        Init();
        error = code;
        return code;
    }
    std::string live;
    std::string path = NormalizeSeparators(name);
    if (OpenDocumentTextOf(path, live)) {
        Init();
        mode = 2;
        fileName = path;
        SetPendingMessageText(name);
        liveText_ = std::move(live);
        // Taken only after the move, since a short string keeps its characters inside the object
        // and its address changes.
        buffer = liveText_.c_str();
        bufferLength = static_cast<long>(liveText_.size());
        fileLength = bufferLength;
    } else if (int code = OpenRead(name)) {
        return code;
    }
    // -2 leaves the position at the start and reads no block; a disk file is then read through
    // stdio.
    if (startLine != -2) return LoadBuffer(startLine, startOffset, endOffset);
    return 0;
}

// The text is not copied, so the caller keeps it alive and unchanged until the stream is closed.
void TextFile::OpenOnText(const char* text, long length, int startLine, long startOffset) {
    if (mode) Close();
    Init();
    mode = 2;
    buffer = text;
    bufferLength = length;
    fileLength = length;
    LoadBuffer(startLine, startOffset, length);
}

// Places the stream at startOffset and, for a disk file, reads the bytes up to and including
// endOffset into memory. A startLine of -1 asks for the line to be counted, which is done only for
// text already in memory; a disk file starts at 0 then.
int TextFile::LoadBuffer(int startLine, long startOffset, long endOffset) {
    currentItem = nullptr;
    line = startLine;
    if (!file) {
        // Text in memory: read from the start offset; a line to compute is counted.
        readPosition = std::clamp(startOffset - bufferBase, 0L, bufferLength);
        if (line == -1 && buffer) line = CountLineEnds(buffer, readPosition);
        if (line < 0) line = 0;
        return 0;
    }
    if (line == -1) line = 0;
    if (startOffset != 0) std::fseek(file, startOffset, SEEK_SET);
    long end = endOffset;
    // -999 means to the end of the file. The end is inclusive, so 10 bytes give 9. A one-byte file
    // would give 0 and fail the test below, so it uses 1; the read then simply returns the one
    // byte there is.
    if (end == -999) end = fileLength == 1 ? 1 : fileLength - 1;
    if (startOffset < end) {
        std::size_t want = static_cast<std::size_t>(end - startOffset + 1);
        ownedText_.assign(want, '\0');
        std::fseek(file, startOffset, SEEK_SET);
        std::size_t got = std::fread(ownedText_.data(), 1, want, file);
        // Fewer bytes may arrive than were asked for, and the padding must not be read as text.
        ownedText_.resize(got);
        buffer = ownedText_.c_str();
        bufferLength = static_cast<long>(got);
        // Keeps Tell and Seek in file offsets although the buffer starts later.
        bufferBase = startOffset;
        readPosition = 0;
    }
    return 0;
}

// Gives up the output. The file pointer is cleared before Close so that Close finds nothing to
// commit, and the error is reset because giving up is no failure.
void TextFile::Discard() {
    if (save_.File()) {
        save_.Discard();
        file = nullptr;
    }
    Close();
    error = 0;
}

// Ends the stream and returns the first error, or the one from closing. The error outlives the
// call, while buffer, name and mode are reset; closing again does no harm.
int TextFile::Close() {
    if (progressFlag && statusPromptClearer) statusPromptClearer();
    int code = 0;
    if (file) {
        if (save_.File()) {
            // Commit is told whether all writes went well, so a failed save need not replace the
            // old file.
            code = save_.Commit(error == 0);
        } else if (std::fclose(file) != 0) {
            code = mode == 1 ? kMsgWriteFailed : FailureCode(kMsgWriteFailed);
        }
        file = nullptr;
    }
    ownedText_.clear();
    liveText_.clear();
    buffer = nullptr;
    bufferLength = 0;
    fileName.clear();
    mode = 0;
    if (code) error = code;
    return error;
}

int TextFile::PutText(const char* text, std::size_t length) {
    // Once a write has failed, later ones do nothing and return the same code, which lets callers
    // write many pieces and check at the end.
    if (error) return error;
    if (!file || mode != 1) return error = kMsgWriteFailed;
    errno = 0;
    // The text's line ends are the file's own: it goes out in one write.
    static_assert(kLineEnd[0] == '\n' && kLineEnd[1] == 0);
    if (std::fwrite(text, 1, length, file) != length) return error = FailureCode(kMsgWriteFailed);
    return error;
}

int TextFile::WriteText(const char* text) {
    if (!text || !*text) return error;
    return PutText(text, std::strlen(text));
}

int TextFile::Printf(const char* format, ...) {
    // Formatted once into a line's room; only a longer text is measured and formatted again.
    char line[512];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a long text needs its own copy for the second
    // formatting.
    va_copy(again, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // n leaves out the terminator, so 511 characters fit and 512 do not.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof line) {
        va_end(again);
        return PutText(line, static_cast<std::size_t>(n));
    }
    const std::string text = VFormatString(format, again);
    va_end(again);
    return PutText(text.data(), text.size());
}

int TextFile::PrintCentered(int width, const char* format, ...) {
    char text[2000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // printf pads on the left up to the field width: for width 80 and a text of 10 the field is 40
    // + 5 = 45, which puts 35 blanks before it.
    int field = std::max(width, 0) / 2 + static_cast<int>(std::strlen(text)) / 2;
    return Printf("%*s\n", field, text);
}

int TextFile::WriteSection(const char* name) {
    // A blank line separates sections; the first one in the file gets none.
    if (file && std::ftell(file) > 0) PutText("\n", 1);
    return Printf("[%s]\n", name);
}

// Returns the next character as 0 to 255, or -1 at the end, with every kind of line end folded to
// '\n'. The unsigned conversion keeps byte 0xFF apart from the end mark.
int TextFile::ReadChar() {
    if (buffer) {
        if (readPosition >= bufferLength) return -1;
        unsigned char c = static_cast<unsigned char>(buffer[readPosition++]);
        if (c != '\r') return c;
        // CR LF is one line end; a lone CR (old Macintosh text) is one too.
        if (readPosition < bufferLength && buffer[readPosition] == '\n') ++readPosition;
        return '\n';
    }
    if (!file) return -1;
    int c = std::fgetc(file);
    if (c == EOF && std::ferror(file) && !error) error = FailureCode(kMsgLoadError);
    if (c == '\r') {
        int next = std::fgetc(file);
        // The CR stood alone, so the character after it belongs to the next line and goes back.
        if (next != '\n' && next != EOF) std::ungetc(next, file);
        return '\n';
    }
    return c == EOF ? -1 : c;
}

// The end of the text gives kMsgLoadError as the return value without storing it in error, so it
// can be told from a real read failure. A last line without a line end is still returned as a
// line.
int TextFile::ReadLine(std::string& text) {
    text.clear();
    if (error) return error;
    int c = ReadChar();
    if (c < 0) return error ? error : kMsgLoadError;
    for (; c >= 0 && c != '\n'; c = ReadChar()) text += static_cast<char>(c);
    ++line;
    return 0;
}

int TextFile::ReadField(std::string& field) {
    field.clear();
    if (error) return error;
    int c = ReadChar();
    if (c < 0) return error ? error : kMsgLoadError;
    for (; c >= 0 && c != '\n' && c != ','; c = ReadChar()) field += static_cast<char>(c);
    // A comma leaves the stream on the same line; a line end or the end of the text finishes it.
    if (c != ',') ++line;
    return 0;
}

int TextFile::ReadLineTrim(std::string& text) {
    int code = ReadLine(text);
    // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return code;
}

long TextFile::Tell() {
    if (buffer) return bufferBase + readPosition;
    return file ? std::ftell(file) : 0;
}

void TextFile::Seek(long position) {
    // Positions outside the loaded block stop at its edges; nothing more is read from the file.
    if (buffer)
        readPosition = std::clamp(position - bufferBase, 0L, bufferLength);
    else if (file)
        std::fseek(file, position, SEEK_SET);
}

// ---- Binary files through the C runtime

FILE* OpenBinaryRead(const char* name) {
    int code = 0;
    FILE* file = OpenRegularFile(PathForOpen(name), &code);
    SetPendingMessageText(name);
    return file;
}

FILE* OpenScratchFile(const std::string& name) {
    std::string path = TempFolderPath(name);
    // Set before the suffix is added, so a message shows the plain name.
    SetPendingMessageText(path.c_str());
    path += ".XXXXXX";
    // Replaces the X characters in path with the name really used, which the unlink below depends
    // on.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Nameless from the start: nobody else opens it, and it goes when the program does.
    ::unlink(path.c_str());
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        // close may change errno, and the caller should see why fdopen failed.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return file;
}

// Asks the descriptor, so the read position does not move. A null file or a failed call gives 0,
// the same as an empty file.
long FileLength(FILE* file) {
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0) return 0;
    return static_cast<long>(st.st_size);
}

// The file's status by its name as given, else by the name found without regard to case:
// one call where the name is right (the library checks look at a file for every card).
namespace {
bool StatByName(const char* name, struct stat* st) {
    if (!name) return false;
    const std::string path = NormalizeSeparators(name);
    return ::stat(path.c_str(), st) == 0 || ::stat(PathForOpen(name).c_str(), st) == 0;
}
}  // namespace

// 0 stands for a missing file as well as an empty one.
long FileSizeByName(const char* name) {
    struct stat st;
    if (!StatByName(name, &st)) return 0;
    return static_cast<long>(st.st_size);
}

long long FileModTimeByName(const char* name) {
    struct stat st;
    if (!StatByName(name, &st)) return 0;
    return static_cast<long long>(st.st_mtime);
}

// ---- Serial

namespace Serial {
namespace {

bool Reading(const TextFile& f) { return f.mode == 2; }

// The result of the first write may be dropped, because a failure is kept in the stream and
// returned by the second.
int Put(TextFile& f, const std::string& value, int flags) {
    f.WriteText(value.c_str());
    return f.WriteText((flags & kEndLine) ? "\n" : ",");
}

// Writes the value as a decimal field, or reads a field into it through `parse`.
template <class T, class Parse>
int Whole(TextFile& f, T& value, int flags, Parse parse) {
    // On a failed read the value keeps what it had before.
    if (!Reading(f)) return Put(f, std::to_string(value), flags);
    std::string field;
    int code = f.ReadField(field);
    if (!code) value = static_cast<T>(parse(field.c_str()));
    return code;
}

int Atoi(const char* text) { return std::atoi(text); }

}  // namespace

int Int(TextFile& f, int32_t& value, int flags) { return Whole(f, value, flags, Atoi); }

int Long(TextFile& f, int32_t& value, int flags) {
    return Whole(f, value, flags, [](const char* t) { return std::strtol(t, nullptr, 10); });
}

int UShort(TextFile& f, uint16_t& value, int flags) { return Whole(f, value, flags, Atoi); }

int Byte(TextFile& f, uint8_t& value, int flags) { return Whole(f, value, flags, Atoi); }

int Double(TextFile& f, double& value, int flags) {
    if (!Reading(f)) {
        char text[40];
        // %g writes six significant digits: 0.12345678 becomes 0.123457.
        std::snprintf(text, sizeof text, "%g", value);
        return Put(f, text, flags);
    }
    std::string field;
    int code = f.ReadField(field);
    if (!code) value = std::strtod(field.c_str(), nullptr);
    return code;
}

// x is always followed by a comma and only y takes the caller's flags. Both are handled even if
// the first fails, and the first failure is returned.
int Point(TextFile& f, int32_t& x, int32_t& y, int flags) {
    int code = Long(f, x, 0);
    int last = Long(f, y, flags);
    return code ? code : last;
}

// Takes the whole rest of the line, so the text may hold commas but has to be the last item of its
// line. Reading keeps at most 1000 characters, and a failed read leaves the buffer empty.
int String(TextFile& f, char* buffer, int size) {
    if (!Reading(f)) return Put(f, buffer, kEndLine);
    std::string rest;
    int code = f.ReadLine(rest);
    StrCopyN(buffer, rest.c_str(), static_cast<std::size_t>(std::min(size, 1001)));
    return code;
}

// When reading, whatever stands before the next comma or line end is consumed and dropped.
int LineEnd(TextFile& f) {
    if (!Reading(f)) return f.WriteText("\n");
    std::string field;
    return f.ReadField(field);
}

int SkipLines(TextFile& f, int count) {
    int code = 0;
    for (int i = 0; i < count && !code; ++i) code = LineEnd(f);
    return code;
}

// Writes or checks a section mark; "Parts" becomes ":**** parts ****". Reading ignores case and
// trailing blanks, and any other line gives kMsgBadFormat with that line already consumed.
int Marker(TextFile& f, const char* name) {
    std::string marker = ":**** ";
    for (const char* p = name; *p; ++p) marker += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    marker += " ****";
    if (!Reading(f)) return Put(f, marker, kEndLine);
    std::string text;
    int code = f.ReadLineTrim(text);
    if (code) return code;
    return ::strcasecmp(text.c_str(), marker.c_str()) == 0 ? 0 : kMsgBadFormat;
}

}  // namespace Serial
}  // namespace ob7
