// Placing a new part of the current component: its name from the running counters of
// its letter, its default attributes (taken over from the parts of the same kind the
// circuit already holds), and keeping it or taking it away again.

#include "schematic/part_naming.h"

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "schematic/attribute_dialog.h"
#include "schematic/attribute_layout.h"
#include "schematic/object_bounds.h"
#include "schematic/object_transfer.h"
#include "schematic/schematic_view.h"
#include "schematic/wires.h"
#include "ui/framework/shell_state.h"

#include <cctype>
#include <cstdio>
#include <unordered_map>

namespace ob7 {

namespace {

// Slot 26 follows slots 0 to 25 of the letters A to Z and counts the types without a letter of
// their own.
constexpr int kGenericCounter = 26;
constexpr int kMaskModelShown = 0x40, kMaskNameAsModel = 0x80, kMaskFirstShown = 0x800, kMaskPartShown = 0x1000;
constexpr int kMaskPackagePins = 0x2000, kMaskPinText = 0x4000;
constexpr int kMaxStimPins = 512;

// A blank stands for an unknown type as well as for a letter outside A to Z, so NextPartName can
// subtract 'A' without leaving the counter array.
int LetterOf(int type)
{
    if (!IsValidComponentType(type))
        return ' ';
    const int letter = ComponentTypeTable[type].letter;
    return letter >= 'A' && letter <= 'Z' ? letter : ' ';
}

bool IsDisplayPart(int type)
{
    return type == CT_DIGITAL_LED || type == CT_SEVEN_SEGMENT || type == CT_DIGITAL_SWITCH;
}

bool IsSliderType(int type)
{
    return type == CT_BATTERY || type == CT_RESISTOR || type == CT_ISPICE || type == CT_VSPICE;
}

// A missing attribute and an empty one look alike to callers. The reference points into the part's
// attribute node, so it lasts only while that node and its value stay unchanged.
const std::string& AttrText(CircuitObject& o, int id)
{
    static const std::string none;
    const AttrNode* a = o.FindAttr(id);
    return a ? a->value : none;
}

// Zero becomes an empty text; other values keep eight significant digits, so 0.25 gives "0.25" and
// 1234567890 gives "1.2345679e+09".
std::string AttrNumberText(double v)
{
    if (v == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", v);
    return text;
}

}  // namespace

namespace {

// Keyed by the record's address: once a record is freed, another may get the same address and
// would inherit its turn if the table were not emptied.
std::unordered_map<const ComponentDef*, int>& PlacementRotations()
{
    static std::unordered_map<const ComponentDef*, int> rotations;
    return rotations;
}

}  // namespace

// With nothing remembered, a mask of 0x300 gives (0x300 >> 8) & 7 = 3, three quarter turns.
int PlacementRotation(const ComponentDef& def)
{
    const auto it = PlacementRotations().find(&def);
    return it != PlacementRotations().end() ? it->second : (def.mask >> 8) & 7;
}

void RememberPlacementRotation(const ComponentDef& def, int rotation)
{
    PlacementRotations()[&def] = rotation & 7;
}

void ForgetPlacementRotations()
{
    PlacementRotations().clear();
}

AttrNode& SetPartAttr(const CircuitDocument& doc, CircuitObject& part, int id, const std::string& value)
{
    const bool added = part.FindAttr(id) == nullptr;
    AttrNode& node = part.SetAttr(id, value);
    if (added)
        node.font = ToFontRef(doc.appearance.attributeText);
    return node;
}

// With the counter of R at 4 the name is R5 and the counter stays at 5. The number is used up at
// once, so a placement given up afterwards needs RecountPartNames to release it.
std::string CCirDraw::NextPartName(int type)
{
    const int letter = LetterOf(type);
    int32_t& counter = partNameCounters[letter == ' ' ? kGenericCounter : letter - 'A'];
    char name[32];
    if (type == CT_TIE) {
        // Ties placed one after another share one name: they join one node.
        std::snprintf(name, sizeof name, "%c%d", letter, counter ? counter : 1);
        return name;
    }
    ++counter;
    if (letter == ' ')
        std::snprintf(name, sizeof name, "Part%d", counter);
    else
        std::snprintf(name, sizeof name, "%c%d", letter, counter);
    return name;
}

AttrNode* CCirDraw::AssignPartName(CircuitObject& part)
{
    if (!document)
        return nullptr;
    AttrNode& name = SetPartAttr(*document, part, ATTR_PART, part.def ? NextPartName(part.def->type) : std::string());
    name.flags = AF_SHOW_VALUE;
    return &name;
}

// Reads a name's trailing digits back into the counter of its first letter, in either case: "r12"
// counts as 12 for R. Names without trailing digits, such as "U3A", change nothing.
void CCirDraw::NotePartName(const CircuitObject& part)
{
    const std::string& name = AttrText(const_cast<CircuitObject&>(part), ATTR_PART);
    if (name.empty())
        return;
    const int first = std::toupper(static_cast<unsigned char>(name[0]));
    int index;
    if (first == ' ')
        index = kGenericCounter;
    else if (first >= 'A' && first <= 'Z')
        index = first - 'A';
    else
        return;
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    // At most nine digits pass, so the value stays at or below 999999999 and std::stoi can't
    // overflow.
    if (digits == name.size() || name.size() - digits > 9)
        return;
    const int32_t n = std::stoi(name.substr(digits));
    // With the counter at 8, R3 changes nothing, but a tie numbered 3 sets it back to 3, because
    // the next tie repeats the counter instead of advancing it.
    if (n > partNameCounters[index] || (part.def && part.def->type == CT_TIE))
        partNameCounters[index] = n;
}

// Counting again from zero frees the numbers of removed parts: when R1 and R2 are left, the next R
// name is R3, whatever was placed before.
void CCirDraw::RecountPartNames()
{
    std::fill(std::begin(partNameCounters), std::end(partNameCounters), 0);
    if (!document)
        return;
    for (const auto& o : document->objects)
        if (o->kind == OK_COMPONENT)
            NotePartName(*o);
}

// Overwrites what the listed attributes already hold, so anything more specific has to be set
// after this call, as FinishPlacement does with the package.
void CCirDraw::ApplyDefaultAttrs(CircuitObject& part, const PlacementDefaults& d)
{
    const ComponentDef* def = part.def;
    if (!def || def->type == CT_GROUND || def->type == CT_JUMPER || !document)
        return;
    const CircuitDocument& doc = *document;
    const int type = def->type;
    if (type != CT_BLANK && !part.FindAttr(ATTR_PART))
        SetPartAttr(doc, part, ATTR_PART, "");
    const int32_t* ids = ComponentTypeTable[type].defaultAttrs;
    const int modelId = TypeModelAttrId(type);
    for (int k = 0; k < 9; ++k) {
        const int id = ids[k];
        if (!id)
            continue;
        // Only the first slot of the type's list takes over the gathered value; the other slots
        // without a case of their own start empty.
        const std::string fallback = k == 0 ? d.value : std::string();
        std::string text;
        switch (id) {
        case ATTR_MODEL:
        case ATTR_TIMING_MODEL: text = d.model; break;
        case ATTR_FILE: text = type == CT_MACRO ? def->name : fallback; break;
        case ATTR_NAME: text = def->name; break;
        case ATTR_IO_MODEL: text = d.ioModel.empty() ? "IO_STD" : d.ioModel; break;
        case ATTR_MNTYMXDLY:
        case ATTR_IO_LEVEL:
        case ATTR_TIMESTEP: text = "0"; break;
        case ATTR_POWER_NODE: text = d.powerNode.empty() ? "$G_DPWR" : d.powerNode; break;
        case ATTR_GROUND_NODE: text = d.groundNode.empty() ? "$G_DGND" : d.groundNode; break;
        case ATTR_FORMAT:
            // One '1' for each pin up to kMaxStimPins: 8 pins give "11111111".
            text = type == CT_STIM ? std::string(std::min(def->PinCount(), kMaxStimPins), '1') : fallback;
            break;
        default: text = fallback; break;
        }
        AttrNode& node = SetPartAttr(doc, part, id, text);
        if (((def->mask & kMaskModelShown) && id == modelId) || ((def->mask & kMaskFirstShown) && k == 0) ||
            type == CT_BLANK)
            node.flags |= AF_SHOW_VALUE;
    }
    if (!IsCreated())
        return;
    if (IsSliderType(type)) {
        SetPartAttr(doc, part, ATTR_SLIDER_MIN, "0");
        SetPartAttr(doc, part, ATTR_SLIDER_MAX, "1");
    }
    if (type == CT_TIE || type == CT_BLANK)
        return;
    if (!part.FindAttr(ATTR_PACKAGE))
        SetPartAttr(doc, part, ATTR_PACKAGE, "");
    SetPartAttr(doc, part, ATTR_COST, AttrNumberText(def->cost));
    SetPartAttr(doc, part, ATTR_POWER, AttrNumberText(def->power));
}

// On success the "Add" undo step stays open for FinishPlacement, and the part is already in the
// document but still without name and attributes. A failure after the step was begun drops it
// again and returns null.
CircuitObject* CCirDraw::NewComponentAt(int32_t x, int32_t y)
{
    ComponentDef* def = CurrentComponent;
    if (!def || !document)
        return nullptr;
    BeginEditUndo("Add");
    int code = 0;
    if (!def->shape || x < 1 || x > 31999 || y < 1 || y > 31999)
        code = kMsgReported;
    CircuitObject* part = nullptr;
    if (!code) {
        part = &document->AddPart(def, x, y, ActivePage());
        part->state = 1;
        part->style.colour = static_cast<uint8_t>(document->appearance.objectDefault.color);
        part->rotation = static_cast<int16_t>(PlacementRotation(*def));
        if (!AllocPartPinNodes(*part) && def->PinCount() > 0)
            code = kMsgInsufficientMemory;
    }
    if (code) {
        if (part)
            document->RemoveObject(document->objects.size() - 1);
        ReportMessage("dE", this, code);
        DropCurrentUndo(false);
        return nullptr;
    }
    return part;
}

// Names and fills the part made by NewComponentAt, then keeps or removes it. A refused part is
// taken out of the document, so the caller's reference to it must not be used again. Grounds and
// jumpers pass only the bounds test.
bool CCirDraw::FinishPlacement(CircuitObject& part)
{
    if (!document)
        return false;
    CircuitDocument& doc = *document;
    const ComponentDef* def = part.def;
    const int type = def ? def->type : 0;
    const Rect32 bounds = ObjectBounds(part);
    bool keep = bounds.left >= 0 && bounds.top >= 0;
    if (keep && type != CT_GROUND && type != CT_JUMPER) {
        const std::string name = NextPartName(type);
        if (type != CT_BLANK) {
            AttrNode& node = SetPartAttr(doc, part, ATTR_PART, name);
            if (def->mask & kMaskPartShown)
                node.flags |= AF_SHOW_VALUE;
        }
        PlacementDefaults d = GatherPlacementDefaults(part);
        ApplyDefaultAttrs(part, d);
        // Has to follow ApplyDefaultAttrs, which gives a part without a package an empty one. Gate
        // and component name are copied only if the source has them.
        if (d.packageSource) {
            SetPartAttr(doc, part, ATTR_PACKAGE, AttrText(*d.packageSource, ATTR_PACKAGE));
            for (int id : {ATTR_GATE, ATTR_COMPNAME})
                if (d.packageSource->FindAttr(id))
                    SetPartAttr(doc, part, id, AttrText(*d.packageSource, id));
        }
        part.showPackagePins = d.showPackagePins;
        part.showPinMarkers = d.showPinMarkers;
        if (def->mask & kMaskPinText)
            part.styleWord |= SW_SHOW_PIN_TEXT;
        if (def->mask & kMaskPackagePins)
            part.showPackagePins = 1;
        // A component whose name serves as its model needs no dialog, since the name is filled in
        // below, unless its type has PSF_VALUE_PRINCIPAL set.
        const bool ask = !(def->mask & kMaskNameAsModel) || (ComponentTypeTable[type].pinSchemeFlags & PSF_VALUE_PRINCIPAL);
        if (def->mask & kMaskNameAsModel && !IsDisplayPart(type)) {
            const int id = TypeHasModel(type) ? TypeModelAttrId(type) : TypeFirstAttrId(type);
            if (id)
                SetPartAttr(doc, part, id, def->name);
            if (((def->mask & kMaskModelShown) && TypeHasModel(type)) || ((def->mask & kMaskFirstShown) && !TypeHasModel(type)))
                if (AttrNode* a = part.FindAttr(ATTR_PART))
                    a->flags |= AF_SHOW_VALUE;
        }
        if (ask && !IsDisplayPart(type))
            keep = AskPlacedPartAttributes(part);
        if (keep) {
            // Both come after the dialog, which can change texts and name: with the counter at 6,
            // renaming the part to R20 there makes the next one R21.
            LayoutAttrTexts(part);
            NotePartName(part);
        }
    }
    if (!keep) {
        for (size_t i = doc.objects.size(); i-- > 0;)
            if (doc.objects[i].get() == &part) {
                doc.RemoveObject(i);
                break;
            }
        DropCurrentUndo(true);
        // Gives back the number NextPartName used up; run before the removal, it would count the
        // refused part again.
        RecountPartNames();
        Invalidate();
        return false;
    }
    if (def)
        AddRecentComponent(def->name);
    OnDocumentChanged();
    Rewire(&part, false);
    doc.needsNumbering = true;
    Invalidate();
    return true;
}

// Runs through the parts without stopping early. Empty texts never replace a found one: values 1k,
// 2k and empty, in that order, give 2k. packageSource points at an object of the document and must
// be used before that object is removed.
PlacementDefaults CCirDraw::GatherPlacementDefaults(const CircuitObject& part)
{
    PlacementDefaults d;
    const ComponentDef* def = part.def;
    if (!def || !document)
        return d;
    const int type = def->type;
    const int modelType = IsValidComponentType(type) ? ComponentTypeTable[type].modelType : MT_NONE;
    const bool hasModel = TypeHasModel(type);
    const bool byValue = !hasModel || (ComponentTypeTable[type].pinSchemeFlags & PSF_VALUE_PRINCIPAL);
    for (const auto& other : document->objects) {
        CircuitObject& o = *other;
        if (&o == &part || o.kind != OK_COMPONENT || !o.def)
            continue;
        const int otherType = o.def->type;
        if ((type == CT_PULLUP || type == CT_PULLDN) && !AttrText(o, ATTR_IO_MODEL).empty())
            d.ioModel = AttrText(o, ATTR_IO_MODEL);
        if (hasModel && IsValidComponentType(otherType) && ComponentTypeTable[otherType].modelType == modelType) {
            if (!AttrText(o, ATTR_IO_MODEL).empty())
                d.ioModel = AttrText(o, ATTR_IO_MODEL);
            // The id is looked up by the other part's type, which may keep its model under another
            // attribute than the new part's type.
            if (const int id = TypeModelAttrId(otherType); id && !AttrText(o, id).empty())
                d.model = AttrText(o, id);
        }
        if (o.def == def) {
            if (byValue)
                if (const int id = TypeFirstAttrId(type); id && !AttrText(o, id).empty())
                    d.value = AttrText(o, id);
            // Taken even when zero, unlike the texts, so the last part of the same component
            // decides.
            d.showPackagePins = o.showPackagePins;
            d.showPinMarkers = o.showPinMarkers;
            if (!AttrText(o, ATTR_PACKAGE).empty())
                d.packageSource = &o;
        }
        if (!AttrText(o, ATTR_POWER_NODE).empty())
            d.powerNode = AttrText(o, ATTR_POWER_NODE);
        if (!AttrText(o, ATTR_GROUND_NODE).empty())
            d.groundNode = AttrText(o, ATTR_GROUND_NODE);
    }
    return d;
}

// Any dialog result other than 1 makes FinishPlacement remove the part.
bool CCirDraw::AskPlacedPartAttributes(CircuitObject& part)
{
    // The part's own "Add" step covers the dialog: it opens single.
    return RunAttributeDialog(*this, part, 2, true) == 1;
}

}  // namespace ob7
