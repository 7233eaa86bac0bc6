/*
 * Loads the binary stage templates into memory and looks them up by name. ReadFilterTemplates
 * checks the two counts before it loops over them, then each template's range, then each record,
 * and fills a local object that replaces the caller's only at the end, so a failed read leaves the
 * caller's data as it was. The records form one pool; counts and firsts give each name its slice.
 */
#include "filters/filter_templates.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/binfile.h"
#include "foundation/message_codes.h"

namespace ob7::filters {

namespace {

constexpr int kMaxTemplates = 4096;
constexpr int kMaxRecords = 1 << 20;

int16_t GetInt16(const unsigned char* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }
int32_t GetInt32(const unsigned char* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

}  // namespace

bool IsTemplatePartKind(int kind) {
    return kind == 2 || kind == 3 || kind == 4 || kind == 13 || kind == 18 || kind == 19;
}

int FilterTemplateFile::Find(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

int ReadFilterTemplates(const char* path, FilterTemplateFile& out) {
    BinFile f;
    if (int failed = f.OpenRead(path)) return failed;
    int32_t version = 0;
    if (int failed = f.ReadHeader("BIN", version)) return failed;
    int32_t n = f.ReadInt(), m = f.ReadInt();
    if (f.error) return f.error;
    if (n < 0 || m < 0 || n > kMaxTemplates || m > kMaxRecords) return kMsgBadFileFormat;
    FilterTemplateFile file;
    for (int i = 0; i < n; ++i) {
        char name[9] = {};
        // A name of the full 8 bytes has no terminator in the file; the zeroed ninth byte ends the
        // string.
        f.Read(name, 8);
        file.names.emplace_back(name);
    }
    for (int i = 0; i < n; ++i) file.counts.push_back(f.ReadInt());
    for (int i = 0; i < n; ++i) file.firsts.push_back(f.ReadInt());
    if (f.error) return f.error;
    // The sum is taken in 64 bits so that a large first index cannot wrap. First 10 with count 5
    // needs an m of at least 15.
    for (int i = 0; i < n; ++i)
        if (file.counts[i] < 0 || file.firsts[i] < 0 || static_cast<int64_t>(file.firsts[i]) + file.counts[i] > m)
            return kMsgBadFileFormat;
    file.records.resize(static_cast<size_t>(m));
    for (TemplateRecord& r : file.records) {
        unsigned char b[40];
        if (f.Read(b, sizeof b)) return f.error;
        r.kind = GetInt16(b);
        std::memcpy(r.text, b + 2, 6);
        r.text[5] = 0;
        r.x = GetInt32(b + 8);
        r.y = GetInt32(b + 12);
        r.partDx = GetInt32(b + 16);
        r.partDy = GetInt32(b + 20);
        r.valueDx = GetInt32(b + 24);
        r.valueDy = GetInt32(b + 28);
        r.orientation = GetInt16(b + 32);
        // These bytes overlap the orientation: a part uses the first two, a wire all eight. Both
        // readings are stored and the kind tells which one counts.
        r.endX = GetInt32(b + 32);
        r.endY = GetInt32(b + 36);
        if (r.kind != kTemplateLabel && r.kind != kTemplateWire && !IsTemplatePartKind(r.kind)) return kMsgBadFileFormat;
        if (r.kind >= 0 && (r.orientation < 0 || r.orientation > 7)) return kMsgBadFileFormat;
    }
    out = std::move(file);
    return 0;
}

}  // namespace ob7::filters
