/*
 * Looks up and edits the attributes of circuit objects, and holds small conversions for graphic
 * kinds, pin rotation, grid points, zoom and fonts. An attribute is identified by a nonzero table
 * id or, with id 0, by a user name. CircuitObject and PartObject share one set of templates for
 * finding and setting attributes in their vectors, so both follow the same matching rules. User
 * names sit in OptionalName, which keeps short text in its own bytes and longer text in a heap
 * string it owns. Setting an attribute may grow the vector, so pointers and references obtained
 * earlier must not be kept across it.
 */
#include "circuit/circuit_objects.h"

#include "foundation/char_classes.h"
#include "libraries/library_text.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ob7 {

// The name, code and closed lookups all scan this table from the top, so a new kind needs just a
// row here. Codes without a row, such as 0x700, give an empty name and count as not closed.
const GraphicKindRow GraphicKindTable[12] = {
    {0x100, "Line", false},     {0x200, "Ellipse", true},  {0x300, "Rectangle", true},
    {0x400, "Diamond", true},   {0x500, "Arc", false},     {0x600, "Pie", true},
    {0x800, "MeasureV", false}, {0x900, "Tag", false},     {0xa00, "MeasureH", false},
    {0xb00, "Picture", true},   {0xc00, "Poly", true},     {0xf00, "Text", false},
};

const char* GraphicKindName(int code)
{
    for (const auto& row : GraphicKindTable)
        if (row.code == code)
            return row.name;
    return "";
}

// Ignores case. 0 means no match, which works because no row uses code 0; a null name gives 0 too.
int GraphicKindFromName(const char* name)
{
    if (!name)
        return 0;
    for (const auto& row : GraphicKindTable)
        if (EqualNoCase(row.name, name))
            return row.code;
    return 0;
}

bool GraphicKindIsClosed(int code)
{
    for (const auto& row : GraphicKindTable)
        if (row.code == code)
            return row.closed;
    return false;
}

std::string GetAttrTextUpper(const CircuitObject& object, int id)
{
    const AttrNode* a = object.FindAttr(id);
    std::string text = a ? a->value : std::string();
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // which plain char can hold for non-ASCII text.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The identity both attribute records share: a table id, or 0 and a user name.
static std::string AttributeName(int16_t id, const OptionalName& userName)
{
    const char* name = AttributeIdName(id);
    return name ? std::string(name) : userName.str();
}

// The length is tested before strncasecmp because a string_view need not end in a null byte.
// "param:R" passes, "Param" does not, and an attribute with a table id is refused whatever its
// user name.
static bool IsParamAttribute(int16_t id, const OptionalName& userName)
{
    const std::string_view name = userName.view();
    return id == 0 && name.size() >= 6 && strncasecmp(name.data(), "Param:", 6) == 0;
}

// Keeps id and user name exclusive: a name the table knows stores its id and empties the user
// name, another stores id 0 and the text itself.
static void SetAttributeName(const std::string& name, int16_t& id, OptionalName& userName)
{
    id = static_cast<int16_t>(AttributeIdFromName(name.c_str()));
    userName = id ? std::string() : name;
}

std::string AttrNode::Name() const
{
    return AttributeName(id, userName);
}

bool AttrNode::IsParam() const
{
    return IsParamAttribute(id, userName);
}

void AttrNode::SetName(const std::string& name)
{
    SetAttributeName(name, id, userName);
}

// Clamps before narrowing to 16 bits. 40000 becomes 1000, where a bare cast would wrap it to
// -25536.
void AttrNode::SetOffset(int32_t x, int32_t y)
{
    dx = static_cast<int16_t>(std::clamp(x, -1000, 1000));
    dy = static_cast<int16_t>(std::clamp(y, -1000, 1000));
}

// Expects this object to hold no heap string, since the memcpy would overwrite its pointer and
// leak it; the copy assignment therefore clears first. Heap text is duplicated through the string
// assignment, so two objects don't own the same allocation.
void OptionalName::CopyFrom(const OptionalName& o)
{
    if (o.empty() || o.IsInline()) {
        std::memcpy(bytes_, o.bytes_, sizeof bytes_);
        return;
    }
    *this = *o.Heap();
}

OptionalName& OptionalName::operator=(const OptionalName& o)
{
    if (this != &o) {
        clear();
        CopyFrom(o);
    }
    return *this;
}

OptionalName& OptionalName::operator=(OptionalName&& o) noexcept
{
    if (this != &o) {
        clear();
        Take(o);
    }
    return *this;
}

OptionalName& OptionalName::operator=(const std::string& text)
{
    clear();
    if (text.empty()) return *this;
    if (text.size() <= kInlineMax) {
        // The tag holds the length shifted left by one with the low bit set: 5 characters give 11,
        // and view() shifts 11 right to get 5 back.
        bytes_[kTagByte] = static_cast<char>((text.size() << 1) | 1);
        std::memcpy(bytes_ + kFirstChar, text.data(), text.size());
        return *this;
    }
    // The heap string's address is stored as raw bytes, and this object owns the string until
    // clear() deletes it.
    const auto address = reinterpret_cast<std::uintptr_t>(new std::string(text));
    std::memcpy(bytes_, &address, sizeof address);
    return *this;
}

// The view points into this object's own bytes or its heap string, so it must not outlive a change
// to the name or, for inline text, the object itself.
std::string_view OptionalName::view() const
{
    if (empty()) return {};
    if (IsInline()) return {bytes_ + kFirstChar, static_cast<size_t>(static_cast<unsigned char>(bytes_[kTagByte]) >> 1)};
    return *Heap();
}

void OptionalName::clear()
{
    if (!empty() && !IsInline()) delete Heap();
    // Zeroing after the delete drops the old address, so clearing again cannot free the string
    // twice.
    std::memset(bytes_, 0, sizeof bytes_);
}

namespace {

// Attributes with id 0 are skipped, so asking for 0 finds nothing rather than the first user-named
// attribute. With duplicates the first one wins.
template <typename Attr>
const Attr* FindAttrOf(const std::vector<Attr>& attrs, int wanted)
{
    for (const auto& a : attrs)
        if (a.id != 0 && a.id == wanted)
            return &a;
    return nullptr;
}

// The case-blind equality of EqualNoCase, without making a name string per attribute.
bool SameNameNoCase(std::string_view a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperMap(a[i]) != ToUpperMap(b[i]))
            return false;
    return true;
}

template <typename Attr>
Attr* FindAttrByNameOf(std::vector<Attr>& attrs, const std::string& name)
{
    for (auto& a : attrs) {
        // The table name takes precedence; the user name is compared when the id has none.
        const char* tableName = AttributeIdName(a.id);
        if (SameNameNoCase(tableName ? std::string_view(tableName) : a.userName.view(), name))
            return &a;
    }
    return nullptr;
}

// Overwrites the first match or appends. The added flag is raised on an append and left alone
// otherwise, so a caller can gather it over several calls.
template <typename Attr>
Attr& SetAttrOf(std::vector<Attr>& attrs, int wanted, const std::string& value, uint8_t& added)
{
    Attr* a = const_cast<Attr*>(FindAttrOf(static_cast<const std::vector<Attr>&>(attrs), wanted));
    if (!a) {
        // The value may be the text of another attribute of this list, which growing it moves.
        std::string kept = value;
        attrs.emplace_back();
        a = &attrs.back();
        a->id = static_cast<int16_t>(wanted);
        a->value = std::move(kept);
        added = 1;
        return *a;
    }
    a->value = value;
    return *a;
}

template <typename Attr>
Attr& SetAttrByNameOf(std::vector<Attr>& attrs, const std::string& name, const std::string& value, uint8_t& added)
{
    // A name known to the table is stored under its id, so later searches by id find it too.
    int wanted = AttributeIdFromName(name.c_str());
    if (wanted)
        return SetAttrOf(attrs, wanted, value, added);
    Attr* a = FindAttrByNameOf(attrs, name);
    if (!a) {
        // Name and value may be texts of this list's attributes, which growing it moves.
        std::string keptName = name, keptValue = value;
        attrs.emplace_back();
        a = &attrs.back();
        a->userName = std::move(keptName);
        a->value = std::move(keptValue);
        added = 1;
        return *a;
    }
    a->value = value;
    return *a;
}

}  // namespace

const AttrNode* FindAttrIn(const std::vector<AttrNode>& attrs, int wanted) { return FindAttrOf(attrs, wanted); }
const PartAttrNode* FindAttrIn(const std::vector<PartAttrNode>& attrs, int wanted) { return FindAttrOf(attrs, wanted); }
AttrNode* FindAttrByNameIn(std::vector<AttrNode>& attrs, const std::string& name)
{
    return FindAttrByNameOf(attrs, name);
}
PartAttrNode* FindAttrByNameIn(std::vector<PartAttrNode>& attrs, const std::string& name)
{
    return FindAttrByNameOf(attrs, name);
}
AttrNode& SetAttrIn(std::vector<AttrNode>& attrs, int wanted, const std::string& value, uint8_t& added)
{
    return SetAttrOf(attrs, wanted, value, added);
}
AttrNode& SetAttrByNameIn(std::vector<AttrNode>& attrs, const std::string& name, const std::string& value,
                          uint8_t& added)
{
    return SetAttrByNameOf(attrs, name, value, added);
}

AttrNode* CircuitObject::FindAttr(int wanted) { return FindAttrIn(attrs, wanted); }
const AttrNode* CircuitObject::FindAttr(int wanted) const { return FindAttrIn(attrs, wanted); }
AttrNode* CircuitObject::FindAttrByName(const std::string& name) { return FindAttrByNameIn(attrs, name); }
AttrNode& CircuitObject::SetAttr(int wanted, const std::string& value)
{
    // attrsChanged is raised when an attribute is added, not when an existing value is replaced.
    return SetAttrIn(attrs, wanted, value, attrsChanged);
}
AttrNode& CircuitObject::SetAttrByName(const std::string& name, const std::string& value)
{
    return SetAttrByNameIn(attrs, name, value, attrsChanged);
}

PartObject::PartObject(const CircuitObject& o)
    : kind(o.kind), page(o.page), switchState(o.switchState), def(o.def)
{
    attrs.reserve(o.attrs.size());
    for (const AttrNode& a : o.attrs)
        attrs.emplace_back(a);
}

PartAttrNode* PartObject::FindAttr(int wanted) { return FindAttrIn(attrs, wanted); }
const PartAttrNode* PartObject::FindAttr(int wanted) const { return FindAttrIn(attrs, wanted); }
PartAttrNode* PartObject::FindAttrByName(const std::string& name) { return FindAttrByNameIn(attrs, name); }
PartAttrNode& PartObject::SetAttr(int wanted, const std::string& value)
{
    // The templates need a flag to write to; here it is dropped, so the caller isn't told about an
    // addition.
    uint8_t added = 0;
    return SetAttrOf(attrs, wanted, value, added);
}
PartAttrNode& PartObject::SetAttrByName(const std::string& name, const std::string& value)
{
    uint8_t added = 0;
    return SetAttrByNameOf(attrs, name, value, added);
}

// Carries over flags, id, user name and value; the other AttrNode fields keep their defaults.
AttrNode PartAttrNode::ToAttrNode() const
{
    AttrNode a;
    a.flags = flags;
    a.id = id;
    a.userName = userName;
    a.value = value;
    return a;
}

std::string PartAttrNode::Name() const
{
    return AttributeName(id, userName);
}

bool PartAttrNode::IsParam() const
{
    return IsParamAttribute(id, userName);
}

void PartAttrNode::SetName(const std::string& name)
{
    SetAttributeName(name, id, userName);
}

std::vector<AttrNode> ToAttrNodes(const std::vector<PartAttrNode>& attrs)
{
    std::vector<AttrNode> nodes;
    nodes.reserve(attrs.size());
    for (const PartAttrNode& a : attrs)
        nodes.push_back(a.ToAttrNode());
    return nodes;
}

// With a value, the text's first character is dropped: ".X" and "5" give "X=5". The text must then
// not be empty, since substr(1) would throw.
std::string ShownGridText(const GridText& text)
{
    return text.value.empty() ? text.text : text.text.substr(1) + "=" + text.value;
}

// The low two bits choose the quarter turn, and bit 2 negates dy afterwards. Offset (3, 1) becomes
// (-1, 3) at rotation 1 and (-1, -3) at rotation 5.
void RotatePinOffset(int rotation, int32_t& dx, int32_t& dy)
{
    int32_t x = dx, y = dy;
    switch (rotation & 3) {
    case 0: dx = x; dy = y; break;
    case 1: dx = -y; dy = x; break;
    case 2: dx = -x; dy = -y; break;
    default: dx = y; dy = -x; break;
    }
    if (rotation & 4)
        dy = -dy;
}

// Each coordinate is tested alone: (0, 500) becomes (10, 500). The illegal flag is raised but not
// reset, so one flag can serve many points.
bool ClampGridPoint(int32_t& x, int32_t& y, int loadFlags, bool* illegal)
{
    if (loadFlags & kLoadKeepCoordinates)
        return false;
    bool changed = false;
    for (int32_t* c : {&x, &y}) {
        if (*c < 1 || *c > 32000) {
            *c = 10;
            changed = true;
        }
    }
    if (changed && illegal)
        *illegal = true;
    return changed;
}

bool IsBadRotation(int rotation, int loadFlags)
{
    return !(loadFlags & kLoadKeepCoordinates) && (rotation < 0 || rotation > 7);
}

double SnapZoomFactor(double zoom)
{
    static const double steps[] = {8.0, 4.0, 8.0 / 3.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 0.25};
    // Values far from every step (huge, NaN) read as 1 without being cast.
    if (!(zoom > 0.0 && zoom < 10.0))
        return 1.0;
    // Compares whole hundredths, so a rounded zoom regains its exact step: 2.666 and 8/3 both
    // truncate to 266, giving 8/3. 1.5 matches no step and gives 1.
    long wanted = static_cast<long>(zoom * 100.0);
    for (double s : steps)
        if (static_cast<long>(s * 100.0) == wanted)
            return s;
    return 1.0;
}

FontRecord ToFontRecord(const FontRef& f)
{
    FontRecord r;
    r.height = f.height;
    r.face = f.face;
    r.style = f.style;
    r.color = f.colour;
    return r;
}

FontRef ToFontRef(const FontRecord& f)
{
    FontRef r;
    r.height = f.height;
    r.face = f.face;
    r.style = f.style;
    r.colour = f.color;
    return r;
}

}  // namespace ob7
