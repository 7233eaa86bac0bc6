/*
 * Writes a tip count, a table of offsets and then each tip with its length.
 */
#include "app/gen/tip_source.h"

#include "foundation/binfile.h"

namespace ob7 {

int WriteTipFile(const std::string& path, const std::vector<std::string>& tips) {
    BinFile file;
    if (int code = file.OpenWrite(path.c_str())) return code;
    file.WriteInt(static_cast<int32_t>(tips.size()));
    // The first tip follows the table: tips of 3 and 5 bytes start at 4 + 16 = 20 and 20 + 4 + 3 =
    // 27.
    int32_t offset = static_cast<int32_t>(4 + 8 * tips.size());
    for (const std::string& tip : tips) {
        file.WriteInt(offset);
        file.WriteInt(0);
        offset += static_cast<int32_t>(4 + tip.size());
    }
    for (const std::string& tip : tips) {
        file.WriteInt(static_cast<int32_t>(tip.size()));
        file.Write(tip.data(), tip.size());
    }
    return file.Close();
}

}  // namespace ob7
