#include "foundation/string_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string_table_data.h"

namespace ob7 {
namespace {

// Where each message's line lies in the embedded files, by id (the first line of an id
// wins), built in one pass over the lines without making their texts: a run looks up a
// handful of the table's thousand and more messages, and making every text at the first
// lookup took most of a millisecond of each start.
struct LineSpan {
    int id;
    const char* line;
    std::size_t length;
};

const std::vector<LineSpan>& Lines() {
    static const std::vector<LineSpan> lines = [] {
        std::vector<LineSpan> v;
        for (int i = 0; i < kStringTableSourceCount; ++i) {
            for (const char* p = kStringTableSources[i].text; *p;) {
                const char* end = std::strchr(p, '\n');
                const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
                const std::size_t used = length > 0 && p[length - 1] == '\r' ? length - 1 : length;
                // The test of ParseStringTableLine: digits, within an int, then a tab.
                long value = 0;
                std::size_t k = 0;
                for (; k < used && p[k] >= '0' && p[k] <= '9' && value <= 0x7fffffff; ++k) value = value * 10 + (p[k] - '0');
                if (k > 0 && value <= 0x7fffffff && k < used && p[k] == '\t')
                    v.push_back({static_cast<int>(value), p, used});
                p += length + (p[length] ? 1 : 0);
            }
        }
        // Stable: of the lines of one id the first stays first.
        std::stable_sort(v.begin(), v.end(), [](const LineSpan& a, const LineSpan& b) { return a.id < b.id; });
        return v;
    }();
    return lines;
}

// The texts made so far; a text, once made, keeps its place (the pointers handed out stay valid).
std::mutex tableLock;
std::unordered_map<int, std::string> madeTexts;

char tempBuffer[kMessageTextTempSize];

}  // namespace

bool ParseStringTableLine(const char* line, std::size_t length, int* id, std::string* text) {
    if (length == 0 || line[0] == '#' || line[0] < '0' || line[0] > '9')
        return false;
    long value = 0;
    std::size_t i = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > 0x7fffffff)
            return false;
    }
    if (i >= length || line[i] != '\t')
        return false;
    text->clear();
    for (++i; i < length; ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < length && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
            char e = line[++i];
            c = e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
        }
        *text += c;
    }
    *id = static_cast<int>(value);
    return true;
}

const char* FindResString(int id) {
    const std::vector<LineSpan>& lines = Lines();
    const auto at = std::lower_bound(lines.begin(), lines.end(), id, [](const LineSpan& l, int v) { return l.id < v; });
    if (at == lines.end() || at->id != id) return nullptr;
    std::lock_guard<std::mutex> guard(tableLock);
    auto [it, added] = madeTexts.try_emplace(id);
    if (added) {
        int parsed = 0;
        ParseStringTableLine(at->line, at->length, &parsed, &it->second);
    }
    return it->second.c_str();
}

int LoadResString(char* buffer, int id, std::size_t size) {
    if (size == 0)
        return -1;
    const char* text = FindResString(id);
    if (!text) {
        buffer[0] = 0;
        return -1;
    }
    std::size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

int LoadMessageText(char* buffer, int id, std::size_t size) {
    int length = LoadResString(buffer, id, size);
    if (length >= 2 && buffer[0] == '%' && (buffer[1] == 'E' || buffer[1] == 'W'))
        buffer[0] = '#';
    return length;
}

const char* LoadMessageTextTemp(int id) {
    LoadMessageText(tempBuffer, id, sizeof tempBuffer);
    return tempBuffer;
}

}  // namespace ob7
