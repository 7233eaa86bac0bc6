/*
 * Splits netlist and definition lines into text fields and edits the resulting list. Split resets
 * the array, finds each field's end with FieldEnd, copies the field into the next entry's buffer
 * and closes the list with an empty entry, which FieldCount later looks for. Entries are plain
 * records that own their char buffers, so growing, inserting and removing move the records bitwise
 * and leave the buffers where they are.
 */
#include "foundation/tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/char_classes.h"
#include "foundation/memory.h"
#include "foundation/message_codes.h"

namespace ob7 {

int32_t LargestFieldBuffer = 0;

// A larger buffer starts empty: the old text is dropped, not copied. The minimum of one byte
// leaves room for the closing NUL.
int CStrBuf::Reserve(int32_t n) {
    if (n < 1)
        n = 1;
    if (data && capacity >= n)
        return kMsgOk;
    delete[] data;
    data = new (std::nothrow) char[static_cast<std::size_t>(n)];
    if (!data) {
        capacity = 0;
        return kMsgInsufficientMemory;
    }
    data[0] = 0;
    capacity = n;
    return kMsgOk;
}

char* CStrBuf::Set(const char* text) { return SetN(text, text ? static_cast<int>(std::strlen(text)) : 0); }

char* CStrBuf::SetN(const char* text, int n) {
    if (!text || n < 0) {
        text = "";
        n = 0;
    }
    n = static_cast<int>(strnlen(text, static_cast<std::size_t>(n)));
    // Reserve could delete the buffer that text points into, so such a part is shifted down in
    // place; it fits, being no longer than what is already there.
    if (data && text >= data && text < data + capacity) {
        std::memmove(data, text, static_cast<std::size_t>(n));  // a part of our own text
        data[n] = 0;
        return data;
    }
    if (Reserve(n + 1) != kMsgOk)
        return nullptr;
    std::memcpy(data, text, static_cast<std::size_t>(n));
    data[n] = 0;
    return data;
}

int CStrArray::Grow(int32_t n) {
    if (n <= count)
        return kMsgOk;
    // The zeroed tail makes the new entries valid empty buffers. The copied records take over the
    // char buffers, so only the old block is freed, not what its entries point to. On failure the
    // old array stays as it was.
    void* block = MemAllocZero(static_cast<std::size_t>(n) * sizeof(CStrBuf));
    if (!block)
        return kMsgInsufficientMemory;
    CStrBuf* fresh = static_cast<CStrBuf*>(block);
    if (entries)
        std::memcpy(fresh, entries, static_cast<std::size_t>(count) * sizeof(CStrBuf));
    std::free(entries);
    entries = fresh;
    count = n;
    return kMsgOk;
}

int CStrArray::GrowFor(int32_t n) {
    if (n <= count)
        return kMsgOk;
    // Doubling keeps a line of many fields linear; fixed steps made it quadratic.
    const int64_t doubled = std::min<int64_t>(2 * static_cast<int64_t>(count), INT32_MAX);
    return Grow(static_cast<int32_t>(std::max<int64_t>(doubled, n)));
}

int CStrArray::Reset() {
    if (int code = Grow(100))
        return code;
    // Ten emptied entries are enough because Split writes its own terminator; later entries may
    // still hold text of an earlier line.
    for (int i = 0; i < 10; ++i)
        if (entries[i].data)
            entries[i].data[0] = 0;
    return kMsgOk;
}

namespace {

bool AtLineStart(const char* line, const char* p) { return p == line || p[-1] == '\n'; }

// The netlist blank skipper: white space, ";" comments to the line end, lines that begin
// with "*", and a continuation "+" at a line start.
const char* SkipNetlistBlanks(const char* line, const char* p) {
    for (;;) {
        if (HasClass(*p, kCcWhite) && *p) {
            ++p;
        } else if (*p == ';' || (*p == '*' && AtLineStart(line, p))) {
            // The scan stops on the line feed, so the character after it still counts as a line
            // start.
            while (*p && *p != '\n')
                ++p;
        } else if (*p == '+' && AtLineStart(line, p)) {
            ++p;
        } else {
            return p;
        }
    }
}

// Bytes from 0x80 up are the parts of UTF-8 characters: names take them as letters, so that
// no character is cut in two.
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool IsNameModeChar(char c) { return HasClass(c, kCcNameDot) || c == '#' || c == ':' || c == '?' || IsHighByte(c); }

// The end of a field that starts at p.
const char* FieldEnd(const char* p, bool nameMode) {
    const char c = *p;
    if ((nameMode && (HasClass(c, kCcNameDot) || IsHighByte(c))) || c == '#' || c == '\'' || c == '?') {
        const char* q = c == '\'' ? p + 1 : p;
        while (*q && IsNameModeChar(*q)) {
            // A ':' belongs to the field it ends: "#a:b" gives "#a:" and then "b".
            if (*q++ == ':')
                break;
        }
        return q == p ? p + 1 : q;
    }
    if (HasClass(c, kCcDigit | kCcDot)) {
        const char* q = p;
        while (HasClass(*q, kCcDigit | kCcDot))
            ++q;
        // The exponent counts only when a digit follows: 1.5e-3V runs through e-3 and then takes V
        // as its unit. In 1e+x the e is taken as a suffix letter and the field ends before the
        // '+'.
        if (*q == 'E' || *q == 'e') {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                ++e;
            if (HasClass(*e, kCcDigit)) {
                while (HasClass(*e, kCcDigit))
                    ++e;
                q = e;
            }
        }
        while (*q && (HasClass(*q, kCcIdentStart) || *q == '$' || *q == '%'))
            ++q;
        return q;
    }
    if (HasClass(c, kCcIdentStart) || c == '.' || c == '$') {
        const char* q = p;
        while (*q && (HasClass(*q, kCcIdentChar) || *q == '.' || *q == ':' || *q == '$'))
            ++q;
        return q;
    }
    if (c == '"') {
        const char* q = p + 1;
        while (*q && *q != '"' && *q != '\n')
            ++q;
        return *q == '"' ? q + 1 : q;
    }
    return p + 1;
}

}  // namespace

int CStrArray::Split(const char* line, int flags) {
    if (int code = Reset())
        return code;
    const bool nameMode = (flags & kNameMode) != 0;
    int n = 0;
    // A field holds no NUL: it is copied without SetN's length scan (a line that lies in
    // an entry's own buffer still goes through SetN).
    auto addField = [&](const char* from, const char* to) {
        // Growing comes before the reference is taken, since it may replace the entries block.
        if (GrowFor(n + 10) != kMsgOk)
            return false;
        CStrBuf& field = entries[n++];
        const int length = static_cast<int>(to - from);
        if (field.data && from >= field.data && from < field.data + field.capacity)
            return field.SetN(from, length) != nullptr;
        if (field.Reserve(length + 1) != kMsgOk)
            return false;
        std::memcpy(field.data, from, static_cast<std::size_t>(length));
        field.data[length] = 0;
        return true;
    };
    const char* p = line ? line : "";
    if (*p != '*') {
        for (;;) {
            if (flags & kSkipComments)
                p = SkipNetlistBlanks(line, p);
            // With kSkipComments a ';' comment is already behind p here, so only the end of the
            // text stops the loop.
            if (!*p || *p == ';')
                break;
            if (HasClass(*p, kCcWhite)) {
                ++p;
                continue;
            }
            const char* end = FieldEnd(p, nameMode);
            if (!addField(p, end))
                return kMsgInsufficientMemory;
            const bool import = end - p == 6 && strncasecmp(p, "IMPORT", 6) == 0;
            p = end;
            if (!import)
                continue;
            // IMPORT(file, expression): the arguments stay whole.
            const char* open = p;
            while (HasClass(*open, kCcWhite))
                ++open;
            if (*open != '(')
                continue;
            // Only the first comma at depth 1 separates the arguments. In IMPORT(a.txt,f(x,y)) the
            // comma between x and y is at depth 2, so the second argument is f(x,y). Without a
            // comma or a closing parenthesis p has not moved, and the group is split like other
            // text.
            const char* comma = nullptr;
            const char* close = nullptr;
            int depth = 0;
            for (const char* q = open; *q; ++q) {
                if (*q == '(') {
                    ++depth;
                } else if (*q == ')' && --depth == 0) {
                    close = q;
                    break;
                } else if (*q == ',' && depth == 1 && !comma) {
                    comma = q;
                }
            }
            if (!comma || !close)
                continue;
            if (!addField(open, open + 1) || !addField(open + 1, comma) || !addField(comma, comma + 1) ||
                !addField(comma + 1, close) || !addField(close, close + 1))
                return kMsgInsufficientMemory;
            p = close + 1;
        }
    }
    // The terminator hides whatever a longer earlier line left from entry n on.
    if (GrowFor(n + 1) != kMsgOk)
        return kMsgInsufficientMemory;
    return entries[n].Set("") ? kMsgOk : kMsgInsufficientMemory;
}

int CStrArray::FieldCount() const {
    int n = 0;
    while (n < count && entries[n].data && entries[n].data[0])
        ++n;
    return n;
}

const char* CStrArray::Field(int index) const {
    if (index < 0 || index >= count)
        return "";
    return entries[index].Text();
}

int CStrArray::InsertField(int index, const char* text) {
    const int fields = FieldCount();
    if (index < 0)
        index = 0;
    if (index > fields)
        index = fields;
    // The terminator sits at fields and the spare entry at fields + 1, so both must exist before
    // the move.
    if (int code = GrowFor(fields + 2))
        return code;
    // The spare entry after the terminator moves into place; the rest shift up.
    CStrBuf spare = entries[fields + 1];
    // With three fields and index 1, entries 1 to 3 move to 2 to 4, and the buffer of the old
    // entry 4 is reused at 1.
    std::memmove(&entries[index + 1], &entries[index], static_cast<std::size_t>(fields + 1 - index) * sizeof(CStrBuf));
    entries[index] = spare;
    return entries[index].Set(text) ? kMsgOk : kMsgInsufficientMemory;
}

int CStrArray::RemoveFields(int index, int n) {
    const int fields = FieldCount();
    if (index < 0 || index >= fields || n <= 0)
        return kMsgOk;
    n = std::min(n, fields - index);
    // The removed entries, emptied, move after the terminator, keeping their buffers.
    std::rotate(entries + index, entries + index + n, entries + fields + 1);
    // Taking two of the five fields a b c d e from index 1 leaves a d e, the terminator at 3 and
    // the emptied b and c at 4 and 5.
    for (int i = fields + 1 - n; i <= fields; ++i)
        if (entries[i].data)
            entries[i].data[0] = 0;
    return kMsgOk;
}

// A trimmed field loses its text and then ends the list for FieldCount, so the line must be done
// with before this is called.
void CStrArray::TrimBuffers() {
    for (int i = 0; i < count && entries[i].data; ++i) {
        CStrBuf& buffer = entries[i];
        if (buffer.capacity <= 100)
            continue;
        if (buffer.capacity > LargestFieldBuffer)
            LargestFieldBuffer = buffer.capacity;
        delete[] buffer.data;
        // Cleared first, since Reserve keeps a buffer that is large enough and would leave the
        // deleted one in place.
        buffer.data = nullptr;
        buffer.capacity = 0;
        buffer.Reserve(1);
    }
}

// The buffers come from new[] and the block from MemAllocZero, so each is released its own way.
// The array is then empty and can be filled again.
void CStrArray::Free() {
    for (int i = 0; i < count; ++i)
        delete[] entries[i].data;
    std::free(entries);
    entries = nullptr;
    count = 0;
}

int TokenizeLine(CStrArray* array, const char* line, int nameMode) {
    return array->Split(line, nameMode ? CStrArray::kNameMode : 0);
}

}  // namespace ob7
