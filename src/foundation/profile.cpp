/*
 * Turns typed settings into key=value text and back. When reading a stream, ReadLine drops blank
 * and comment lines, NextEntry stops at section lines, SplitKeyValue cuts an entry in two, and
 * ReadTypedValue finds the matching table row and hands the value to its parser. The memory route
 * loads a file with ReadWholeFile first, after which ReadLineMem and ReadKeyValueMem advance the
 * shared readPosition through it. Writers mirror the parsers and end in Printf, so a change to a
 * written form needs the same change in its parser. Comma-separated values are taken apart by
 * FieldCursor and GetSubValue, which work on private copies.
 */
#include "foundation/profile.h"

#include "foundation/owned_strings.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ob7 {
namespace {

// The line-style code is the position plus one, which leaves 0 for solid. ParsePatternName and
// PatternName both rely on this order and on there being four names.
const char* const kPatternNames[] = {"Dash", "Dot", "DashDot", "DashDotDot"};
// The position is the index that AnalysisIndexFromName returns, so the order is part of its
// result.
const char* const kAnalysisNames[] = {"Transient", "AC", "DC"};

// A fixed set that no locale changes. Byte 0xFE is not in it, so a stored line break at the end of
// a value survives trimming.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The text of [a, b) without its white ends.
std::string Trim(const char* a, const char* b) {
    while (a < b && IsWhite(*a)) ++a;
    while (b > a && IsWhite(b[-1])) --b;
    // For text that is all white the two ends meet and the result is empty.
    return std::string(a, b);
}

std::string Trim(const std::string& text) { return Trim(text.data(), text.data() + text.size()); }

// toupper is undefined for negative arguments, so bytes above 0x7F, which may be negative as char,
// go through unsigned char first.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One-line form of a value: CR becomes 0xFE, LF is dropped.
std::string OneLine(const char* value) {
    // "a", CR, LF, "b" becomes "a", 0xFE, "b". A lone LF leaves no mark, so "a", LF, "b" becomes
    // "ab".
    std::string text;
    for (const char* p = value; *p; ++p) {
        if (*p == '\r')
            text += '\xFE';
        else if (*p != '\n')
            text += *p;
    }
    return text;
}

// Colours as ParseColor reads them back: "NONE" for no colour.
std::string ColorText(int color) { return color == kNoColor ? "NONE" : std::to_string(color); }

// Reads up to the first character that is not part of the number; empty or non-numeric text gives
// 0, which is how missing fields become 0 in the comma parsers.
int ToInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

// ---- Single values

int IsTrue(const char* text) { return text && ::strcasecmp(text, "True") == 0; }
// As with the other two flag words, only this word in any case counts; null and other text, "1"
// included, give 0.
int IsYes(const char* text) { return text && ::strcasecmp(text, "Yes") == 0; }
int IsOn(const char* text) { return text && ::strcasecmp(text, "On") == 0; }

// Only the word NONE yields 74. The number 74 is masked like other large values and gives 74 &
// 0x3F = 10, so WriteColor and ColorText must write the word.
int ParseColor(const char* text) {
    if (!text) return 0;
    std::string t = Trim(text);
    if (::strcasecmp(t.c_str(), "NONE") == 0) return kNoColor;
    long n = std::strtol(t.c_str(), nullptr, 10);
    // Text without digits has already become 0 through strtol and passes this test as colour 0.
    if (n < 0) return 0;
    if (n <= 63) return static_cast<int>(n);
    return static_cast<int>(n & 0x3F);
}

// Works on a copy because NextComma overwrites the commas. Fields that are missing become 0:
// "10,20,30" gives left 10, top 20, right 30, bottom 0.
void ParseRect(platform::Rect& rect, const char* text) {
    std::string copy(text ? text : "");
    FieldCursor cursor{copy.data()};
    int32_t* parts[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    for (int32_t* part : parts) *part = ToInt(cursor.NextComma());
}

// Fields follow the order WindowPlacementText writes. "0,1, -1,-1, -1,-1, 10,20,110,220" gives
// showCommand 1, both positions -1,-1 and a restored rectangle 100 wide, so length becomes 44.
void ParseWindowPlacement(const char* text, WindowPlacement& placement) {
    // The old contents are dropped first, so null or empty text leaves an unset placement with
    // length 0.
    placement = WindowPlacement{};
    std::string copy(text ? text : "");
    FieldCursor cursor{copy.data()};
    placement.flags = static_cast<uint32_t>(ToInt(cursor.NextComma()));
    placement.showCommand = static_cast<uint32_t>(ToInt(cursor.NextComma()));
    placement.minX = ToInt(cursor.NextComma());
    placement.minY = ToInt(cursor.NextComma());
    placement.maxX = ToInt(cursor.NextComma());
    placement.maxY = ToInt(cursor.NextComma());
    // Six fields are used up by now, so the cursor stands at the four rectangle numbers.
    ParseRect(placement.normal, cursor.position);
    // A placement whose restored rectangle has no width was never set.
    placement.length = placement.normal.right != placement.normal.left ? 44 : 0;
}

// Updates only the parts named in the text; a part that is absent or empty keeps what font already
// held. Each GetSubValue call searches from the start, so the order of the pairs is free.
void ParseFont(const char* text, FontRecord& font) {
    std::string value = GetSubValue(text, "Height");
    if (!value.empty()) font.height = static_cast<int16_t>(ToInt(value));
    value = GetSubValue(text, "FStyle");
    if (!value.empty()) font.style = static_cast<uint8_t>(ToInt(value));
    value = GetSubValue(text, "Color");
    if (!value.empty()) font.color = static_cast<uint8_t>(ParseColor(value.c_str()));
    value = GetSubValue(text, "Name");
    if (!value.empty()) font.face = static_cast<uint16_t>(FontFaceIndex(value.c_str()));
}

// Parts not named keep their old value. WriteLineStyle leaves out width 1, a solid pattern and a
// rainbow that is off, so style must hold those defaults beforehand for a written text to read
// back the same.
void ParseLineStyle(const char* text, LineStyleSetting& style) {
    std::string value = GetSubValue(text, "Line");
    if (!value.empty()) style.lineColor = static_cast<uint8_t>(ParseColor(value.c_str()));
    value = GetSubValue(text, "Text");
    if (!value.empty()) style.textColor = static_cast<uint8_t>(ParseColor(value.c_str()));
    value = GetSubValue(text, "LineWidth");
    if (!value.empty()) style.width = static_cast<uint8_t>(ToInt(value));
    value = GetSubValue(text, "LinePattern");
    if (!value.empty()) style.pattern = static_cast<uint8_t>(ParsePatternName(value.c_str()));
    value = GetSubValue(text, "Rainbow");
    if (!value.empty()) style.rainbow = IsYes(value.c_str()) ? 1 : 0;
}

// The mask comes before the range test: 256 becomes 0 and gives 1, while -1 becomes 255 and gives
// 20. Null or non-numeric text also ends at 1.
int ParseWidth1to20(const char* text) {
    int width = static_cast<int>(std::strtol(text ? text : "", nullptr, 10)) & 0xFF;
    if (width == 0) return 1;
    return width > 20 ? 20 : width;
}

// An unknown name and solid share the result 0, so a caller cannot tell them apart.
int ParsePatternName(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < 4; ++i)
        if (::strcasecmp(text, kPatternNames[i]) == 0) return i + 1;
    return 0;
}

// Null is the signal for "nothing to write": WriteLineStyle leaves out the pair and
// WriteNamedPattern the whole entry. Only the low byte counts, so 0x102 gives "Dot".
const char* PatternName(int code) {
    int c = code & 0xFF;
    return c >= 1 && c <= 4 ? kPatternNames[c - 1] : nullptr;
}

// The major number sits in the high 16 bits and the minor, as hundredths, in the low ones, so
// packed versions with small major numbers compare in order as plain integers.
int32_t ParseVersion(const char* text) {
    if (!text) return 0;
    int32_t major = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    const char* dot = std::strchr(text, '.');
    if (!dot) return major << 16;
    int minor = 0;
    const char* p = dot + 1;
    if (std::isdigit(static_cast<unsigned char>(p[0]))) {
        // The first digit counts tens, so "7.2" and "7.20" both give 20. Digits after the second
        // are ignored: "7.256" gives 25.
        minor = (p[0] - '0') * 10;
        if (std::isdigit(static_cast<unsigned char>(p[1]))) minor += p[1] - '0';
    }
    return (major & 0xffff) << 16 | minor;
}

int ScaleNameIndex(const char* text) {
    for (int i = 0; i < 3; ++i)
        if (text && ::strcasecmp(text, kScaleNames[i]) == 0) return i;
    return 0;
}

// Unlike ScaleNameIndex, which falls back to "Normal", an unknown name stays distinct from index 0
// here.
int AnalysisIndexFromName(const char* text) {
    for (int i = 0; i < 3; ++i)
        if (text && ::strcasecmp(text, kAnalysisNames[i]) == 0) return i;
    return -1;
}

// The first pair with the name wins, and an empty value looks the same as an absent pair. In
// "Height=12, Color = 4" the name "color" gives "4".
std::string GetSubValue(const char* text, const char* name) {
    std::string copy(text ? text : "");
    FieldCursor cursor{copy.data()};
    // Ends because NextComma either steps past a comma or moves to the terminator.
    while (*cursor.position) {
        std::string pair = cursor.NextComma();
        auto eq = pair.find('=');
        // A field without "=" is passed over instead of ending the search.
        if (eq == std::string::npos) continue;
        if (::strcasecmp(Trim(pair.substr(0, eq)).c_str(), name) == 0) return Trim(pair.substr(eq + 1));
    }
    return {};
}

// Only the first "=" separates, so "a=b=c" gives key "A" and value "b=c". Null text gives two
// empty strings.
void SplitKeyValue(const char* text, std::string& key, std::string& value) {
    // Each part trimmed where it lies and copied once: every start splits the lines of its
    // settings and package files.
    const char* const begin = text ? text : "";
    const char* const end = begin + std::strlen(begin);
    // Without "=" this is the end of the text, which makes the key run over the whole line.
    const char* const eq = std::find(begin, end, '=');
    std::string k = Upper(Trim(begin, eq));
    std::string v = eq == end ? std::string() : Trim(eq + 1, end);
    // Both parts are complete before either output changes, so text may point into key or value.
    key = std::move(k);
    value = std::move(v);
}

// The result points into the caller's text and lives only as long as that does. For "10, 20" the
// first call returns "10" and leaves the cursor on the space, which the second call skips before
// returning "20".
char* FieldCursor::NextComma() {
    while (*position == ' ') ++position;
    char* field = position;
    char* comma = std::strchr(position, ',');
    if (comma) {
        *comma = 0;
        position = comma + 1;
    } else {
        // The cursor rests on the terminator, so further calls return empty fields and do not run
        // past the end.
        position += std::strlen(position);
    }
    return field;
}

// Called repeatedly to peel fields off the front of text. With "a","b" the first call gives a and
// leaves "b" with its quotes. out and text must be different strings, as out is cleared first.
void ParseQuotedField(std::string& out, std::string& text) {
    out.clear();
    std::size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return;
    if (text[p] == ',') {
        text.erase(0, p + 1);
        return;
    }
    // An unquoted field stays in place for the caller to read in another way.
    if (text[p] != '"') return;
    std::size_t close = text.find('"', p + 1);
    // Without a closing quote the field runs to the end and text becomes empty.
    std::size_t end = close == std::string::npos ? text.size() : close;
    for (std::size_t i = p + 1; i < end; ++i) {
        if (text[i] == '\xFE')
            out += "\r\n";
        else
            out += text[i];
    }
    std::size_t rest = close == std::string::npos ? text.size() : close + 1;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    // Just one comma is taken; a second one stands for an empty field that the next call reports.
    if (rest < text.size() && text[rest] == ',') ++rest;
    text.erase(0, rest);
}

// ---- Writing

int Profile::WriteString(const char* key, const char* value) {
    // A bare key reads back through SplitKeyValue as that key with an empty value.
    if (!value || !*value) return Printf("%s\n", key);
    // A raw line break would end the entry early and turn the rest of the value into a line of its
    // own, so such values go through OneLine first.
    if (!std::strpbrk(value, "\r\n")) return Printf("%s=%s\n", key, value);
    return Printf("%s=%s\n", key, OneLine(value).c_str());
}

int Profile::WriteInt(const char* key, int value) { return Printf("%s=%d\n", key, value); }

// Sixteen significant digits write 0.1 as "0.1", where seventeen would give 0.10000000000000001.
int Profile::WriteDouble(const char* key, double value) { return Printf("%s=%.16g\n", key, value); }

// Only the low byte is written, so -1 comes out as 255.
int Profile::WriteByte(const char* key, int value) { return Printf("%s=%d\n", key, value & 0xFF); }

int Profile::WriteColor(const char* key, int color) {
    if (color == kNoColor) return WriteString(key, "NONE");
    return WriteInt(key, color);
}

int Profile::WriteVersion(const char* key, int32_t version) {
    return WriteString(key, FormatVersion(version).c_str());
}

int Profile::WriteTrueFalse(const char* key, int flag) { return WriteString(key, flag ? "True" : "False"); }
int Profile::WriteYesNo(const char* key, int flag) { return WriteString(key, flag ? "Yes" : "No"); }
int Profile::WriteOnOff(const char* key, int flag) { return WriteString(key, flag ? "On" : "Off"); }

// length is not written; ParseWindowPlacement derives it from the restored rectangle.
std::string WindowPlacementText(const WindowPlacement& p) {
    // Ten numbers of up to 11 characters, 9 commas, 3 spaces and the terminator need at most 123
    // bytes.
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d, %d,%d, %d,%d, %d,%d,%d,%d", static_cast<int>(p.flags),
                  static_cast<int>(p.showCommand), p.minX, p.minY, p.maxX, p.maxY, p.normal.left, p.normal.top,
                  p.normal.right, p.normal.bottom);
    return text;
}

int Profile::WriteWindowPlacement(const char* key, const WindowPlacement& p) {
    return Printf("%s=%s\n", key, WindowPlacementText(p).c_str());
}

// The pair names must match those ParseFont looks up. The face is stored by name rather than by
// index, and ParseFont turns it back into an index.
int Profile::WriteFont(const char* key, const FontRecord& font) {
    return Printf("%s=Height=%d,FStyle=%d,Color=%s,Name=%s\n", key, font.height, font.style,
                  ColorText(font.color).c_str(), FaceName(font.face));
}

// Colours are always written, the rest only when it differs from the default. Width 2 with pattern
// 1 and colours 4 and 74 gives "Line=4,Text=NONE,LineWidth=2,LinePattern=Dash".
int Profile::WriteLineStyle(const char* key, const LineStyleSetting& style) {
    std::string value = "Line=" + ColorText(style.lineColor) + ",Text=" + ColorText(style.textColor);
    if (style.width > 1) value += ",LineWidth=" + std::to_string(style.width);
    if (const char* name = PatternName(style.pattern)) value += std::string(",LinePattern=") + name;
    if (style.rainbow) value += ",Rainbow=Yes";
    return WriteString(key, value.c_str());
}

// An index outside 0 to 2 is written as "Normal", the same fallback ScaleNameIndex uses for
// unknown names.
int Profile::WriteScaleName(const char* key, int index) {
    return WriteString(key, kScaleNames[index >= 0 && index < 3 ? index : 0]);
}

int Profile::WriteNamedPattern(const char* key, int pattern) {
    const char* name = PatternName(pattern);
    return name ? WriteString(key, name) : error;
}

int Profile::WriteFileHeader(const char* type, int32_t version) {
    WriteString("FileType", type);
    WriteVersion("Version", version);
    return WriteString("Program", kProductName);
}

int Profile::WriteTypedValues(const ProfileValueRow* table, int count) {
    for (int i = 0; i < count; ++i) {
        // The type alone decides how the untyped target is read, so it must match the variable
        // behind the pointer; a kValueInt row on a single byte would read past it.
        const ProfileValueRow& row = table[i];
        void* t = row.target;
        switch (row.type) {
        // Colours go through WriteColor so that "no colour" (74) reads back as itself.
        case kValueColor: WriteColor(row.key, *static_cast<int32_t*>(t)); break;
        case kValueColorByte: WriteColor(row.key, *static_cast<uint8_t*>(t)); break;
        case kValueOnOff: WriteOnOff(row.key, *static_cast<int32_t*>(t)); break;
        case kValuePlacement: WriteWindowPlacement(row.key, *static_cast<WindowPlacement*>(t)); break;
        case kValueYesNo: WriteYesNo(row.key, *static_cast<int32_t*>(t)); break;
        case kValueNumberFormat: WriteString(row.key, static_cast<NumberFormatSpec*>(t)->text); break;
        case kValueDouble: WriteDouble(row.key, *static_cast<double*>(t)); break;
        case kValueInt: WriteInt(row.key, *static_cast<int32_t*>(t)); break;
        case kValueComment: Printf(";%s\n", row.key); break;
        case kValueFont: WriteFont(row.key, *static_cast<FontRecord*>(t)); break;
        case kValueLineStyle: WriteLineStyle(row.key, *static_cast<LineStyleSetting*>(t)); break;
        case kValueCharArray: WriteString(row.key, static_cast<char*>(t)); break;
        case kValueOwnedText: WriteString(row.key, *static_cast<char**>(t)); break;
        case kValueTrueFalse: WriteTrueFalse(row.key, *static_cast<int32_t*>(t)); break;
        case kValueScale: WriteScaleName(row.key, *static_cast<int32_t*>(t)); break;
        // Written as it stands; the limit of 1 to 20 is applied when ParseWidth1to20 reads it
        // back.
        case kValueWidth: WriteByte(row.key, *static_cast<uint8_t*>(t)); break;
        // A solid pattern writes no line, so reading the file later leaves that target at the
        // value it already had.
        case kValuePattern: WriteNamedPattern(row.key, *static_cast<uint8_t*>(t)); break;
        default: break;
        }
    }
    return 0;
}

// ---- Reading

int Profile::ReadLine(std::string& text) {
    for (;;) {
        int code = TextFile::ReadLine(text);
        // This code from the stream reader is taken as the end of the file, reported as success
        // with an empty line.
        if (code == kMsgLoadError) {
            text.clear();
            return 0;
        }
        if (code) return code;
        text = Trim(text);
        // Blank lines are skipped here, so an empty text with result 0 can only mean the end.
        if (!text.empty() && text[0] != ';') return 0;
    }
}

// A result of 0 stops a section handler's loop for one of three reasons: a filled section means
// the next section has begun, an empty entry without error means the end of the file, and
// otherwise error is set.
int Profile::NextEntry(std::string& entry) {
    if (error) {
        entry.clear();
        return 0;
    }
    error = ReadLine(entry);
    if (!entry.empty() && entry[0] == '[') {
        // The section line is already consumed, so its text is kept here for whoever picks the
        // next handler.
        section = entry;
        return 0;
    }
    section.clear();
    return !entry.empty() && error == 0 ? 1 : 0;
}

// On success buffer points into memoryText_, so that string must not change until FreeBuffer or
// the next load.
int Profile::ReadWholeFile(const char* name) {
    // The old text goes first, so a failed load leaves the memory readers with nothing to return.
    FreeBuffer();
    FILE* f = OpenBinaryRead(name);
    // If errno maps to no message, a general code stands in, so a failure never returns 0.
    if (!f) return error = ErrnoToMessageId() ? ErrnoToMessageId() : kMsgCannotAccess;
    long length = FileLength(f);
    // Allocation failure is caught here so that the file is closed and the caller gets an error
    // code, not an exception.
    try {
        memoryText_.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return error = kMsgInsufficientMemory;
    }
    std::size_t got = std::fread(memoryText_.data(), 1, memoryText_.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // An empty file passes as a success with no lines; reading nothing from a file that has a
    // length is an error.
    if (failed || (got == 0 && length > 0)) {
        memoryText_.clear();
        return error = ErrnoToMessageId() ? ErrnoToMessageId() : kMsgLoadError;
    }
    // Cut to the bytes really read before the pointer is taken, since resizing a string may
    // invalidate pointers into it.
    memoryText_.resize(got);
    buffer = memoryText_.c_str();
    bufferLength = static_cast<long>(got);
    bufferBase = 0;
    readPosition = 0;
    return 0;
}

int Profile::ReadLineMem(std::string& text) {
    text.clear();
    if (!buffer || readPosition >= bufferLength) return kMsgLoadError;
    // The line in one piece up to its end, which ReadChar takes (CR LF as one end): the
    // settings and package files of every start are read a line at a time.
    long end = readPosition;
    while (end < bufferLength && buffer[end] != '\n' && buffer[end] != '\r') ++end;
    text.assign(buffer + readPosition, static_cast<size_t>(end - readPosition));
    readPosition = end;
    // At the end of the text there is no line end to consume, so a last line without one is still
    // returned.
    if (readPosition < bufferLength) ReadChar();
    // For a line of spaces only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
    // line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return 0;
}

// Returns 0 at the end too, so callers watch for the empty key.
int Profile::ReadKeyValueMem(std::string& key, std::string& value) {
    std::string text;
    key.clear();
    value.clear();
    for (;;) {
        if (ReadLineMem(text)) return 0;
        text = Trim(text);
        if (!text.empty() && text[0] != ';') break;
    }
    SplitKeyValue(text.c_str(), key, value);
    // The value keeps its first word only: "Name=two words" gives "two".
    std::size_t white = 0;
    while (white < value.size() && !IsWhite(value[white])) ++white;
    value.resize(white);
    return 0;
}

void Profile::FreeBuffer() {
    memoryText_.clear();
    memoryText_.shrink_to_fit();
    // With a null buffer ReadLineMem reports the end instead of reading released text.
    buffer = nullptr;
    bufferLength = 0;
    readPosition = 0;
}

// value must not be null, since several cases read it directly. The result tells whether the key
// was found, not whether the value made sense: a kValueInt row given "abc" stores 0 and returns 1.
int Profile::ReadTypedValue(const ProfileValueRow* table, int count, const char* key, const char* value) {
    const ProfileValueRow* row = nullptr;
    // The search stops at the first match, so a later row with the same key is never filled.
    for (int i = 0; i < count && !row; ++i)
        if (::strcasecmp(table[i].key, key) == 0) row = &table[i];
    if (!row) return 0;
    void* t = row->target;
    switch (row->type) {
    case kValueColor: *static_cast<int32_t*>(t) = ParseColor(value); break;
    case kValueColorByte: *static_cast<uint8_t*>(t) = static_cast<uint8_t>(ParseColor(value)); break;
    case kValueOnOff: *static_cast<int32_t*>(t) = IsOn(value); break;
    case kValuePlacement: ParseWindowPlacement(value, *static_cast<WindowPlacement*>(t)); break;
    case kValueYesNo: *static_cast<int32_t*>(t) = IsYes(value); break;
    case kValueNumberFormat: static_cast<NumberFormatSpec*>(t)->Set(value); break;
    case kValueDouble: *static_cast<double*>(t) = std::strtod(value, nullptr); break;
    case kValueInt: *static_cast<int32_t*>(t) = static_cast<int32_t>(std::strtol(value, nullptr, 10)); break;
    case kValueFont: ParseFont(value, *static_cast<FontRecord*>(t)); break;
    case kValueLineStyle: ParseLineStyle(value, *static_cast<LineStyleSetting*>(t)); break;
    case kValueCharArray:
        // Bounded by the row's size: an overlong value is cut, never overruns.
        if (row->size > 0) {
            // One byte is kept for the terminator: with size 8, "abcdefghij" is stored as
            // "abcdefg". A row with size 0 leaves its target untouched.
            std::size_t n = std::min(std::strlen(value), static_cast<std::size_t>(row->size - 1));
            std::memcpy(t, value, n);
            static_cast<char*>(t)[n] = 0;
        }
        break;
    case kValueOwnedText: {
        // The writer put line ends as 0xFE (OneLine); they come back as CR LF.
        std::string text;
        for (const char* c = value; *c; ++c) {
            if (*c == '\xFE') text += "\r\n";
            else text += *c;
        }
        StrAssign(static_cast<char**>(t), text.c_str());
        break;
    }
    case kValueTrueFalse: *static_cast<int32_t*>(t) = IsTrue(value); break;
    case kValueScale: *static_cast<int32_t*>(t) = ScaleNameIndex(value); break;
    case kValueWidth: *static_cast<uint8_t*>(t) = static_cast<uint8_t>(ParseWidth1to20(value)); break;
    case kValuePattern: *static_cast<uint8_t*>(t) = static_cast<uint8_t>(ParsePatternName(value)); break;
    // A kValueComment row lands here: nothing is stored, yet its key counts as found.
    default: break;
    }
    return 1;
}

}  // namespace ob7
