#pragma once
// The stage templates file "FILTER.BIN": small pieces of schematic (parts, wires and node
// labels) from which the circuit builder draws every stage. Little-endian: the common
// binary header (tag "BIN"), int32 template count N and record count M, N names of 8
// bytes, N record counts, N first-record indexes, then M records of 40 bytes:
//   int16 kind (-2 node label, -1 wire, else a component type code), char[6] text (the
//   label, or a part's PART name), int32 x, y, the PART and VALUE text offsets
//   (x, y each), then int16 orientation (parts) or int32 end x, end y (wires).

#include <cstdint>
#include <string>
#include <vector>

namespace ob7::filters {

inline constexpr int16_t kTemplateLabel = -2;
inline constexpr int16_t kTemplateWire = -1;

struct TemplateRecord {
    int16_t kind = 0;
    char text[6] = {};
    int32_t x = 0, y = 0;
    int32_t partDx = 0, partDy = 0, valueDx = 0, valueDy = 0;
    int16_t orientation = 0;  // parts
    int32_t endX = 0, endY = 0;  // wires
};

struct FilterTemplateFile {
    std::vector<std::string> names;
    std::vector<int32_t> counts;
    std::vector<int32_t> firsts;
    std::vector<TemplateRecord> records;

    // The template's index (names compared without regard to case), or -1.
    int Find(const std::string& name) const;
};

// 0, the binary stream's error, or 5355 for a file whose counts or ranges do not hold
// (a template outside the records, a part of a kind templates do not use).
// The file is written at build time by the template generator (src/filters/gen).
int ReadFilterTemplates(const char* path, FilterTemplateFile& file);

// The six part kinds templates use: resistor, inductor, capacitor, pulse source, ground,
// op-amp.
bool IsTemplatePartKind(int kind);

}  // namespace ob7::filters
