#pragma once
// The records of a drawn circuit: placed parts, wires and graphic objects with their
// attributes, grid texts and schematic pages, with their codes, the defaults of a new
// record and the limits every reader enforces.

#include "libraries/attribute_ids.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/font_record.h"
#include "foundation/profile.h"

namespace ob7 {

struct ComponentDef;
struct PartOutline;

// A part's own outline (parts drawn with the automatic macro shape): its box and pin
// points, which a copy of the part duplicates. Empty for every other object.
class OwnedOutline {
public:
    OwnedOutline();
    OwnedOutline(const OwnedOutline& o);
    OwnedOutline(OwnedOutline&&) noexcept;
    OwnedOutline& operator=(const OwnedOutline& o);
    OwnedOutline& operator=(OwnedOutline&&) noexcept;
    ~OwnedOutline();
    PartOutline* get() const { return outline_.get(); }
    explicit operator bool() const { return outline_ != nullptr; }
    // Keeps a copy of the outline.
    void Set(const PartOutline& outline);

private:
    std::unique_ptr<PartOutline> outline_;
};

enum ObjectKind : int16_t { OK_COMPONENT = 0, OK_WIRE = 1, OK_GRAPHIC = 2 };

constexpr uint8_t kNoHatch = 10;

struct LineStyle {
    uint8_t weight = 1;      // 1, 2 or 3
    uint8_t pattern = 0;     // 0 solid
    uint8_t colour = kNoColor;
    uint8_t fillColour = kNoColor;
    uint8_t fillPattern = kNoHatch;
    bool operator==(const LineStyle&) const = default;
};

// StyleWord bits.
enum StyleWordBits : uint16_t {
    SW_ARROW_F = 0x0001,      // lines: arrow head "ArrowF"; old closed shapes: filled
    SW_ARROW = 0x0002,        // lines: "Arrow"; rectangles: rounded
    SW_LOCKED = 0x0010,
    SW_BORDER = 0x0080,
    SW_GRAPHIC_KIND = 0x0F00,
    SW_SHOW_PIN_TEXT = 0x8000,
};

// Graphic kinds (bits 8-11 of the style word).
struct GraphicKindRow {
    uint16_t code;
    const char* name;
    bool closed;
};
extern const GraphicKindRow GraphicKindTable[12];
// The name of a code; "" when the code is not in the table.
const char* GraphicKindName(int code);
// The code of a name (any case); 0 when it is not in the table.
int GraphicKindFromName(const char* name);
bool GraphicKindIsClosed(int code);

// AttrNode display flags.
enum AttrFlags : uint16_t {
    AF_SHOW_VALUE = 0x2000, AF_SHOW_NAME = 0x1000, AF_HIDDEN = 0x80, AF_NOT_FOUND_TEXT = 0x20,
};

struct FontRef {
    int16_t height = 0;
    uint16_t face = 0;
    uint8_t style = 0;
    uint8_t colour = 0;
    bool operator==(const FontRef&) const = default;
};

// The drawing font of a stored font reference.
FontRecord ToFontRecord(const FontRef& f);
// The stored reference of a drawing font.
FontRef ToFontRef(const FontRecord& f);

// A name that few records carry: one word. A name of up to seven characters is kept in
// the word itself (thousands of subcircuit calls each name a parameter "$.P R0"); a longer
// one in a heap block the word points to.
class OptionalName {
public:
    OptionalName() = default;
    OptionalName(const OptionalName& o) { CopyFrom(o); }
    OptionalName(OptionalName&& o) noexcept { Take(o); }
    OptionalName& operator=(const OptionalName& o);
    OptionalName& operator=(OptionalName&& o) noexcept;
    OptionalName& operator=(const std::string& text);
    ~OptionalName() { clear(); }
    std::string str() const { return std::string(view()); }
    std::string_view view() const;
    bool empty() const { return Word() == 0; }
    void clear();

private:
    // The word's lowest bit is set for a name kept in place (a heap block's address has it
    // clear); that byte also holds the length, the other seven the characters.
    static constexpr size_t kTagByte = std::endian::native == std::endian::little ? 0 : 7;
    static constexpr size_t kFirstChar = kTagByte == 0 ? 1 : 0;
    static constexpr size_t kInlineMax = 7;
    std::uintptr_t Word() const { std::uintptr_t w; std::memcpy(&w, bytes_, sizeof w); return w; }
    bool IsInline() const { return (static_cast<unsigned char>(bytes_[kTagByte]) & 1) != 0; }
    std::string* Heap() const { return reinterpret_cast<std::string*>(Word()); }
    void CopyFrom(const OptionalName& o);
    void Take(OptionalName& o) noexcept {
        std::memcpy(bytes_, o.bytes_, sizeof bytes_);
        std::memset(o.bytes_, 0, sizeof o.bytes_);
    }

    static_assert(sizeof(std::uintptr_t) == 8, "a name word is eight bytes");
    alignas(std::uintptr_t) char bytes_[8] = {};
};

// A deck of many cards holds two or three of these a part: kept small.
struct AttrNode {
    uint16_t flags = 0;
    int16_t id = 0;          // AttributeId 1..62, or 0 for a user attribute named below
    int16_t dx = 0, dy = 0;  // text offset from the placement point, -1000..1000
    FontRef font;
    OptionalName userName;
    std::string value;

    // The attribute's name: the table name of an id, else the user name.
    std::string Name() const;
    // A macro parameter: a user attribute named "Param:" (any case) and the parameter.
    bool IsParam() const;
    // Sets the identity from a name: a table name (any case) becomes its id.
    void SetName(const std::string& name);
    // Sets the text offset, clamped to -1000..1000.
    void SetOffset(int32_t x, int32_t y);
};

// An attribute of a netlist part: name and value without the drawing's offset and font
// (48 bytes, not 56: a deck of many cards holds two or three a part). A drawn part's
// attributes become these when it joins a netlist.
struct PartAttrNode {
    std::string value;
    OptionalName userName;
    uint16_t flags = 0;
    int16_t id = 0;          // AttributeId 1..62, or 0 for a user attribute named below

    PartAttrNode() = default;
    explicit PartAttrNode(const AttrNode& a) : value(a.value), userName(a.userName), flags(a.flags), id(a.id) {}
    // The drawn attribute of the same name, value and flags, placed and drawn as a new one.
    AttrNode ToAttrNode() const;
    std::string Name() const;
    bool IsParam() const;
    void SetName(const std::string& name);
};

struct CircuitObject {
    LineStyle style;
    uint8_t state = 0;           // bit 0 selected
    int16_t kind = OK_COMPONENT;
    int32_t coords[4] = {};      // part: x, y, unused, pin-node count; wire/graphic: x1 y1 x2 y2
    ComponentDef* def = nullptr;
    // The name a file gave a part whose definition was found nowhere (def is then the
    // placeholder); saving writes it back so that the part is not renamed.
    OptionalName missingName;
    uint16_t styleWord = 0;
    uint8_t showCurrent = 1, showPower = 1, showCondition = 1, showPackagePins = 0, showPinMarkers = 0;
    int16_t rotation = 0;        // 0..7
    int16_t page = 0;
    int16_t editorField = 1;     // the schematic editor's; 1 for a new object
    uint8_t attrsChanged = 0;
    uint8_t switchState = 0;     // bit 0: a digital switch is closed (flipped during a run; not saved)
    // Node numbers: one per pin of a part (its PinNodeArray; coords[3] holds the count);
    // a wire keeps the node of its ends in entry 0. Filled by node numbering.
    std::vector<int32_t> pinNodes;
    OwnedOutline outline;        // automatic macro shapes: the part's own box and pins
    std::vector<AttrNode> attrs; // in display order

    AttrNode* FindAttr(int id);
    const AttrNode* FindAttr(int id) const;
    AttrNode* FindAttrByName(const std::string& name);
    // Sets an attribute by id or name, adding the node when it is missing.
    AttrNode& SetAttr(int id, const std::string& value);
    AttrNode& SetAttrByName(const std::string& name, const std::string& value);
    int GraphicKind() const { return styleWord & SW_GRAPHIC_KIND; }
};

// The value of an attribute of an object in upper case ("" without one): names compared
// without regard to case.
std::string GetAttrTextUpper(const CircuitObject& object, int id);

// The attribute look-ups that drawn objects and netlist parts share. A set adds the node
// when it is missing and then sets `added`.
const AttrNode* FindAttrIn(const std::vector<AttrNode>& attrs, int id);
inline AttrNode* FindAttrIn(std::vector<AttrNode>& attrs, int id)
{
    return const_cast<AttrNode*>(FindAttrIn(static_cast<const std::vector<AttrNode>&>(attrs), id));
}
AttrNode* FindAttrByNameIn(std::vector<AttrNode>& attrs, const std::string& name);
AttrNode& SetAttrIn(std::vector<AttrNode>& attrs, int id, const std::string& value, uint8_t& added);
AttrNode& SetAttrByNameIn(std::vector<AttrNode>& attrs, const std::string& name, const std::string& value,
                          uint8_t& added);
const PartAttrNode* FindAttrIn(const std::vector<PartAttrNode>& attrs, int id);
inline PartAttrNode* FindAttrIn(std::vector<PartAttrNode>& attrs, int id)
{
    return const_cast<PartAttrNode*>(FindAttrIn(static_cast<const std::vector<PartAttrNode>&>(attrs), id));
}
PartAttrNode* FindAttrByNameIn(std::vector<PartAttrNode>& attrs, const std::string& name);

// What a part of a netlist keeps of its component object: kind, page (-1 for a card),
// definition, attributes and a digital switch's state. The drawing's place, look and
// display flags stay with the drawn object: a deck makes thousands of parts.
struct PartObject {
    int16_t kind = OK_COMPONENT;
    int16_t page = 0;
    uint8_t switchState = 0;     // bit 0: a digital switch is closed
    ComponentDef* def = nullptr;
    std::vector<PartAttrNode> attrs; // in display order

    PartObject() = default;
    explicit PartObject(const CircuitObject& o);
    PartAttrNode* FindAttr(int id);
    const PartAttrNode* FindAttr(int id) const;
    PartAttrNode* FindAttrByName(const std::string& name);
    PartAttrNode& SetAttr(int id, const std::string& value);
    PartAttrNode& SetAttrByName(const std::string& name, const std::string& value);
};

// The drawn attributes of a part's netlist attributes (a report that lists parts as drawn
// objects).
std::vector<AttrNode> ToAttrNodes(const std::vector<PartAttrNode>& attrs);

// A rotated and mirrored pin offset (quarter turns, then the mirror negates y).
void RotatePinOffset(int rotation, int32_t& dx, int32_t& dy);

enum GridTextFlags : uint8_t { GT_FLAG = 1, GT_NODE_NAME = 2 };

struct GridText {
    LineStyle style;
    uint8_t state = 0;
    int16_t page = 0;
    std::string text;
    int32_t x = 0, y = 0;
    int32_t editorField = -1;
    FontRef font;
    uint8_t textFlags = 0;
    int16_t editorField2 = 1;
    // Not saved: a text beginning with "=" keeps the value of its formula here, and a
    // node-name text the node it touches (numbering fills it; 0 for none).
    std::string value;
    int32_t node = 0;
};

// What a grid text shows: its text, or for an evaluated "=" text the formula after the
// "=", "=" and the value.
std::string ShownGridText(const GridText& text);

struct PrintPreviewSetting {
    int32_t on = 0;
    double place[4] = {};
    bool operator==(const PrintPreviewSetting&) const = default;
};

struct PageRecord {
    int32_t scrollX[4] = {};
    int32_t scrollY[4] = {};
    double zoom[4] = {1.0, 1.0, 1.0, 1.0};
    // The pane's scroll positions and zoom hold a view: read from the file or set by the
    // window. Only these are written; a pane without one fits the page when it shows it.
    bool hasView[4] = {};
    int32_t gridX = 0, gridY = 0;
    std::string name;
    PrintPreviewSetting preview[3];  // transient, AC, DC
};

// Load flag: keep coordinates and rotations as read.
constexpr int kLoadKeepCoordinates = 2;

// Moves a coordinate outside 1..32000 to 10 (unless the load keeps them) and raises
// *illegal. Returns true when the point was changed.
bool ClampGridPoint(int32_t& x, int32_t& y, int loadFlags, bool* illegal);
bool IsBadRotation(int rotation, int loadFlags);
// The zoom step matching a value read from a file, else 1.0.
double SnapZoomFactor(double zoom);

}  // namespace ob7
