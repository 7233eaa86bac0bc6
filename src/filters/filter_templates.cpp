#include "filters/filter_templates.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "circuit/circuit_document.h"
#include "foundation/binfile.h"
#include "foundation/message_codes.h"

namespace ob7::filters {

namespace {

constexpr int32_t kTemplateVersion = 1 << 16;
constexpr int kMaxTemplates = 4096;
constexpr int kMaxRecords = 1 << 20;

void PutInt16(unsigned char* at, int16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void PutInt32(unsigned char* at, int32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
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
        f.Read(name, 8);
        file.names.emplace_back(name);
    }
    for (int i = 0; i < n; ++i) file.counts.push_back(f.ReadInt());
    for (int i = 0; i < n; ++i) file.firsts.push_back(f.ReadInt());
    if (f.error) return f.error;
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
        r.endX = GetInt32(b + 32);
        r.endY = GetInt32(b + 36);
        if (r.kind != kTemplateLabel && r.kind != kTemplateWire && !IsTemplatePartKind(r.kind)) return kMsgBadFileFormat;
        if (r.kind >= 0 && (r.orientation < 0 || r.orientation > 7)) return kMsgBadFileFormat;
    }
    out = std::move(file);
    return 0;
}

int WriteFilterTemplates(const char* path, const FilterTemplateFile& file) {
    BinFile f;
    if (int failed = f.OpenWrite(path)) return failed;
    f.WriteHeader("BIN", kTemplateVersion);
    f.WriteInt(static_cast<int32_t>(file.names.size()));
    f.WriteInt(static_cast<int32_t>(file.records.size()));
    for (const std::string& name : file.names) {
        char field[8] = {};
        std::memcpy(field, name.c_str(), std::min(name.size(), sizeof field));
        f.Write(field, sizeof field);
    }
    for (int32_t c : file.counts) f.WriteInt(c);
    for (int32_t first : file.firsts) f.WriteInt(first);
    for (const TemplateRecord& r : file.records) {
        unsigned char b[40] = {};
        PutInt16(b, r.kind);
        std::memcpy(b + 2, r.text, 6);
        PutInt32(b + 8, r.x);
        PutInt32(b + 12, r.y);
        PutInt32(b + 16, r.partDx);
        PutInt32(b + 20, r.partDy);
        PutInt32(b + 24, r.valueDx);
        PutInt32(b + 28, r.valueDy);
        if (r.kind == kTemplateWire) {
            PutInt32(b + 32, r.endX);
            PutInt32(b + 36, r.endY);
        } else {
            PutInt16(b + 32, r.orientation);
        }
        f.Write(b, sizeof b);
    }
    return f.Close();
}

void AddTemplateFromDocument(FilterTemplateFile& file, const std::string& name, const CircuitDocument& doc) {
    file.names.push_back(name.substr(0, 8));
    file.firsts.push_back(static_cast<int32_t>(file.records.size()));
    size_t before = file.records.size();
    for (const auto& o : doc.objects) {
        TemplateRecord r;
        if (o->kind == OK_WIRE) {
            r.kind = kTemplateWire;
            r.x = o->coords[0];
            r.y = o->coords[1];
            r.endX = o->coords[2];
            r.endY = o->coords[3];
        } else if (o->kind == OK_COMPONENT && o->def) {
            r.kind = static_cast<int16_t>(o->def->type);
            r.x = o->coords[0];
            r.y = o->coords[1];
            r.orientation = o->rotation;
            if (const AttrNode* part = const_cast<CircuitObject&>(*o).FindAttr(ATTR_PART)) {
                std::strncpy(r.text, part->value.c_str(), sizeof r.text - 1);
                r.partDx = part->dx;
                r.partDy = part->dy;
            }
            if (const AttrNode* value = const_cast<CircuitObject&>(*o).FindAttr(ATTR_VALUE)) {
                r.valueDx = value->dx;
                r.valueDy = value->dy;
            }
        } else {
            continue;
        }
        file.records.push_back(r);
    }
    for (const auto& t : doc.gridTexts) {
        TemplateRecord r;
        r.kind = kTemplateLabel;
        std::strncpy(r.text, t->text.c_str(), sizeof r.text - 1);
        r.x = t->x;
        r.y = t->y;
        file.records.push_back(r);
    }
    file.counts.push_back(static_cast<int32_t>(file.records.size() - before));
}

}  // namespace ob7::filters
