/*
 * Loads the demo script with its label table and finds the place of a label, checking lengths and
 * offsets before they are used.
 */
#include "app/demo_file.h"

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/paths.h"

namespace ob7 {

namespace {

// These limits, 16 MiB of script and 65536 labels, keep a damaged length from causing a huge
// allocation.
constexpr int32_t kMaxScript = 1 << 24;
constexpr int32_t kMaxLabels = 1 << 16;

}  // namespace

int DemoScript::Find(int key) const {
    // The first matching key decides, even when its offset is out of range; later duplicates are
    // not tried.
    for (size_t i = 0; i < keys.size() && i < positions.size(); ++i)
        if (keys[i] == key) return positions[i] >= 0 && positions[i] < static_cast<int>(script.size()) ? positions[i] : -1;
    return -1;
}

int ReadDemoFile(const std::string& path, DemoScript& demo) {
    demo = DemoScript{};
    BinFile file;
    if (int code = file.OpenRead(path.c_str())) return code;
    int32_t version = 0;
    if (int code = file.ReadHeader("DMO", version)) return code;
    const int32_t length = file.ReadInt();
    if (file.error) return file.error;
    if (length <= 0) return kMsgReported;
    if (length > kMaxScript) return kMsgBadFileFormat;
    demo.script.resize(static_cast<size_t>(length));
    if (int code = file.Read(demo.script.data(), demo.script.size())) return code;
    const int32_t labels = file.ReadInt();
    if (file.error) return file.error;
    if (labels < 0 || labels > kMaxLabels) return kMsgBadFileFormat;
    demo.keys.resize(static_cast<size_t>(labels));
    demo.positions.resize(static_cast<size_t>(labels));
    for (int32_t& key : demo.keys) key = file.ReadInt();
    for (int32_t& position : demo.positions) position = file.ReadInt();
    // The integers of both tables are read unchecked; an error among them shows here, with demo
    // already partly filled.
    return file.error;
}

std::string DemoFilePath() { return GetModuleFolder() + "/demo.ob7"; }

}  // namespace ob7
