#pragma once
// Shape helpers of the tests: the object count a shape's block stores, and the body of a
// block object.

#include <cstdint>
#include <vector>

#include "libraries/byte_io.h"
#include "libraries/shape.h"

namespace ob7 {

inline int StoredObjectCount(const Shape& shape) {
    return shape.block.size() >= 2 ? GetI16(shape.block.data()) : 0;
}

// A block object's body: the line count, the box, then per line its decoration and end.
struct BlockLine {
    int16_t decoration = 4;
    int32_t x = 0, y = 0;
};
inline std::vector<uint8_t> MakeBlockBody(const Rect32& box, const std::vector<BlockLine>& lines) {
    std::vector<uint8_t> body(20 + 12 * lines.size(), 0);
    PutI16(body.data(), static_cast<int>(lines.size()));
    PutI32(body.data() + 4, box.left);
    PutI32(body.data() + 8, box.top);
    PutI32(body.data() + 12, box.right);
    PutI32(body.data() + 16, box.bottom);
    for (size_t i = 0; i < lines.size(); ++i) {
        uint8_t* p = body.data() + 20 + 12 * i;
        PutI16(p, lines[i].decoration);
        PutI32(p + 4, lines[i].x);
        PutI32(p + 8, lines[i].y);
    }
    return body;
}

}  // namespace ob7
