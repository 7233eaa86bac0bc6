// An opamp of level 3 models its supply pins: when the attribute dialog closes on one
// whose supply pins reach nothing, batteries of its VCC and VEE are drawn on the page
// "Power Supplies" (or batteries already labelled "VC"/"VE" with those values are used),
// and labels of their nodes are put on the opamp's pins.

#include "schematic/attribute_dialog.h"

#include "circuit/node_numbering.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "schematic/attribute_layout.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

#include <strings.h>
#include <algorithm>
#include <cctype>

namespace ob7 {

namespace {

// Both point at settings kept elsewhere and are read afresh on each use, so a changed preference
// counts at once. Until SetOpampSupplyPreferences is called they are null, and AddOpampSupplies
// does nothing.
const int* AddSupplies = nullptr;
int* PowerWarning = nullptr;

// The pins index pinNodes and the parameters index gridTexts_. Pin 4 and parameter 12 are the
// highest, so a size check against these two covers the others.
constexpr int kPlusSupplyPin = 4, kMinusSupplyPin = 2;
constexpr int kLevelParam = 0, kVeeParam = 11, kVccParam = 12;
const char* const kSupplyPage = "Power Supplies";

// Upper-cases the text but not the word, so callers must pass the word in capitals.
bool ContainsNoCase(const std::string& text, const char* word)
{
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(word) != std::string::npos;
}

// Looks for a component other than the given one with a pin on the node. Labels and other kinds of
// objects do not count as a connection.
bool HasPinOn(const CircuitDocument& doc, const CircuitObject& except, int node)
{
    for (const auto& o : doc.objects)
        if (o.get() != &except && o->kind == OK_COMPONENT &&
            std::find(o->pinNodes.begin(), o->pinNodes.end(), node) != o->pinNodes.end())
            return true;
    return false;
}

}  // namespace

void SetOpampSupplyPreferences(const int* addSupplies, int* powerWarning)
{
    AddSupplies = addSupplies;
    PowerWarning = powerWarning;
}

// Works in three stages: make sure level 3 and two unconnected pins call for supplies, look for
// labelled batteries of the right voltages, then draw what is missing and label the opamp's pins.
// All early returns come before the document gets new parts.
void CAttributeDlg::AddOpampSupplies()
{
    if (type_ != CT_OPAMP || gridType_ != kModelOpamp || gridTexts_.size() <= kVccParam || !AddSupplies ||
        !*AddSupplies || !view_.document)
        return;
    char* end = nullptr;
    const std::string& level = gridTexts_[kLevelParam];
    if (std::strtol(level.c_str(), &end, 10) != 3 || end == level.c_str())
        return;
    CircuitDocument& doc = *view_.document;
    CircuitObject& opamp = *opened_;
    if (!opamp.def || opamp.def->PinCount() <= kPlusSupplyPin)
        return;
    // Pin nodes may be out of date after edits, so a full numbering is forced before they are
    // compared.
    doc.needsNumbering = true;
    NumberSchematicNodes(doc, true);
    if (opamp.pinNodes.size() <= kPlusSupplyPin)
        return;
    const int plusNode = opamp.pinNodes[kPlusSupplyPin], minusNode = opamp.pinNodes[kMinusSupplyPin];
    // One connected supply pin is enough to leave the opamp as it is.
    if (HasPinOn(doc, opamp, plusNode) || HasPinOn(doc, opamp, minusNode))
        return;

    // Batteries of the right values whose nodes are labelled "VC..." and "VE..." already.
    const std::string vccText = gridTexts_[kVccParam], veeText = gridTexts_[kVeeParam];
    // Voltages are compared as numbers, so a battery of "15.0" serves a VCC of "15".
    const double vcc = EvalNumberOrExpressionNoErr(vccText.c_str()), vee = EvalNumberOrExpressionNoErr(veeText.c_str());
    const GridText* plusLabel = nullptr;
    const GridText* minusLabel = nullptr;
    for (const auto& o : doc.objects) {
        if (o->kind != OK_COMPONENT || !o->def || o->def->type != CT_BATTERY || o->pinNodes.empty())
            continue;
        const AttrNode* value = o->FindAttr(ATTR_VALUE);
        const double volts = EvalNumberOrExpressionNoErr(value ? value->value.c_str() : "");
        for (const auto& t : doc.gridTexts) {
            // The label has to be a node name on the battery's pin 0, its plus pin.
            if (t->node != o->pinNodes[0] || !(t->textFlags & GT_NODE_NAME))
                continue;
            if (!plusLabel && ContainsNoCase(t->text, "VC") && volts == vcc)
                plusLabel = t.get();
            else if (!minusLabel && ContainsNoCase(t->text, "VE") && volts == vee)
                minusLabel = t.get();
        }
    }
    // Both supplies must be found. If just one is there, a complete new pair is drawn and the one
    // found is not used.
    const bool makeBatteries = !(plusLabel && minusLabel);
    std::string plusName = "VC", minusName = "VE";
    int page = -1, x0 = 6;
    if (makeBatteries) {
        page = view_.FindPage(kSupplyPage);
        if (page < 0) {
            doc.pages.emplace_back();
            doc.pages.back().name = kSupplyPage;
            page = static_cast<int>(doc.pages.size()) - 1;
        } else if (Rect32 extents{}; PageDrawingExtents(doc, page, extents)) {
            // New parts go to the right of what the page holds: a right edge of 160 gives x0 = 160
            // / 8 + 6 = 26. A new or empty page keeps 6.
            x0 = extents.right / 8 + 6;
        }
        // A pair of names no node label bears yet.
        const auto taken = [&](const std::string& name) {
            return std::any_of(doc.gridTexts.begin(), doc.gridTexts.end(), [&](const auto& t) {
                return (t->textFlags & GT_NODE_NAME) && strcasecmp(t->text.c_str(), name.c_str()) == 0;
            });
        };
        // Both names step together, so a taken "VC" alone also turns "VE" into "VE1" and the
        // numbers of a pair agree.
        for (int n = 1; taken(plusName) || taken(minusName); ++n) {
            plusName = "VC" + std::to_string(n);
            minusName = "VE" + std::to_string(n);
        }
    } else {
        plusName = plusLabel->text;
        minusName = minusLabel->text;
    }
    if (PowerWarning && *PowerWarning && !Shell.demoPlaying)
        ReportMessage("EC", kMsgOpampSuppliesAdded, PowerWarning);

    // Both stay null when existing batteries are used; the loop below then only labels the opamp's
    // pins.
    ComponentDef* battery = makeBatteries ? FindComponentByName("Battery", nullptr, false) : nullptr;
    ComponentDef* ground = makeBatteries ? FindComponentByName("Ground", nullptr, false) : nullptr;
    const struct {
        const std::string& label;
        const std::string& volts;
        int pin;
    } supplies[] = {{plusName, vccText, kPlusSupplyPin}, {minusName, veeText, kMinusSupplyPin}};
    for (const auto& s : supplies) {
        if (battery && ground) {
            // The battery stands upright with its plus pin on top, its minus pin grounded.
            CircuitObject& b = doc.AddPart(battery, x0, 4, page);
            b.SetAttr(ATTR_VALUE, s.volts);
            if (AttrNode* v = b.FindAttr(ATTR_VALUE))
                v->flags |= AF_SHOW_VALUE;
            view_.AssignPartName(b);
            LayoutAttrTexts(b);
            // The battery's pin positions decide where ground and label go: ground sits right on
            // the minus pin and the label on the plus pin. The same label on the opamp's pin ties
            // the two nodes by name across the pages.
            int32_t px = x0, py = 4, mx = x0, my = 4;
            GetPinPosition(b, 0, px, py);
            if (battery->PinCount() > 1)
                GetPinPosition(b, 1, mx, my);
            doc.AddPart(ground, mx, my, page);
            doc.AddGridText(s.label, px, py, page);
        }
        int32_t x = 0, y = 0;
        GetPinPosition(opamp, s.pin, x, y);
        doc.AddGridText(s.label, x, y, opamp.page);
        // The second battery stands 8 units to the right of the first, at 14 when the first is at
        // 6.
        x0 += 8;
    }
    // The new parts and labels make the numbering done above out of date.
    doc.needsNumbering = true;
    ++doc.changeCount;
    wrote_ = true;
    view_.OnDocumentChanged();
    view_.Invalidate();
}

}  // namespace ob7
