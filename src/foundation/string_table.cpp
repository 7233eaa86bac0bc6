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

// Where each id's line is, found once: the texts are resolved one by one as they are asked
// for (a batch run asks for a handful of the table's hundreds). The index is one sorted
// array, built with one allocation: a node per line cost a short batch run more than the
// lookups it serves.
struct RawLine {
    int id;
    const char* text;
    std::size_t length;
};
const std::vector<RawLine>& Lines() {
    static const std::vector<RawLine> lines = [] {
        std::size_t count = 0;
        for (int i = 0; i < kStringTableSourceCount; ++i)
            for (const char* p = kStringTableSources[i].text; (p = std::strchr(p, '\n')); ++p) ++count;
        std::vector<RawLine> t;
        t.reserve(count + kStringTableSourceCount);
        for (int i = 0; i < kStringTableSourceCount; ++i)
            ForEachRawLine(kStringTableSources[i].text, [&](const char* line, std::size_t length) {
                int id = 0;
                if (StringTableLineId(line, length, &id)) t.push_back({id, line, length});
            });
        // Stable, so that of lines with one id the first stays first.
        std::stable_sort(t.begin(), t.end(), [](const RawLine& a, const RawLine& b) { return a.id < b.id; });
        return t;
    }();
    return lines;
}

char tempBuffer[kMessageTextTempSize];

}  // namespace

bool StringTableLineId(const char* line, std::size_t length, int* id) {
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
    *id = static_cast<int>(value);
    return true;
}

bool ParseStringTableLine(const char* line, std::size_t length, int* id, std::string* text) {
    int value = 0;
    if (!StringTableLineId(line, length, &value))
        return false;
    std::size_t i = 0;
    while (line[i] != '\t')  // past the id
        ++i;
    text->clear();
    for (++i; i < length; ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < length && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
            char e = line[++i];
            c = e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
        }
        *text += c;
    }
    *id = value;
    return true;
}

const char* FindResString(int id) {
    static std::mutex mutex;
    static std::unordered_map<int, std::string> resolved;  // its nodes never move: the texts stay put
    const std::lock_guard<std::mutex> lock(mutex);
    if (auto it = resolved.find(id); it != resolved.end()) return it->second.c_str();
    const auto& lines = Lines();
    auto line = std::lower_bound(lines.begin(), lines.end(), id,
                                 [](const RawLine& l, int wanted) { return l.id < wanted; });
    if (line == lines.end() || line->id != id) return nullptr;
    std::string text;
    ParseStringTableLine(line->text, line->length, &id, &text);
    return resolved.emplace(id, std::move(text)).first->second.c_str();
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
