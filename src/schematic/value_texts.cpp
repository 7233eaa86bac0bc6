#include "schematic/value_texts.h"

#include "circuit/node_numbering.h"
#include "foundation/numbers.h"
#include "libraries/component_def.h"
#include "libraries/shape_edit.h"
#include "platform/input.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace ob7 {

namespace {

constexpr int kGroundType = 18;
// The growth step of the value table.
constexpr size_t kTableStep = 100;
// A text line of the value texts, world units.
constexpr int32_t kLineHeight = 14;
// The search for a free place of a value box: in half grid steps, up to 24 grid steps
// from its origin.
constexpr int32_t kHalfGrid = 4;
constexpr int32_t kPlaceReach = 192;

// Where an attribute's text stands: the part's origin plus the attribute's offsets.
bool AttributeAnchor(const CircuitObject& part, int id, Point32& at) {
    for (const AttrNode& a : part.attrs)
        if (a.id == id) {
            at = {part.coords[0] * 8 + a.dx, part.coords[1] * 8 + a.dy};
            return true;
        }
    return false;
}

// Carries out the collection of one run into a new table.
class Collector {
public:
    Collector(const CircuitDocument& doc, const std::vector<OperatingPointEntry>& previous)
        : previous_(previous) {
        // Pins per analog node: the first of two series parts takes the node's current.
        counts_.assign(static_cast<size_t>(std::max(doc.highestNode, 0)) + 1, 0);
        for (const auto& o : doc.objects) {
            if (o->kind != OK_COMPONENT || !o->def) continue;
            for (size_t pin = 0; pin < o->pinNodes.size(); ++pin)
                if (IsDigitalPin(*o, static_cast<int>(pin)) != 1) Count(o->pinNodes[pin])++;
        }
    }

    // The part at index `object` of the document's objects.
    void Part(const CircuitObject& part, int32_t object, const PartOperatingValues& v) {
        const int pins = part.def ? part.def->PinCount() : 0;
        if (v.twoTerminalCurrent) {
            Point32 at{};
            for (int id : {ATTR_VALUE, ATTR_MODEL, ATTR_PART, ATTR_ZEXP, ATTR_INPUT_EXPR})
                if (AttributeAnchor(part, id, at)) {
                    const bool duplicate = pins == 2 && TakeNodes(part, AllPins(part));
                    Add(VE_CURRENT | (duplicate ? VE_DUPLICATE : 0), v.current, 0, at, part, object);
                    break;
                }
        }
        for (const auto& [pin, current] : v.pinCurrents) {
            if (pin >= pins) continue;
            int32_t x = 0, y = 0;
            GetPinPosition(part, pin, x, y);
            const bool duplicate = pins == 2 && TakeNodes(part, {pin});
            Add(VE_CURRENT | (duplicate ? VE_DUPLICATE : 0), current, 0, {x * 8, y * 8}, part, object);
        }
        for (const WindingValues& w : v.windings) {
            if (w.pin1 >= pins || w.pin2 >= pins) continue;
            const Point32 at = BesideWinding(part, w);
            Add(VE_STORED, 0, w.stored, at, part, object);
            // The current one text line below the power.
            const bool duplicate = TakeNodes(part, {w.pin1, w.pin2});
            Add(VE_CURRENT | (duplicate ? VE_DUPLICATE : 0), w.current, 0, {at.x, at.y + kLineHeight}, part,
                object);
        }
        const int powers = v.flags & (PV_STORED | PV_GENERATED | PV_DISSIPATED | PV_REGION);
        Point32 at{};
        if (powers && AttributeAnchor(part, ATTR_PART, at)) {
            Add(powers, v.power, v.stored, at, part, object);
            entries_.back().region = v.region;
        }
    }

    std::vector<OperatingPointEntry> Take() { return std::move(entries_); }

private:
    int16_t& Count(int32_t node) {
        static int16_t none = 0;
        none = 0;
        return node >= 0 && node < static_cast<int32_t>(counts_.size()) ? counts_[static_cast<size_t>(node)] : none;
    }

    static std::vector<int> AllPins(const CircuitObject& part) {
        std::vector<int> pins(part.pinNodes.size());
        for (size_t pin = 0; pin < pins.size(); ++pin) pins[pin] = static_cast<int>(pin);
        return pins;
    }

    // The duplicate rule for some of the part's pins: true when one lies on a node another
    // part already took; then those of their nodes with exactly two pins are taken.
    bool TakeNodes(const CircuitObject& part, const std::vector<int>& pins) {
        bool duplicate = false;
        for (int pin : pins) {
            const int32_t node = NodeOf(part, pin);
            if (node > 0 && Count(node) == 0) duplicate = true;
        }
        for (int pin : pins)
            if (Count(NodeOf(part, pin)) == 2) Count(NodeOf(part, pin)) = 0;
        return duplicate;
    }

    static int32_t NodeOf(const CircuitObject& part, int pin) {
        return pin >= 0 && pin < static_cast<int>(part.pinNodes.size()) ? part.pinNodes[static_cast<size_t>(pin)] : -1;
    }

    // Beside the middle of a winding's pin pair, a grid step out from the part's pins.
    static Point32 BesideWinding(const CircuitObject& part, const WindingValues& w) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        GetPinPosition(part, w.pin1, x1, y1);
        GetPinPosition(part, w.pin2, x2, y2);
        int64_t cx = 0, cy = 0;
        const int pins = part.def->PinCount();
        for (int pin = 0; pin < pins; ++pin) {
            int32_t x = 0, y = 0;
            GetPinPosition(part, pin, x, y);
            cx += x, cy += y;
        }
        // In world units: the pair's middle and the centre of all pins.
        const int32_t mx = (x1 + x2) * 4, my = (y1 + y2) * 4;
        const int32_t ox = static_cast<int32_t>(cx * 8 / pins), oy = static_cast<int32_t>(cy * 8 / pins);
        auto step = [](int32_t d) { return d > 0 ? 8 : d < 0 ? -8 : 0; };
        return {mx + step(mx - ox), my + step(my - oy)};
    }

    void Add(int flags, double a, double b, Point32 at, const CircuitObject& part, int32_t object) {
        if ((flags & (VE_STORED | VE_GENERATED | VE_DISSIPATED)) && !part.showPower) flags |= VE_POWER_OFF;
        if ((flags & VE_CURRENT) && !part.showCurrent) flags |= VE_CURRENT_OFF;
        if ((flags & VE_REGION) && !part.showCondition) flags |= VE_REGION_OFF;
        if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kTableStep);
        OperatingPointEntry e;
        e.flags = flags;
        e.a = a;
        e.b = b;
        e.x = at.x;
        e.y = at.y;
        e.object = object;
        // The user's offset of the same text in the last run: at the same index, else
        // the first entry of the part with the same kind.
        const size_t index = entries_.size();
        const OperatingPointEntry* same = nullptr;
        if (index < previous_.size() && previous_[index].object == object && previous_[index].flags == flags) {
            same = &previous_[index];
            e.rect = same->rect;
        } else {
            for (const OperatingPointEntry& p : previous_)
                if (p.object == object && p.flags == flags) {
                    same = &p;
                    break;
                }
        }
        if (same) {
            e.dx = same->dx;
            e.dy = same->dy;
            e.sign = same->sign;
            e.placement = same->placement;
        }
        entries_.push_back(e);
    }

    const std::vector<OperatingPointEntry>& previous_;
    std::vector<int16_t> counts_;
    std::vector<OperatingPointEntry> entries_;
};

// The document keeps the offsets the user gave, for the file.
void KeepOffsets(CircuitDocument& doc, const std::vector<OperatingPointEntry>& entries) {
    doc.conditionOffsets.clear();
    for (const OperatingPointEntry& e : entries)
        if ((e.dx || e.dy) && e.object >= 0 && e.object < static_cast<int32_t>(doc.objects.size()))
            doc.conditionOffsets.push_back({doc.objects[static_cast<size_t>(e.object)].get(), e.flags, e.x, e.y, e.dx, e.dy});
}

// The offsets around an origin in half grid steps, nearest first; of two as near, the one
// below and then the one to the right comes first, where a reader looks next.
const std::vector<Point32>& PlaceSteps() {
    static const std::vector<Point32> steps = [] {
        std::vector<Point32> s;
        const int32_t n = kPlaceReach / kHalfGrid;
        for (int32_t j = -n; j <= n; ++j)
            for (int32_t i = -n; i <= n; ++i) s.push_back({i * kHalfGrid, j * kHalfGrid});
        std::stable_sort(s.begin(), s.end(), [](Point32 a, Point32 b) {
            const int64_t da = int64_t{a.x} * a.x + int64_t{a.y} * a.y, db = int64_t{b.x} * b.x + int64_t{b.y} * b.y;
            if (da != db) return da < db;
            if (a.y != b.y) return a.y > b.y;
            return a.x > b.x;
        });
        return s;
    }();
    return steps;
}

bool Meets(const Rect32& a, const Rect32& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// An obstacle's rectangle with its corners in order; a wire, no wider than its line, one
// unit thick.
Rect32 Ordered(const Rect32& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) + 1,
            std::max(r.top, r.bottom) + 1};
}

// The offset from a box's origin to the nearest place where it, with a unit of room
// around it, covers no obstacle (but its own node's wires) and no standing box, and
// stays on the page.
std::optional<Point32> FreePlace(const ValueBox& box, const std::vector<ValueObstacle>& obstacles,
                                 const std::vector<Rect32>& standing) {
    const Point32 o = box.origin;
    // Only what the search can meet.
    const Rect32 window{o.x - kPlaceReach - 1, o.y - kPlaceReach - 1, o.x + kPlaceReach + box.w + 1,
                        o.y + kPlaceReach + box.h + 1};
    std::vector<Rect32> near;
    for (const ValueObstacle& t : obstacles)
        if ((t.node < 0 || t.node != box.node) && Meets(Ordered(t.r), window)) near.push_back(Ordered(t.r));
    for (const Rect32& r : standing)
        if (Meets(r, window)) near.push_back(r);
    for (const Point32& s : PlaceSteps()) {
        const Rect32 r{o.x + s.x - 1, o.y + s.y - 1, o.x + s.x + box.w + 1, o.y + s.y + box.h + 1};
        if (r.left + 1 < 0 || r.top + 1 < 0) continue;
        if (std::none_of(near.begin(), near.end(), [&](const Rect32& t) { return Meets(t, r); })) return s;
    }
    return std::nullopt;
}

}  // namespace

void PlaceValueBoxes(std::vector<ValueBox>& boxes, const std::vector<ValueObstacle>& obstacles) {
    auto stand = [](ValueBox& b, Point32 offset) {
        b.at = {b.origin.x + offset.x, b.origin.y + offset.y, b.origin.x + offset.x + b.w, b.origin.y + offset.y + b.h};
    };
    auto keeps = [](const ValueBox& b) {
        return !b.place || (b.place->placed && b.w <= b.place->width && b.h <= b.place->height);
    };
    std::vector<Rect32> standing;
    for (ValueBox& b : boxes)
        if (keeps(b)) {
            stand(b, b.place ? b.place->offset : Point32{});
            standing.push_back(b.at);
        }
    for (ValueBox& b : boxes) {
        if (keeps(b)) continue;
        b.place->offset = FreePlace(b, obstacles, standing).value_or(Point32{});
        b.place->placed = true;
        b.place->width = b.w;
        b.place->height = b.h;
        stand(b, b.place->offset);
        standing.push_back(b.at);
    }
}

std::string ValueEntryText(const OperatingPointEntry& e, bool currents, bool power, bool conditions, int digits,
                           int style) {
    if (e.flags & VE_DUPLICATE) return {};
    auto number = [&](double v) { return FormatNumberText(v, digits, style, kNumLowerCase); };
    if (e.flags & VE_CURRENT) {
        if ((e.flags & VE_CURRENT_OFF) || !currents) return {};
        return number(std::fabs(e.a));
    }
    std::string text;
    if (power && !(e.flags & VE_POWER_OFF)) {
        if ((e.flags & VE_GENERATED) && e.a != 0) text = "pg=" + number(e.a);
        if ((e.flags & VE_DISSIPATED) && e.a != 0) text = "pd=" + number(e.a);
        if ((e.flags & VE_STORED) && e.b != 0) text += (text.empty() ? "" : "\r\n") + ("ps=" + number(e.b));
    }
    if (conditions && (e.flags & VE_REGION) && !(e.flags & VE_REGION_OFF) && *GetRegionName(e.region))
        text += (text.empty() ? "" : "\r\n") + std::string(GetRegionName(e.region));
    return text;
}

void CCirDraw::CollectOperatingPointValues(const SchematicOperatingPoint& op) {
    if (!document) return;
    CircuitDocument& doc = *document;
    // The first collection after opening, or after the drawing changed, takes the offsets
    // the document kept.
    std::vector<OperatingPointEntry> previous = std::move(Values());
    if (previous.empty()) {
        std::unordered_map<const CircuitObject*, int32_t> index;
        for (size_t i = 0; i < doc.objects.size(); ++i)
            index[doc.objects[i].get()] = static_cast<int32_t>(i);
        for (const ConditionOffset& c : doc.conditionOffsets) {
            const auto found = index.find(c.part);
            if (found == index.end()) continue;
            OperatingPointEntry e;
            e.object = found->second;
            e.flags = c.flags;
            e.dx = c.dx;
            e.dy = c.dy;
            previous.push_back(e);
        }
    }
    Collector collect(doc, previous);
    // In drawing order: of two parts in series the first one shows the current.
    std::vector<const PartOperatingValues*> parts;
    for (const PartOperatingValues& v : op.parts)
        parts.push_back(&v);
    std::stable_sort(parts.begin(), parts.end(), [](auto* a, auto* b) { return a->object < b->object; });
    for (const PartOperatingValues* p : parts) {
        const PartOperatingValues& v = *p;
        if (v.object < 0 || v.object >= static_cast<int>(doc.objects.size())) continue;
        const CircuitObject& part = *doc.objects[static_cast<size_t>(v.object)];
        if (part.kind != OK_COMPONENT || !part.def || part.def->type == kGroundType) continue;
        collect.Part(part, v.object, v);
    }
    values = collect.Take();
    valuesChangeCount_ = doc.changeCount;
    for (auto& e : values) e.sign = e.a >= 0 ? 1 : 0;
    KeepOffsets(doc, values);
    // The node labels show these voltages and states; digital wires and the displays
    // take the states.
    digitalStates = op.nodeStates;
    for (NodeTableEntry& n : doc.nodeTable)
        n.value = n.node > 0 && n.node < static_cast<int32_t>(op.nodeVoltages.size())
                      ? op.nodeVoltages[static_cast<size_t>(n.node)] : 0.0;
    Invalidate();
}

bool CCirDraw::RunValuesShown() const { return Shell.analysisKind != -1 || Shell.dynamicDC; }

bool CCirDraw::NodeVoltagesShown() const {
    return document && RunValuesShown() && document->changeCount == valuesChangeCount_;
}

bool CCirDraw::DigitalStatesShown() const {
    return document && RunValuesShown() && document->changeCount == valuesChangeCount_ && !digitalStates.empty();
}

int CCirDraw::DigitalNodeState(int node) const {
    if (!document || !RunValuesShown() || document->changeCount != valuesChangeCount_ || node <= 0 ||
        node >= static_cast<int>(digitalStates.size()))
        return -1;
    return digitalStates[static_cast<size_t>(node)];
}

std::vector<OperatingPointEntry>& CCirDraw::Values() {
    if (!document || document->changeCount != valuesChangeCount_) values.clear();
    return values;
}

const CircuitObject* CCirDraw::ValueTextPart(const OperatingPointEntry& e) const {
    if (!document || e.object < 0 || e.object >= static_cast<int32_t>(document->objects.size())) return nullptr;
    return document->objects[static_cast<size_t>(e.object)].get();
}

int CCirDraw::HitTestValueText(platform::Point client) {
    for (int pane = 0; pane < 4; ++pane) {
        const platform::Rect r = PaneRect(pane);
        const PageRecord* record = PanePageRecord(pane);
        if (!record || client.x < r.left || client.x >= r.right || client.y < r.top || client.y >= r.bottom) continue;
        const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
        const int32_t x = record->scrollX[pane] + static_cast<int32_t>((client.x - r.left) * s);
        const int32_t y = record->scrollY[pane] + static_cast<int32_t>((client.y - r.top) * s);
        for (int i = static_cast<int>(Values().size()) - 1; i >= 0; --i) {
            const OperatingPointEntry& e = values[static_cast<size_t>(i)];
            const CircuitObject* part = ValueTextPart(e);
            if (part && part->page == panePage[pane] && e.rect.right > e.rect.left && x >= e.rect.left &&
                x <= e.rect.right && y >= e.rect.top && y <= e.rect.bottom)
                return i;
        }
    }
    return -1;
}

void CCirDraw::DragValueText(int entry, platform::Point client) {
    if (!document || entry < 0 || entry >= static_cast<int>(Values().size())) return;
    for (int pane = 0; pane < 4; ++pane) {
        const platform::Rect r = PaneRect(pane);
        const PageRecord* record = PanePageRecord(pane);
        if (!record || client.x < r.left || client.x >= r.right || client.y < r.top || client.y >= r.bottom) continue;
        const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
        OperatingPointEntry& e = values[static_cast<size_t>(entry)];
        e.dx = record->scrollX[pane] + static_cast<int32_t>((client.x - r.left) * s) - e.x;
        e.dy = record->scrollY[pane] + static_cast<int32_t>((client.y - r.top) * s) - e.y;
        KeepOffsets(*document, values);
        SetModified(1);
        Invalidate();
        return;
    }
}

bool CCirDraw::ValueTextMouse(const platform::MouseEvent& event) {
    switch (event.action) {
    case platform::MouseAction::LeftDown:
        draggedValue_ = HitTestValueText(event.point);
        if (draggedValue_ < 0) return false;
        SetCapture();
        return true;
    case platform::MouseAction::Move:
        if (draggedValue_ < 0 || !(event.flags & platform::kLeftButton)) return false;
        DragValueText(draggedValue_, event.point);
        return true;
    case platform::MouseAction::LeftUp:
        if (draggedValue_ < 0) return false;
        DragValueText(draggedValue_, event.point);
        draggedValue_ = -1;
        ReleaseCapture();
        return true;
    default: return false;
    }
}

}  // namespace ob7
