/*
 * Builds the whole help file in memory before opening the target, so the offsets can be worked out
 * from the text sizes alone.
 */
#include "foundation/help_file_writer.h"

#include <cstdint>
#include <cstdio>

#include "foundation/message_codes.h"
#include "foundation/messages.h"

namespace ob7 {

int WriteExtendedHelpFile(const char* path, const std::vector<std::pair<int, std::string>>& entries) {
    // The count, the table of (offset, id), then each text as a length and its bytes.
    std::vector<unsigned char> data;
    // Shifting puts the low byte first whatever the host's byte order.
    auto putInt = [&data](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<unsigned char>(v >> shift));
    };
    putInt(static_cast<uint32_t>(entries.size()));
    // Texts start after the count and the table: with two entries the first is at 4 + 16 = 20, and
    // if it has 5 bytes the second is at 29.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
    for (const auto& [id, text] : entries) {
        putInt(offset);
        putInt(static_cast<uint32_t>(id));
        offset += 4 + static_cast<uint32_t>(text.size());
    }
    for (const auto& entry : entries) {
        putInt(static_cast<uint32_t>(entry.second.size()));
        data.insert(data.end(), entry.second.begin(), entry.second.end());
    }
    SetPendingMessageText(path);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return kMsgWriteError;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing comes first in the test so that the file is closed even after a short write;
    // buffered bytes may also fail only here.
    if (std::fclose(f) != 0 || !written) return kMsgWriteError;
    ClearPendingMessage();
    return 0;
}

}  // namespace ob7
