/*
 * Turns netlist text held in memory into logical lines, a card together with its continuation
 * lines, and finds the files that statements name. A source is opened on borrowed text or on a
 * file's text that it owns. Each read starts at the source's byte position, gathers the physical
 * lines that belong together, moves the position and line count past them, and only then cleans up
 * a copy. The source text itself stays unaltered, so byte positions in it remain usable. The
 * include stack closes exhausted sources and resumes the one below where it stopped.
 */
#include "netlist/netlist_line_source.h"
#include "foundation/file_safety.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/char_classes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"

namespace ob7 {

// One flag for all sources, so code that sets it must put it back, or later raw reads keep their
// comment lines too.
bool KeepNetlistComments = false;

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Leading and trailing spaces off a mapped line (its white bytes are spaces by then).
void TrimSpaces(std::string& out) {
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        out.clear();
        return;
    }
    out.erase(out.find_last_not_of(' ') + 1);
    out.erase(0, first);
}

}  // namespace

// Keeps only a pointer to the text, which must outlive the reading. The range is clamped to the
// text, so a begin past the end gives a source with no lines. The section fields are left as they
// were; Close clears them.
void NetlistLineSource::OpenOnText(const std::string& source, const std::string& name, size_t begin, size_t finish,
                                   int firstLine) {
    owned.reset();
    text = &source;
    end = finish < source.size() ? finish : source.size();
    pos = begin < end ? begin : end;
    // Editors that save UTF-8 may begin the file with a byte order mark; it would glue
    // itself to the first card's name.
    if (pos == 0 && source.compare(0, 3, "\xEF\xBB\xBF") == 0 && end >= 3) pos = 3;
    line = firstLine;
    logicalStart = firstLine;
    logicalPosition = pos;
    fileName = name;
    error = 0;
    open = true;
}

// Closes the source first, so a section name has to be set after this call. A partial range is
// read from the file itself, not from an open window.
int NetlistLineSource::OpenFile(const std::string& path, size_t begin, size_t finish, int firstLine) {
    Close();
    // A whole file that is open in a window is read as the window holds it, edits and all.
    if (begin == 0 && finish == std::string::npos) {
        auto live = std::make_shared<std::string>();
        if (OpenDocumentTextOf(path, *live)) {
            OpenOnText(*live, path, begin, finish, firstLine);
            // Ownership is taken after OpenOnText, which resets it. Moving the shared pointer
            // leaves the string at the same address, so the text pointer stays good.
            owned = std::move(live);
            return 0;
        }
    }
    auto content = std::make_shared<std::string>();
    int code = ReadTextFileWhole(PathForOpen(path.c_str()), *content);
    // A NUL byte would end the card it stands in ("1<NUL>k" read as 1).
    if (!code && content->find('\0') != std::string::npos) code = kMsgNotATextFile;
    if (code) {
        SetPendingMessageText(path.c_str());
        return code;
    }
    OpenOnText(*content, path, begin, finish, firstLine);
    owned = std::move(content);
    return 0;
}

void NetlistLineSource::Close() {
    owned.reset();
    text = nullptr;
    pos = end = 0;
    window = nullptr;
    open = false;
    section.clear();
    inSection = false;
}

// The index must lie inside the text. In "R1 1 0 1k $ load" the sign has blanks on both sides and
// starts a comment; in "$G_DPWR" a letter follows, so it does not.
bool IsDollarComment(const std::string& s, size_t i) {
    const auto apart = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return s[i] == '$' && (i == 0 || apart(s[i - 1])) && (i + 1 == s.size() || apart(s[i + 1]));
}

// Overwrites with spaces and never changes the length. The mark is true while only blanks have
// been seen on a physical line, which is where '*' begins a comment; later in the line, as in
// "2*3", it is an ordinary character.
void BlankNetlistComments(std::string& s, bool raw) {
    bool mark = true;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        char& c = s[i];
        if (IsBlankOrTab(c)) {
            c = ' ';
        } else if (c == '\n') {
            if (!raw) c = ' ';
            mark = true;
            size_t j = i + 1;
            while (j < n && IsBlankOrTab(s[j])) {
                if (!raw) s[j] = ' ';
                ++j;
            }
            if (j < n && s[j] == '+') {
                if (!raw) s[j] = ' ';
                // Text after a continuation sign carries on the card, so a '*' there is not a
                // comment.
                mark = false;
                i = j;
            } else {
                i = j - 1;
            }
        } else if (c == '*' && mark) {
            while (i < n && s[i] != '\n') s[i++] = ' ';
            // Steps back so that the loop's increment lands on the line end, which must still be
            // handled to set the mark again.
            --i;
        } else if (!raw && IsDollarComment(s, i)) {
            while (i < n && s[i] != '\n') s[i++] = ' ';
            --i;
        } else {
            mark = false;
            if (c == ';' && !raw) {
                while (i < n && s[i] != '\n') s[i++] = ' ';
                --i;
            }
        }
    }
}

int ReadLogicalLine(NetlistLineSource& src, std::string& out, int flags) {
    out.clear();
    if (!src.open || !src.text) return 15007;
    if (src.error) return src.error;
    const std::string& t = *src.text;
    src.logicalStart = src.line;
    size_t p = src.pos;
    while (p < src.end && IsBlankOrTab(t[p])) ++p;
    if (p >= src.end) {
        // Storing the position here makes HasMore false once only blanks are left.
        src.pos = p;
        return 15007;
    }
    const size_t start = p;
    src.logicalPosition = start;
    // With flag 8: the end of the last physical line that was not a comment or empty.
    size_t lastContentEnd = std::string::npos;
    int lastContentLine = src.line;
    bool absorbedTail = false;
    size_t endOfLine = src.end;
    size_t next = src.end;
    for (size_t i = start; i < src.end; ++i) {
        const void* newline = std::memchr(t.data() + i, '\n', src.end - i);
        if (!newline) break;
        i = static_cast<const char*>(newline) - t.data();
        ++src.line;
        size_t q = i + 1;
        while (q < src.end && IsBlankOrTab(t[q])) ++q;
        // An empty line belongs to the logical line whatever ends it (a carriage return or
        // a bare line feed), so that a continuation after it joins its card.
        if (q < src.end && (t[q] == '+' || t[q] == ';' || t[q] == '*' || t[q] == '\r' || t[q] == '\n')) {
            if (t[q] == '+') {
                absorbedTail = false;
            } else {
                // Only the first line of a run of comment or empty lines sets the cut point. A '+'
                // after the run ends it, since those lines then lie inside the card.
                if (!absorbedTail) {
                    lastContentEnd = i + 1;
                    lastContentLine = src.line;
                }
                absorbedTail = true;
            }
            i = q - 1;
            continue;
        }
        endOfLine = q;
        next = q;
        break;
    }
    const bool startsWithComment = t[start] == '*' || t[start] == ';';
    // With "R1 1 0 1k", "* note" and "C1 2 0 1n" on three lines, this ends the first read at byte
    // 10 with line count 1, so the next read returns the note. Without the flag it ends at byte 17
    // with count 2. A read that begins with a comment is not cut.
    if ((flags & kLineNoTrailingComments) && absorbedTail && !startsWithComment && lastContentEnd != std::string::npos) {
        endOfLine = next = lastContentEnd;
        src.line = lastContentLine;
    }
    src.pos = next;
    // The position has already moved on, so a skipped line gives 0 with empty text, which is not
    // the end of the source.
    if ((flags & kLineDotOnly) && t[start] != '.') return 0;
    const bool raw = flags & kLineRaw;
    // A single physical line without comment marks needs no blanking: one pass maps the
    // white bytes to spaces and the rest to upper case, as the general path below does.
    size_t contentEnd = endOfLine;
    // The card's own line end is left out of the test below; otherwise it would count as a second
    // physical line and rule out the short path.
    while (contentEnd > start && (t[contentEnd - 1] == ' ' || t[contentEnd - 1] == '\t' || t[contentEnd - 1] == '\n'))
        --contentEnd;
    if (!raw && std::none_of(t.data() + start, t.data() + contentEnd,
                             [](char c) { return c == '\n' || c == '*' || c == ';' || c == '$'; })) {
        out.resize(contentEnd - start);
        const char* from = t.data() + start;
        for (char& c : out) {
            const char ch = *from++;
            c = HasClass(ch, kCcWhite) ? ' ' : ToUpperMap(ch);
        }
        TrimSpaces(out);
        return 0;
    }
    out.assign(t, start, endOfLine - start);
    // Done first because neither the comment pass nor the trailing trim takes a carriage return
    // for a blank.
    for (char& c : out)
        if (c == '\r') c = ' ';
    if (!(raw && KeepNetlistComments)) BlankNetlistComments(out, raw);
    // Matters for raw reads only: the others have their outer spaces trimmed below in any case.
    if (!(flags & kLineKeepTrailing)) {
        size_t e = out.size();
        while (e > 0 && (out[e - 1] == ' ' || out[e - 1] == '\n' || out[e - 1] == '\t')) --e;
        out.resize(e);
    }
    if (raw) return 0;
    for (char& c : out) c = HasClass(c, kCcWhite) ? ' ' : ToUpperMap(c);
    TrimSpaces(out);
    return 0;
}

void IncludeStack::Pop() {
    if (depth < 0) return;
    entries[depth].Close();
    --depth;
}

void IncludeStack::PopAll() {
    while (depth >= 0) Pop();
}

// The outermost entry is never popped here, even when exhausted. A true result promises unread
// bytes, not a card: if they are all blanks, ReadLogicalLine still returns 15007.
bool IncludeStack::NextLineOrPopInclude() {
    if (depth < 0) return false;
    while (!entries[depth].HasMore() && depth > 0) Pop();
    return entries[depth].HasMore();
}

// The line must begin with its keyword, because leading letters and dots are skipped: ".INC "my
// models.lib"" gives my models.lib. A keyword alone gives an empty name and 0, so the caller has
// to check for that.
int ParseIncludeFileName(std::string& name, const std::string& line) {
    size_t p = 0;
    while (p < line.size() && (std::isalpha(static_cast<unsigned char>(line[p])) || line[p] == '.')) ++p;
    size_t e = line.size();
    while (p < e && (line[p] == ' ' || line[p] == '\t')) ++p;
    while (e > p && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
    name.assign(line, p, e - p);
    if (name.empty()) return 0;
    const bool open = name.front() == '"';
    const bool close = name.size() > 1 && name.back() == '"';
    if (open != close || (name.size() == 1 && open)) {
        SetPendingMessageText(line.c_str());
        return 15047;
    }
    if (open) {
        name = name.substr(1, name.size() - 2);
        const size_t a = name.find_first_not_of(" \t");
        if (a == std::string::npos) name.clear();
        else name = name.substr(a, name.find_last_not_of(" \t") - a + 1);
    }
    if (name.size() > 259) name.resize(259);
    return 0;
}

// For "sub/a.lib" named in "/decks/main.cir" the first try is "/decks/sub/a.lib". A name starting
// with '/' skips that step, as does a naming file without a folder.
std::string FindNamedFile(const std::string& name, const std::string& namingFile) {
    std::string path;
    if (!name.empty() && name[0] != '/') {
        const size_t slash = namingFile.rfind('/');
        if (slash != std::string::npos) path = FindExistingPathNoCase(namingFile.substr(0, slash + 1) + name);
    }
    if (path.empty()) path = FindExistingPathNoCase(name);
    if (path.empty()) {
        path = name;
        if (ResolveFilePath(path, kLibraryPath) == 0) path = FindExistingPathNoCase(path);
        if (path.empty()) return name;
    }
    std::error_code error;
    // Normalising works on the text of the path alone: "/decks/../lib/a.lib" becomes "/lib/a.lib".
    const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    return error ? path : absolute;
}

// The folders are joined with ';', and one that is unknown or empty is left out.
std::string NamedFileFolders(const std::string& namingFile) {
    std::string folders;
    const size_t slash = namingFile.rfind('/');
    if (slash != std::string::npos) {
        std::error_code error;
        folders = std::filesystem::absolute(namingFile.substr(0, slash + 1), error).lexically_normal().string();
    }
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    // The naming file's folder ends in '/' and the working folder normally does not, so the slash
    // is added to compare them. For "/work/main.cir" read in "/work" both are "/work/", and the
    // folder is listed once.
    if (!error && here + '/' != folders) folders += (folders.empty() ? "" : ";") + here;
    const std::string& library = GetDefaultPath(kLibraryPath);
    if (!library.empty()) folders += (folders.empty() ? "" : ";") + library;
    return folders;
}

}  // namespace ob7
