/*
 * Turns the packed object block of a shape into a list of edit nodes and back, and moves,
 * rescales, turns, selects and hit-tests the nodes in between. ShapeToEditList expands ROOT
 * objects into child nodes with absolute coordinates, and StoreEditList writes the top-level nodes
 * back and recomputes the shape's box. Some kinds keep coordinates both in rect and in data, so a
 * change to one usually has to reach the other. Orientations are codes 0 to 7, where odd codes
 * exchange width and height. Expansion keeps a shared path of open shapes to stop cyclic
 * inclusions.
 */
#include "libraries/shape_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ob7 {

// Included shapes deeper than this are not expanded; it also ends cyclic inclusions.
constexpr int kMaxIncludeDepth = 16;

// The orientation table, for grid and for real coordinates alike.
template <class T> static void Orient(int code, T x, T y, T& ox, T& oy)
{
    // Codes 0 to 3 are quarter turns and 4 to 7 include a mirror; odd codes exchange the axes. The
    // point (3, 1) becomes (-1, 3) under code 1 and (3, -1) under code 4. The mask folds a larger
    // code into the range.
    switch (code & 7) {
    case 0: ox = x; oy = y; break;
    case 1: ox = -y; oy = x; break;
    case 2: ox = -x; oy = -y; break;
    case 3: ox = y; oy = -x; break;
    case 4: ox = x; oy = -y; break;
    case 5: ox = -y; oy = -x; break;
    case 6: ox = -x; oy = y; break;
    default: ox = y; oy = x; break;
    }
}

Point32 RotateOffset(int code, int32_t x, int32_t y)
{
    Point32 p;
    Orient(code, x, y, p.x, p.y);
    return p;
}

Point32 OrientAndOffsetPoint(int code, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    Point32 p = RotateOffset(code, x, y);
    return {p.x + dx, p.y + dy};
}

// Gives the one code that equals applying a first and then b; the order matters. Composing 1 then
// 4 looks up index 33 and gives 5, while 4 then 1 looks up index 12 and gives 7.
int ComposeOrientation(int a, int b)
{
    static const int8_t table[64] = {
        0, 1, 2, 3, 4, 5, 6, 7,
        1, 2, 3, 0, 7, 4, 5, 6,
        2, 3, 0, 1, 6, 7, 4, 5,
        3, 0, 1, 2, 5, 6, 7, 4,
        4, 5, 6, 7, 0, 1, 2, 3,
        5, 6, 7, 4, 3, 0, 1, 2,
        6, 7, 4, 5, 2, 3, 0, 1,
        7, 4, 5, 6, 1, 2, 3, 0,
    };
    return table[(a & 7) + 8 * (b & 7)];
}

Rect32 NormalizeRect(Rect32 r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

static Rect32 GetRect(const uint8_t* p)
{
    return {GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

static void PutRect(uint8_t* p, const Rect32& r)
{
    PutI32(p, r.left); PutI32(p + 4, r.top); PutI32(p + 8, r.right); PutI32(p + 12, r.bottom);
}

static Rect32 MoveRect(Rect32 r, int32_t dx, int32_t dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

static bool PtInRect(const Rect32& r, Point32 p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

static void UnionRect(Rect32& into, const Rect32& r, bool& first)
{
    // The first rectangle replaces the target, since a start value of zeros would pull the union
    // to the origin.
    if (first) {
        into = r;
        first = false;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Gives the body length for a code, with dataSize passed through for kinds of variable length and
// 0 for an unknown code. With a counter it also counts the object and adds the 8-byte header: a
// rectangle gives 16 without one and 24 with one.
int ObjectBodySize(int code, int* count, int dataSize)
{
    int length = 0;
    switch (code) {
    case -25: case -24: case -23: case -22: case -12: case -8: case -7: case -3: case -2: case -1:
        length = 16;
        break;
    case -4: case -11:
        length = 32;
        break;
    case 1: case -19: case -18: case -17: case -13: case -5:
        length = dataSize;
        break;
    default:
        length = 0;
    }
    if (count && length != 0) {
        ++*count;
        return length + 8;
    }
    return length;
}

static bool IsSimpleKind(int code)
{
    return (code >= -25 && code <= -22) || code == -12 || code == -3 || code == -2 || code == -1;
}

const char* GetObjectKindName(const ShapeEditNode& node)
{
    switch (node.code) {
    case SO_LINE: return "LINE";
    case SO_RECTANGLE: return "RECTANGLE";
    case SO_ELLIPSE: return "ELLIPSE";
    case SO_ARC: return "ARC";
    case SO_BLOCK: return "BLOCK";
    case SO_DIAMOND: return "DIAMOND";
    case SO_TEXT: return "TEXT";
    case SO_POLY_CLOSED: return "POLY CLOSED";
    case SO_POLY_OPEN: return "POLY OPEN";
    case SO_SEVEN_SEGMENT: return "SEVEN SEGMENT";
    case SO_LED: return "LED";
    case SO_SWITCH: return "SWITCH";
    case SO_CURRENT: return "CURRENT";
    case SO_ROOT: return node.included ? node.includedName.c_str() : kDefaultShapeName;
    default: return "";
    }
}

static int DataCount(const ShapeEditNode& node)
{
    return node.data.size() >= 2 ? GetI16(node.data.data()) : 0;
}

int ObjectPointCount(const ShapeEditNode& node)
{
    switch (node.code) {
    case SO_ROOT: return 1;
    case SO_POLY_CLOSED: case SO_POLY_OPEN: case SO_BLOCK: return DataCount(node);
    case SO_ARC: return 4;
    default: return 2;
    }
}

// Poly: int16 n, int16 spare, RECT, n points. Block: int16 n, int16 0, RECT, n lines of 12.
constexpr size_t kListHeader = 20;

// The entries a list body holds: its count, cut to what the body has room for.
static int ListCapacity(const std::vector<uint8_t>& d, size_t entrySize)
{
    if (d.size() < kListHeader)
        return 0;
    // The stored count may disagree with the body. With 8-byte points a body of 44 bytes has room
    // for 3, so a count of 5 gives 3, and a negative count gives 0.
    int n = GetI16(d.data());
    int fit = static_cast<int>((d.size() - kListHeader) / entrySize);
    return std::clamp(n, 0, fit);
}

static int PolyPointCapacity(const std::vector<uint8_t>& d) { return ListCapacity(d, 8); }
static int BlockLineCapacity(const std::vector<uint8_t>& d) { return ListCapacity(d, 12); }

Rect32 PolyBounds(const std::vector<uint8_t>& body)
{
    int n = PolyPointCapacity(body);
    Rect32 r;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = body.data() + kListHeader + 8 * i;
        int32_t x = GetI32(p), y = GetI32(p + 4);
        if (i == 0) {
            r = {x, y, x, y};
        } else {
            r.left = std::min(r.left, x); r.right = std::max(r.right, x);
            r.top = std::min(r.top, y); r.bottom = std::max(r.bottom, y);
        }
    }
    return r;
}

// Widens the box of a block by the tips of its lines. A wide block has them above and below, so y
// is looked at; otherwise x.
Rect32 BlockNodeRect(const std::vector<uint8_t>& body)
{
    if (body.size() < kListHeader)
        return {};
    Rect32 box = GetRect(body.data() + 4);
    int n = BlockLineCapacity(body);
    if (n == 0)
        return box;
    auto line = [&](int i) { return body.data() + kListHeader + 12 * i; };
    const uint8_t* a = line(0);
    const uint8_t* b = line(std::min(n / 2, n - 1));
    Rect32 r = box;
    if (box.bottom - box.top < box.right - box.left) {
        r.top = std::min({box.top, GetI32(a + 8), GetI32(b + 8)});
        r.bottom = std::max({GetI32(a + 8), GetI32(b + 8), box.bottom});
    } else {
        r.left = std::min({box.left, GetI32(a + 4), GetI32(b + 4)});
        r.right = std::max({GetI32(a + 4), GetI32(b + 4), box.right});
    }
    return r;
}

// Takes a wider integer so that the clamp happens before the cast to 32 bits.
int32_t BoundShapeCoordinate(long long v)
{
    return static_cast<int32_t>(std::clamp<long long>(v, -kMaxShapeCoordinate, kMaxShapeCoordinate));
}

// Calls fn(offset) for every coordinate field of a body of the code (by its layout) that
// lies whole within its size.
template <class Fn> static void ForEachCoordinateField(int code, size_t size, Fn fn)
{
    auto field = [&](size_t at) {
        if (at + 4 <= size)
            fn(at);
    };
    if (code == SO_ROOT) {
        field(0);
        field(4);
    } else if (IsSimpleKind(code) || code == SO_TEXT) {
        for (size_t at = 0; at < 16; at += 4)
            field(at);
    } else if (code == SO_ARC) {
        for (size_t at = 0; at < 32; at += 4)
            field(at);
    } else if (code == SO_POLY_CLOSED || code == SO_POLY_OPEN) {
        // The box, then points to the end of the body (its length, not the count, decides).
        for (size_t at = 4; at + 4 <= size; at += 4)
            field(at);
    } else if (code == SO_BLOCK) {
        for (size_t at = 4; at < kListHeader; at += 4)
            field(at);
        // A line's coordinates start 4 bytes in, after its decoration.
        for (size_t line = kListHeader; line + 12 <= size; line += 12) {
            field(line + 4);
            field(line + 8);
        }
    }
}

void BoundObjectCoordinates(int code, std::vector<uint8_t>& body)
{
    ForEachCoordinateField(code, body.size(), [&](size_t at) {
        PutI32(body.data() + at, BoundShapeCoordinate(GetI32(body.data() + at)));
    });
}

bool ObjectCoordinatesBounded(int code, const uint8_t* body, size_t size)
{
    bool bounded = true;
    ForEachCoordinateField(code, size, [&](size_t at) {
        const int32_t v = GetI32(body + at);
        bounded = bounded && v >= -kMaxShapeCoordinate && v <= kMaxShapeCoordinate;
    });
    return bounded;
}

// Shapes being expanded on the current path; an inclusion of one of them is a cycle.
static std::vector<const Shape*>& ExpansionPath()
{
    // One path serves nested and top-level expansions alike, so a push without its pop would make
    // later inclusions look cyclic and use up the depth.
    static std::vector<const Shape*> path;
    return path;
}

// Appends one node, shifted by ox and oy, and returns a pointer that the list owns. It adds
// nothing and returns null for an unknown code, a body shorter than its kind needs, or an unlinked
// ROOT unless the flags keep it. A ROOT calls this function again for the objects of the included
// shape.
ShapeEditNode* CreateEditObject(ShapeEditList& list, const uint8_t* body, int length,
                                int32_t ox, int32_t oy, int code, int style, int flags,
                                Shape* link)
{
    auto node = std::make_unique<ShapeEditNode>();
    node->code = static_cast<int16_t>(code);
    int16_t includedBit = (flags & EOF_INCLUDED) ? SS_INCLUDED : 0;
    if (IsSimpleKind(code)) {
        if (length < 16)
            return nullptr;
        node->rect = MoveRect(GetRect(body), ox, oy);
        node->style = static_cast<int16_t>(style | includedBit);
    } else if (code == SO_ARC) {
        if (length < 32)
            return nullptr;
        node->data.assign(body, body + 32);
        node->style = static_cast<int16_t>(style | includedBit);
        node->rect = NormalizeRect(GetRect(body));
        MoveEditNode(*node, ox, oy);
    } else if (code == SO_POLY_CLOSED || code == SO_POLY_OPEN || code == SO_TEXT || code == SO_BLOCK) {
        size_t minimum = code == SO_TEXT ? kTextStringOffset : kListHeader;
        if (length < static_cast<int>(minimum))
            return nullptr;
        node->data.assign(body, body + length);
        node->style = static_cast<int16_t>(style);
        if (code == SO_TEXT)
            node->rect = GetRect(body);
        else if (code == SO_BLOCK)
            node->rect = BlockNodeRect(node->data);
        else
            node->rect = GetRect(body + 4);
        MoveEditNode(*node, ox, oy);
    } else if (code == SO_ROOT) {
        if (length < kRootBodySize)
            return nullptr;
        if (!link && !(flags & EOF_KEEP_UNLINKED_ROOT))
            return nullptr;
        Rect32 b = link ? link->box : Rect32{};
        int orientation = GetI16(body + 8) & 7;
        // The stored position is where the top left of the included box lands, so the box's own
        // origin is taken off. With position 100 and box.left 20, px is 80 and a child at 20 comes
        // out at 100.
        int32_t px = GetI32(body) + ox - b.left, py = GetI32(body + 4) + oy - b.top;
        if (orientation & 1) {
            // A quarter turn about the centre would move the top left corner away from the stored
            // position, so the unturned box is shifted to make up for it. A 40 by 20 box stored at
            // (100, 100) has g = 10 and is placed at (90, 110); turned about (110, 120) it covers
            // 20 by 40 from (100, 100).
            int32_t g = ((b.right - b.left) - (b.bottom - b.top)) / 2;
            px -= g;
            py += g;
        }
        node->rect = MoveRect(b, px, py);
        node->style = static_cast<int16_t>(style | includedBit);
        node->hasIncluded = true;
        if (!(style & SS_FILLED)) {
            const char* name = reinterpret_cast<const char*>(body + kRootNameOffset);
            node->includedName.assign(name, strnlen(name, kRootNameSize));
            node->orientation = static_cast<int16_t>(orientation);
            node->included = link;
            auto& path = ExpansionPath();
            // A cyclic or too deep inclusion still yields a node with its rectangle, name and
            // link, but no children.
            bool cyclic = std::find(path.begin(), path.end(), link) != path.end();
            if (link && !cyclic && path.size() < kMaxIncludeDepth) {
                path.push_back(link);
                ForEachStoredObject(link->block, [&](int c, int s, const uint8_t* bd, int len, int rootIndex) {
                    Shape* childLink = nullptr;
                    if (c == SO_ROOT) {
                        if (rootIndex < static_cast<int>(link->rootLinks.size()))
                            childLink = link->rootLinks[rootIndex];
                    }
                    CreateEditObject(node->children, bd, len, px, py, c, s, EOF_INCLUDED, childLink);
                });
                path.pop_back();
            }
            if (orientation != 0) {
                double cx = (node->rect.left + node->rect.right) / 2.0;
                double cy = (node->rect.top + node->rect.bottom) / 2.0;
                // Flag 1 takes in children that are not selected. Without flag 2 a nested ROOT
                // keeps its own stored orientation, because this turn belongs to the outer one.
                TransformEditList(node->children, orientation, 1, cx, cy);
                int32_t w = node->rect.right - node->rect.left, h = node->rect.bottom - node->rect.top;
                if (orientation & 1)
                    std::swap(w, h);
                node->rect.left = static_cast<int32_t>(cx - w / 2.0);
                node->rect.top = static_cast<int32_t>(cy - h / 2.0);
                node->rect.right = node->rect.left + w;
                node->rect.bottom = node->rect.top + h;
            }
        }
    } else {
        return nullptr;
    }
    list.push_back(std::move(node));
    return list.back().get();
}

// Appends to the list without clearing it. The shape itself goes on the path first, so an
// inclusion that leads back to it is seen as a cycle. Where rootLinks has no entry, the ROOT
// counts as unlinked.
void ShapeToEditList(const Shape& shape, ShapeEditList& list, int flags)
{
    ExpansionPath().push_back(&shape);
    ForEachStoredObject(shape.block, [&](int code, int style, const uint8_t* body, int len, int rootIndex) {
        Shape* link = nullptr;
        if (rootIndex >= 0 && rootIndex < static_cast<int>(shape.rootLinks.size()))
            link = shape.rootLinks[rootIndex];
        CreateEditObject(list, body, len, 0, 0, code, style, flags, link);
    });
    ExpansionPath().pop_back();
}

// Reverse of CreateEditObject for a top-level node. A linked ROOT is written with the shape's
// present name, so a rename carries through, and with the top left of its rect as position. Simple
// kinds rebuild their body from rect.
std::vector<uint8_t> EditNodeToBody(const ShapeEditNode& node)
{
    if (node.code == SO_ROOT) {
        std::string name = node.included ? node.included->name : node.includedName;
        return MakeRootBody(name, node.rect.left, node.rect.top, node.orientation);
    }
    if (!node.data.empty() || node.code == SO_ARC || node.code == SO_POLY_CLOSED ||
        node.code == SO_POLY_OPEN || node.code == SO_TEXT || node.code == SO_BLOCK)
        return node.data;
    std::vector<uint8_t> body(16);
    PutRect(body.data(), node.rect);
    return body;
}

// Adds a record of code, style, length and body, and raises the count in the block's first two
// bytes. The first rectangle makes a block of 2 + 8 + 16 = 26 bytes. Nothing is added for an
// unknown code or a body that is too short; bytes beyond a fixed length are dropped.
void AppendObject(std::vector<uint8_t>& block, const std::vector<uint8_t>& body, int code, int style)
{
    int length = ObjectBodySize(code, nullptr, static_cast<int>(body.size()));
    if (length == 0 || body.size() < static_cast<size_t>(length))
        return;
    if (block.size() < 2)
        block.assign(2, 0);
    uint8_t header[8];
    PutI16(header, code);
    PutI16(header + 2, style);
    PutI32(header + 4, length);
    block.insert(block.end(), header, header + 8);
    block.insert(block.end(), body.begin(), body.begin() + length);
    PutI16(block.data(), GetI16(block.data()) + 1);
}

// Replaces the block, links and box of the shape from the list and clears the selection bits of
// the nodes on the way. Children of a ROOT are not written, since the ROOT record names the shape
// they come from.
void StoreEditList(Shape& shape, ShapeEditList& list)
{
    shape.block.clear();
    shape.rootLinks.clear();
    Rect32 box;
    bool first = true;
    for (auto& node : list) {
        node->style &= ~SS_SELECTED;
        std::vector<uint8_t> body = EditNodeToBody(*node);
        if (ObjectBodySize(node->code, nullptr, static_cast<int>(body.size())) == 0)
            continue;
        AppendObject(shape.block, body, node->code, node->style);
        if (node->code == SO_ROOT)
            shape.rootLinks.push_back(node->included);
        // A line's rect runs from start to end and may be reversed, which would spoil the union.
        Rect32 r = node->code == SO_LINE ? NormalizeRect(node->rect) : node->rect;
        UnionRect(box, r, first);
    }
    // Gives an empty extent a size of 1; an empty list ends with the box (0, 0, 1, 1).
    if (box.right == box.left) box.right = box.left + 1;
    if (box.bottom == box.top) box.bottom = box.top + 1;
    shape.box = box;
}

void CopySelectedEditNodes(ShapeEditList& dst, ShapeEditList& src, Point32 offset, int flags)
{
    bool same = &dst == &src;
    // Emptying the target is ignored when it is also the source, as that would destroy the nodes
    // to copy.
    if ((flags & CEF_EMPTY_TARGET) && !same)
        dst.clear();
    // Copies appended to src while copying are not visited.
    std::vector<ShapeEditNode*> sources;
    for (auto& n : src)
        if (n->style & SS_SELECTED)
            sources.push_back(n.get());
    for (ShapeEditNode* n : sources) {
        std::vector<uint8_t> body = EditNodeToBody(*n);
        int style = n->style;
        // Within one list the selection passes from the original to its copy, whose style was read
        // just before.
        if (same)
            n->style &= ~SS_SELECTED;
        // The copy becomes an object of its own, so the included bit goes; a ROOT without a link
        // is copied too.
        CreateEditObject(dst, body.data(), static_cast<int>(body.size()), offset.x, offset.y, n->code,
                         style & ~SS_INCLUDED, EOF_KEEP_UNLINKED_ROOT, n->included);
        if (flags & CEF_MOVE)
            std::erase_if(src, [n](const std::unique_ptr<ShapeEditNode>& p) { return p.get() == n; });
    }
}

// The offset points at the first x and the stride is the entry size, so one loop serves points of
// 8 bytes and block lines of 12. The caller ensures that count entries fit.
static void MovePoints(std::vector<uint8_t>& d, size_t offset, int count, size_t stride, int32_t dx, int32_t dy)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* p = d.data() + offset + stride * i;
        PutI32(p, GetI32(p) + dx);
        PutI32(p + 4, GetI32(p + 4) + dy);
    }
}

// Shifts rect and the absolute coordinates inside data by the same amount; otherwise hit tests and
// the stored body would disagree.
void MoveEditNode(ShapeEditNode& node, int32_t dx, int32_t dy)
{
    node.rect = MoveRect(node.rect, dx, dy);
    auto& d = node.data;
    switch (node.code) {
    case SO_POLY_CLOSED: case SO_POLY_OPEN:
        if (d.size() >= kListHeader) {
            PutRect(d.data() + 4, MoveRect(GetRect(d.data() + 4), dx, dy));
            MovePoints(d, kListHeader, PolyPointCapacity(d), 8, dx, dy);
        }
        break;
    case SO_TEXT:
        if (d.size() >= 16)
            PutRect(d.data(), MoveRect(GetRect(d.data()), dx, dy));
        break;
    case SO_BLOCK:
        if (d.size() >= kListHeader) {
            PutRect(d.data() + 4, MoveRect(GetRect(d.data() + 4), dx, dy));
            MovePoints(d, kListHeader + 4, BlockLineCapacity(d), 12, dx, dy);
        }
        break;
    case SO_ARC:
        if (d.size() >= 32) {
            PutRect(d.data(), MoveRect(GetRect(d.data()), dx, dy));
            MovePoints(d, 16, 2, 8, dx, dy);
        }
        break;
    case SO_ROOT:
        // Child nodes hold absolute coordinates, not offsets from the ROOT, so they have to move
        // as well.
        for (auto& child : node.children)
            MoveEditNode(*child, dx, dy);
        break;
    default:
        break;
    }
}

static int32_t SnapToGrid(int32_t c, int32_t edge)
{
    // Rounds to the nearest multiple of 8: 19 gives 16 and 20 gives 24. Division truncates toward
    // zero, so values from -3 to 3 come out as 8, and the test below turns that into 0 when the
    // edge itself is at 8 or less.
    int32_t s = 8 + 8 * ((c - 4) / 8);
    if (s == 8 && edge <= 8)
        s = 0;
    return s;
}

// Lays out the lines on two opposite sides, top and bottom for a wide box and otherwise left and
// right. For the box (100, 100, 200, 140), a is (112, 88) and b is (208, 152); with spacing 16 and
// count -1 that gives 6 lines a side, at x = 112 to 192, in a body of 20 + 144 bytes. An empty
// result means that the spacing or the count was out of range.
std::vector<uint8_t> BuildBlockLines(const Rect32& box, const std::vector<uint8_t>* oldBlock,
                                     int spacing, int count)
{
    bool horizontal = box.bottom - box.top < box.right - box.left;
    int32_t d = horizontal ? 12 : -12;
    int32_t k = horizontal ? 0 : 1;
    Point32 a{SnapToGrid(box.left + d - 1, box.left), SnapToGrid(box.top - d - 1, box.top)};
    Point32 b{SnapToGrid(box.right + 4 + 8 * k, box.right), SnapToGrid(box.bottom + 12 - 8 * k, box.bottom)};
    if (spacing <= 0)
        return {};
    if (count == -1)
        count = horizontal ? (b.x - a.x) / spacing : (b.y - a.y) / spacing;
    // Two sides of 16000 lines make 32000, which still fits the int16 count.
    if (count < 1 || count > 16000)
        return {};
    int oldPerSide = oldBlock ? BlockLineCapacity(*oldBlock) / 2 : 0;
    std::vector<uint8_t> body(kListHeader + 12 * 2 * count, 0);
    PutI16(body.data(), 2 * count);
    PutRect(body.data() + 4, box);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < count; ++i) {
            uint8_t* p = body.data() + kListHeader + 12 * (side * count + i);
            // Decorations carry over when the number per side is unchanged; otherwise the lines
            // get 4.
            int16_t decoration = 4;
            if (oldPerSide == count)
                decoration = GetI16(oldBlock->data() + kListHeader + 12 * (side * count + i));
            PutI16(p, decoration);
            if (horizontal) {
                PutI32(p + 4, a.x + spacing * i);
                PutI32(p + 8, side == 0 ? a.y : b.y);
            } else {
                PutI32(p + 4, side == 0 ? a.x : b.x);
                PutI32(p + 8, a.y + spacing * i);
            }
        }
    }
    return body;
}

void SetEditNodeRect(const Rect32& rect, ShapeEditNode& node)
{
    auto& d = node.data;
    switch (node.code) {
    case SO_POLY_CLOSED: case SO_POLY_OPEN: {
        node.rect = rect;
        int32_t nw = rect.right - rect.left, nh = rect.bottom - rect.top;
        // With no width or height the points and the box in data stay as they are, so a later call
        // can still scale from the last proper size.
        if (nw == 0 || nh == 0 || d.size() < kListHeader)
            break;
        Rect32 old = GetRect(d.data() + 4);
        int32_t ow = old.right - old.left, oh = old.bottom - old.top;
        int n = PolyPointCapacity(d);
        for (int i = 0; i < n; ++i) {
            uint8_t* p = d.data() + kListHeader + 8 * i;
            // Scaled in 64 bits because the product can pass 32. From a box 10 to 30 to one 0 to
            // 40, x = 15 becomes 40 * 5 / 20 + 0 = 10.
            int64_t x = GetI32(p), y = GetI32(p + 4);
            if (ow != 0)
                PutI32(p, static_cast<int32_t>(int64_t(nw) * (x - old.left) / ow + rect.left));
            if (oh != 0)
                PutI32(p + 4, static_cast<int32_t>(int64_t(nh) * (y - old.top) / oh + rect.top));
        }
        PutRect(d.data() + 4, rect);
        break;
    }
    case SO_BLOCK: {
        // When the box is too small for a line the result is empty, and the block keeps its old
        // body and size.
        std::vector<uint8_t> rebuilt = BuildBlockLines(rect, &d, 16, -1);
        if (!rebuilt.empty())
            d = std::move(rebuilt);
        node.rect = BlockNodeRect(d);
        break;
    }
    case SO_ARC:
        if (d.size() >= 16)
            PutRect(d.data(), rect);
        node.rect = NormalizeRect(rect);
        break;
    case SO_TEXT:
        node.rect = rect;
        if (d.size() >= 16)
            PutRect(d.data(), rect);
        break;
    default:
        node.rect = rect;
        break;
    }
}

Rect32 GetObjectRect(const ShapeEditNode& node)
{
    if (node.code == SO_BLOCK && node.data.size() >= kListHeader)
        return GetRect(node.data.data() + 4);
    return node.rect;
}

// A vertical line at x = 50 has no width and could not be hit, so it is widened to 48 to 52. Ends
// may be stored in reverse, hence the normalising.
Rect32 EditNodeHitRect(const ShapeEditNode& node)
{
    Rect32 r = node.rect;
    if (node.code == SO_LINE || node.code == SO_ARC || node.code == SO_SWITCH || node.code == SO_CURRENT) {
        if (r.left == r.right) {
            r.left -= 2;
            r.right += 2;
        } else if (r.top == r.bottom) {
            r.top -= 2;
            r.bottom += 2;
        }
        r = NormalizeRect(r);
    }
    return r;
}

int EditListBounds(const ShapeEditList& list, Rect32& out, int bits)
{
    // Bits of 0 ask for the nodes that are not selected; otherwise one matching bit is enough. If
    // nothing matches, the 1000s remain and the result is 0.
    out = {1000, 1000, 1000, 1000};
    int count = 0;
    bool first = true;
    for (const auto& node : list) {
        bool take = bits == 0 ? !(node->style & SS_SELECTED) : (node->style & bits) != 0;
        if (!take)
            continue;
        ++count;
        UnionRect(out, EditNodeHitRect(*node), first);
    }
    if (count && (bits & SS_SELECTED)) {
        out.left -= 3; out.top -= 3; out.right += 4; out.bottom += 4;
    }
    return count;
}

static bool Intersects(const Rect32& a, const Rect32& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// On a hit the rectangle is replaced by the union of the touched nodes plus a margin; otherwise it
// stays. The count includes nodes that toggling has deselected.
int SelectEditNodesInRect(ShapeEditList& list, Rect32& rect, bool toggle)
{
    int count = 0;
    Rect32 u;
    bool first = true;
    Rect32 area = NormalizeRect(rect);
    for (auto& node : list) {
        Rect32 hit = EditNodeHitRect(*node);
        if (!Intersects(hit, area))
            continue;
        node->style = static_cast<int16_t>(toggle ? node->style ^ SS_SELECTED : node->style | SS_SELECTED);
        UnionRect(u, hit, first);
        ++count;
    }
    if (count)
        rect = {u.left - 2, u.top - 2, u.right + 4, u.bottom + 4};
    return count;
}

// Bits of 0 clear the selection. Otherwise the bits are added to nodes that have none of them, so
// with bits 3 a node of style 1 stays as it is.
int SetEditNodeFlags(ShapeEditList& list, int bits)
{
    int changed = 0;
    for (auto& node : list) {
        if (bits == 0) {
            if (node->style & SS_SELECTED) {
                node->style &= ~SS_SELECTED;
                ++changed;
            }
        } else if (!(node->style & bits)) {
            node->style = static_cast<int16_t>(node->style | bits);
            ++changed;
        }
    }
    return changed;
}

// Maps a point inside an object from its old rectangle to the transformed one.
static Point32 MapInRect(int code, Point32 p, const Rect32& o, const Rect32& n)
{
    // Measures from the matching edges in whole numbers, so points keep their distance to the box.
    // With code 1, old (0, 0, 40, 20) and new (10, -10, 30, 30), the top left corner (0, 0) goes
    // to (30, -10), the new top right.
    switch (code & 7) {
    case 1: return {n.right - (p.y - o.top), n.bottom - (o.right - p.x)};
    case 2: return {o.right + n.left - p.x, n.bottom + o.top - p.y};
    case 3: return {n.left + (p.y - o.top), n.top + (o.right - p.x)};
    case 4: return {p.x, n.bottom + o.top - p.y};
    case 5: return {n.left + (o.bottom - p.y), n.bottom - (p.x - o.left)};
    case 6: return {o.right + n.left - p.x, p.y};
    case 7: return {n.left + (p.y - o.top), n.top + (p.x - o.left)};
    default: return p;
    }
}

// Odd codes exchange width and height. Right and bottom are taken from the truncated left and top,
// so the size stays exact: centre 10.5 and width 20 give 0 to 20.
static Rect32 RectAroundCentre(const Rect32& old, int code, double cx, double cy)
{
    int32_t w = old.right - old.left, h = old.bottom - old.top;
    if (code & 1)
        std::swap(w, h);
    Rect32 r;
    r.left = static_cast<int32_t>(cx - w / 2.0);
    r.top = static_cast<int32_t>(cy - h / 2.0);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// Restores the storage order after the lines were mapped: one side first, then the other, running
// left to right or top to bottom. The flag describes the box after the transform. Eight lines of a
// wide block under code 4 swap top and bottom, so 0..7 becomes 4..7, 0..3. Whole lines move, so
// decorations go along.
static void ReorderBlockLines(std::vector<uint8_t>& d, int code, bool horizontal)
{
    int n = BlockLineCapacity(d);
    if (n < 2)
        return;
    struct Line { uint8_t bytes[12]; };
    std::vector<Line> lines(n);
    std::memcpy(lines.data(), d.data() + kListHeader, 12 * n);
    int half = n / 2;
    auto reverseHalves = [&] {
        std::reverse(lines.begin(), lines.begin() + half);
        std::reverse(lines.begin() + half, lines.end());
    };
    auto exchangeHalves = [&] { std::rotate(lines.begin(), lines.begin() + half, lines.end()); };
    switch (code & 7) {
    case 2: case 5: std::reverse(lines.begin(), lines.end()); break;
    case 3: case 4: if (horizontal) exchangeHalves(); else reverseHalves(); break;
    case 1: case 6: if (horizontal) reverseHalves(); else exchangeHalves(); break;
    default: break;
    }
    std::memcpy(d.data() + kListHeader, lines.data(), 12 * n);
}

// Rebuilds a point pair around its centre moved about the pivot.
static void TransformPair(int code, Point32& a, Point32& b, double px, double py, bool useOwnCentre,
                          double ncx, double ncy)
{
    // The midpoint of an arc's ends need not be the centre of its box, so it is transformed by
    // itself; for a line the caller's centre serves.
    if (useOwnCentre) {
        double u, v;
        Orient(code, (a.x + b.x) / 2.0 - px, (a.y + b.y) / 2.0 - py, u, v);
        ncx = px + u;
        ncy = py + v;
    }
    // The vector between the ends is turned in whole numbers and laid around the centre, which
    // keeps its length. From (0, 0) to (10, 4) with code 1 about (5, 2), dv is (-4, 10) and the
    // ends become (7, -3) and (3, 7).
    Point32 dv = RotateOffset(code, b.x - a.x, b.y - a.y);
    a.x = static_cast<int32_t>(ncx - dv.x / 2.0);
    a.y = static_cast<int32_t>(ncy - dv.y / 2.0);
    b.x = a.x + dv.x;
    b.y = a.y + dv.y;
}

// Turns or mirrors nodes about the pivot (cx, cy). Flag 1 takes in nodes that are not selected;
// flag 2 also records the change in the orientation of ROOT nodes, so that it is stored with them.
void TransformEditList(ShapeEditList& list, int code, int flags, double cx, double cy)
{
    code &= 7;
    for (auto& np : list) {
        ShapeEditNode& node = *np;
        if (!(flags & 1) && !(node.style & SS_SELECTED))
            continue;
        if (node.code == SO_ROOT) {
            TransformEditList(node.children, code, 1 | (flags & 2), cx, cy);
            if (flags & 2)
                node.orientation = static_cast<int16_t>(ComposeOrientation(node.orientation, code));
        }
        // For a block this leaves out the line tips, which BlockNodeRect adds again after the
        // lines have been mapped.
        Rect32 old = GetObjectRect(node);
        double u, v;
        Orient(code, (old.left + old.right) / 2.0 - cx, (old.top + old.bottom) / 2.0 - cy, u, v);
        double ncx = cx + u, ncy = cy + v;
        Rect32 fresh = RectAroundCentre(old, code, ncx, ncy);
        auto& d = node.data;
        switch (node.code) {
        case SO_POLY_CLOSED: case SO_POLY_OPEN: {
            int n = PolyPointCapacity(d);
            for (int i = 0; i < n; ++i) {
                uint8_t* p = d.data() + kListHeader + 8 * i;
                Point32 m = MapInRect(code, {GetI32(p), GetI32(p + 4)}, old, fresh);
                PutI32(p, m.x);
                PutI32(p + 4, m.y);
            }
            if (d.size() >= kListHeader)
                PutRect(d.data() + 4, fresh);
            node.rect = fresh;
            break;
        }
        case SO_BLOCK: {
            int n = BlockLineCapacity(d);
            for (int i = 0; i < n; ++i) {
                uint8_t* p = d.data() + kListHeader + 12 * i + 4;
                Point32 m = MapInRect(code, {GetI32(p), GetI32(p + 4)}, old, fresh);
                PutI32(p, m.x);
                PutI32(p + 4, m.y);
            }
            if (d.size() >= kListHeader)
                PutRect(d.data() + 4, fresh);
            ReorderBlockLines(d, code, fresh.bottom - fresh.top < fresh.right - fresh.left);
            node.rect = BlockNodeRect(d);
            break;
        }
        case SO_LINE: case SO_CURRENT: {
            // The corners of rect are the two ends of the line; RectAroundCentre would lose which
            // end is which.
            Point32 a{node.rect.left, node.rect.top}, b{node.rect.right, node.rect.bottom};
            TransformPair(code, a, b, cx, cy, false, ncx, ncy);
            node.rect = {a.x, a.y, b.x, b.y};
            break;
        }
        case SO_ARC: {
            if (d.size() < 32)
                break;
            PutRect(d.data(), fresh);
            node.rect = NormalizeRect(fresh);
            Point32 a{GetI32(d.data() + 16), GetI32(d.data() + 20)};
            Point32 b{GetI32(d.data() + 24), GetI32(d.data() + 28)};
            TransformPair(code, a, b, cx, cy, true, 0, 0);
            // A mirror reverses the sense of rotation; swapping the ends keeps the arc
            // running counter-clockwise over the same points.
            if (code >= 4)
                std::swap(a, b);
            PutI32(d.data() + 16, a.x); PutI32(d.data() + 20, a.y);
            PutI32(d.data() + 24, b.x); PutI32(d.data() + 28, b.y);
            break;
        }
        default:
            SetEditNodeRect(fresh, node);
            break;
        }
    }
}

bool PointNear(int32_t x, int32_t y, Point32 p, int tolerance)
{
    return p.x >= x - tolerance && p.x <= x + tolerance && p.y >= y - tolerance && p.y <= y + tolerance;
}

// Returns the mode of the first handle within tolerance, or 0. Modes combine edge bits: 0x100
// left, 0x200 right, 0x400 top, 0x800 bottom, so the top left corner is 0x500. Mask bits up to
// 0x80 choose the handles to try, and 0x100 moves them outward, by 3 for a tolerance of 4.
int HitTestHandles(const Rect32& rect, Point32 p, int tolerance, int mask)
{
    Rect32 r = rect;
    if ((mask & 0x100) && tolerance > 0) {
        int grow = tolerance / 2 + 1;
        r.left -= grow; r.top -= grow; r.right += grow; r.bottom += grow;
    }
    int32_t mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    struct Handle { int32_t x, y; int bit, mode; };
    const Handle handles[8] = {
        {r.left, r.top, 0x01, 0x500}, {mx, r.top, 0x08, 0x400}, {r.right, r.top, 0x20, 0x600},
        {r.right, my, 0x40, 0x200}, {r.right, r.bottom, 0x80, 0xA00}, {mx, r.bottom, 0x10, 0x800},
        {r.left, r.bottom, 0x04, 0x900}, {r.left, my, 0x02, 0x100},
    };
    for (const Handle& h : handles)
        if ((mask & h.bit) && PointNear(h.x, h.y, p, tolerance))
            return h.mode;
    return 0;
}

// Searches from the end of the list, so of overlapping objects the later one wins. The handle
// result is nonzero when a handle or arc end was hit and 0 for a hit on the object itself.
ShapeEditNode* HitTestEditObjects(ShapeEditList& list, Point32 point, int* handle, int tolerance)
{
    int dummy = 0;
    int& result = handle ? *handle : dummy;
    result = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        ShapeEditNode& node = **it;
        Rect32 hit = EditNodeHitRect(node);
        bool selected = node.style & SS_SELECTED;
        if (node.code == SO_ROOT || node.code == SO_TEXT) {
            if (PtInRect(node.rect, point))
                return &node;
            continue;
        }
        if (node.code == SO_LINE || node.code == SO_CURRENT) {
            if (selected) {
                // Mask 0x81 tries the top left and bottom right corners, which are the two ends of
                // a line.
                result = HitTestHandles(node.rect, point, tolerance, 0x81);
                if (result)
                    return &node;
            }
            if (!PtInRect(hit, point))
                continue;
            const Rect32& r = node.rect;
            // Once the hit box is more than 5 both ways, the point must lie within 2 of the line
            // vertically. From (0, 0) to (100, 50) at x = 40 the line is at y = 20, so 22 hits and
            // 23 does not.
            if (r.right != r.left && hit.right - hit.left > 5 && hit.bottom - hit.top > 5) {
                int64_t y = r.top + int64_t(r.bottom - r.top) * (point.x - r.left) / (r.right - r.left);
                if (std::llabs(y - point.y) > 2)
                    continue;
            }
            return &node;
        }
        if (node.code == SO_BLOCK)
            hit = GetObjectRect(node);
        // The arc ends are tried before the box, as they can lie inside it and would otherwise be
        // reported as a plain hit.
        if (selected && node.code == SO_ARC && node.data.size() >= 32) {
            const uint8_t* d = node.data.data();
            if (PointNear(GetI32(d + 16), GetI32(d + 20), point, tolerance)) {
                result = 0x10000;
                return &node;
            }
            if (PointNear(GetI32(d + 24), GetI32(d + 28), point, tolerance)) {
                result = 0x20000;
                return &node;
            }
        }
        // A point inside counts as the object with handle 0; handles are tried for points the box
        // does not contain.
        if (PtInRect(hit, point))
            return &node;
        if (selected) {
            result = HitTestHandles(node.rect, point, tolerance, 0xff);
            if (result)
                return &node;
        }
    }
    return nullptr;
}

std::vector<uint8_t> MakeRectBody(int32_t l, int32_t t, int32_t r, int32_t b)
{
    std::vector<uint8_t> body(16);
    PutRect(body.data(), {l, t, r, b});
    return body;
}

std::vector<uint8_t> MakeArcBody(const Rect32& r, Point32 start, Point32 end)
{
    std::vector<uint8_t> body(32);
    PutRect(body.data(), r);
    PutI32(body.data() + 16, start.x); PutI32(body.data() + 20, start.y);
    PutI32(body.data() + 24, end.x); PutI32(body.data() + 28, end.y);
    return body;
}

std::vector<uint8_t> MakePolyBody(const std::vector<Point32>& points)
{
    std::vector<uint8_t> body(kListHeader + 8 * points.size(), 0);
    PutI16(body.data(), static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        PutI32(body.data() + kListHeader + 8 * i, points[i].x);
        PutI32(body.data() + kListHeader + 8 * i + 4, points[i].y);
    }
    // Comes last because PolyBounds reads the count and points back from the body.
    PutRect(body.data() + 4, PolyBounds(body));
    return body;
}

std::vector<uint8_t> MakeTextBody(const Rect32& r, int16_t height, uint16_t faceIndex,
                                  uint8_t styleBits, uint8_t colour, const std::string& face,
                                  const std::string& text)
{
    // The size is 54 bytes, the text and a closing zero, so a text of two letters gives 57. The
    // face name is cut to 31 bytes so that its 32-byte field also ends in zero.
    std::vector<uint8_t> body(kTextStringOffset + text.size() + 1, 0);
    PutRect(body.data(), r);
    PutI16(body.data() + 16, height);
    PutI16(body.data() + 18, faceIndex);
    body[20] = styleBits;
    body[21] = colour;
    std::memcpy(body.data() + kTextFaceOffset, face.data(), std::min<size_t>(face.size(), 31));
    std::memcpy(body.data() + kTextStringOffset, text.data(), text.size());
    return body;
}

std::vector<uint8_t> MakeRootBody(const std::string& name, int32_t x, int32_t y, int orientation)
{
    // The zero fill ends the name, which is cut to 51 of its 52 bytes.
    std::vector<uint8_t> body(kRootBodySize, 0);
    PutI32(body.data(), x);
    PutI32(body.data() + 4, y);
    PutI16(body.data() + 8, orientation & 7);
    std::memcpy(body.data() + kRootNameOffset, name.data(), std::min<size_t>(name.size(), kRootNameSize - 1));
    return body;
}

}  // namespace ob7
