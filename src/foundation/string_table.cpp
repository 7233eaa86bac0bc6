/*
 * Finds message texts by binary search in the compiled-in index and copies them out, cut to the
 * caller's buffer. LoadMessageText and its shared-buffer form build on the plain load, so a
 * missing id ends as an empty text in them too.
 */
#include "foundation/string_table.h"

#include <algorithm>
#include <cstring>

#include "foundation/string_table_data.h"

namespace ob7 {
namespace {

char tempBuffer[kMessageTextTempSize];

}  // namespace

const char* FindResString(int id) {
    const StringTableEntry* end = kStringTableIndex + kStringTableEntryCount;
    const StringTableEntry* entry = std::lower_bound(
        kStringTableIndex, end, id, [](const StringTableEntry& e, int wanted) { return e.id < wanted; });
    // lower_bound stops at the first id not below the wanted one, which may be a larger id or the
    // end.
    return entry != end && entry->id == id ? kStringTableText + entry->offset : nullptr;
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
    // printf would take "%E" as a conversion and read an argument nobody passed.
    if (length >= 2 && buffer[0] == '%' && (buffer[1] == 'E' || buffer[1] == 'W'))
        buffer[0] = '#';
    return length;
}

const char* LoadMessageTextTemp(int id) {
    LoadMessageText(tempBuffer, id, sizeof tempBuffer);
    return tempBuffer;
}

}  // namespace ob7
