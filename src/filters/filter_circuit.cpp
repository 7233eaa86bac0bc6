/*
 * Draws a designed filter as a schematic, writes its model statements and sets up its frequency
 * analysis. BuildFilterStages hands the work to a Builder, whose Run copies one template per
 * stage, shifts each so that it continues the one before, then adds supplies, test source, labels,
 * texts, extra stages and load. The builder remembers how many objects and texts the target held
 * at the start, so its searches and clean-up touch what this build added. FinishParts comes after
 * all drawing, because it removes parts with extreme values and whatever then leads nowhere. The
 * remaining functions produce the title, the sweep range, the specification outline and the
 * analysis rows from the design alone.
 */
#include "filters/filter_circuit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/component_def_cache.h"

namespace ob7::filters {

namespace {

// A position in grid steps. The zero default means that a template without an In or Out label is
// joined at its origin.
struct GridPoint {
    int32_t x = 0, y = 0;
};

// One opened template: its records, and where its input, output and box lie.
struct OpenedTemplate {
    // Copies of the file's records, in file order; parts are numbered in this order later.
    std::vector<TemplateRecord> records;
    GridPoint in, out;
    // The box starts inside out, so the first point between 0 and 30000 sets all four sides. A
    // template with labels alone leaves it that way.
    int32_t left = 30000, top = 30000, right = 0, bottom = 0;
};

// Appends the absolute pin positions without clearing the list. RotatePinOffset turns the offsets
// in place. The order follows the definition's pins, which RemoveIdleOpamps relies on when it
// picks op-amp pins by index.
void PinPoints(const ComponentDef& def, int32_t x, int32_t y, int rotation, std::vector<GridPoint>& out) {
    for (const ComponentPin& pin : def.pins) {
        int32_t dx = pin.x, dy = pin.y;
        RotatePinOffset(rotation, dx, dy);
        out.push_back({x + dx, y + dy});
    }
}

// Returns false for an unknown name and then leaves t as it was. Labels set the joining points but
// do not widen the box; wires and part pins do.
bool OpenStageTemplate(const FilterTemplateFile& file, const std::string& name, OpenedTemplate& t) {
    int index = file.Find(name);
    if (index < 0) return false;
    // Run reuses one object for successive stages, so the records and box of the previous template
    // must go first.
    t = OpenedTemplate{};
    for (int i = 0; i < file.counts[index]; ++i) t.records.push_back(file.records[file.firsts[index] + i]);
    auto grow = [&t](int32_t x, int32_t y) {
        t.left = std::min(t.left, x);
        t.top = std::min(t.top, y);
        t.right = std::max(t.right, x);
        t.bottom = std::max(t.bottom, y);
    };
    for (const TemplateRecord& r : t.records) {
        if (r.kind == kTemplateLabel) {
            if (strcasecmp(r.text, "In") == 0) t.in = {r.x, r.y};
            if (strcasecmp(r.text, "Out") == 0) t.out = {r.x, r.y};
        } else if (r.kind == kTemplateWire) {
            grow(r.x, r.y);
            grow(r.endX, r.endY);
        } else if (const ComponentDef* def = FindComponentDefGlobal(r.kind)) {
            // The box is measured from the rotated pins, not from the drawn bodies or their texts.
            std::vector<GridPoint> pins;
            PinPoints(*def, r.x, r.y, r.orientation, pins);
            for (const GridPoint& p : pins) grow(p.x, p.y);
        }
    }
    return true;
}

// The state of one build.
class Builder {
public:
    // Dereferences the target at once, so the caller must have checked it for null. Without a
    // separate main document both references name the target; scanning it twice for names changes
    // nothing, since NoteName keeps a maximum.
    Builder(CFilterDesign& design, FilterBuild& build)
        : d_(design), b_(build), target_(*build.target), main_(build.main ? *build.main : *build.target) {
        // Taken before anything is drawn: objects and texts from these indexes on belong to this
        // build.
        firstNewObject_ = target_.objects.size();
        firstNewText_ = target_.gridTexts.size();
        for (CircuitDocument* doc : {&target_, &main_})
            for (const auto& o : doc->objects)
                if (const AttrNode* a = o->FindAttr(ATTR_PART)) NoteName(a->value);
    }

    int Run(const FilterTemplateFile& templates, int n, int order);

private:
    // Raises the highest number seen for the name's first letter: R12 makes R at least 12, while
    // RL reads as number 0 and leaves it unchanged.
    void NoteName(const std::string& name) {
        if (name.empty()) return;
        int letter = std::toupper(static_cast<unsigned char>(name[0]));
        int number = std::atoi(name.c_str() + 1);
        used_[letter] = std::max(used_[letter], number);
    }
    // Types that share a letter share one counter. After R12 the next resistor is R13; a letter
    // not seen yet starts at 1, because the map creates its counter as 0.
    std::string NextName(int type) {
        int letter = ComponentTypeTable[type].letter;
        letter = std::toupper(letter);
        return std::string(1, static_cast<char>(letter)) + std::to_string(++used_[letter]);
    }
    // Width and height of a text in grid steps. The caller's measuring function has priority;
    // without one, characters are taken as 7 by 14 drawing units at 8 units per step.
    std::pair<int, int> Measure(const std::string& text) const {
        if (b_.measure) return b_.measure(text);
        int lines = 1, longest = 0, current = 0;
        for (char c : text) {
            if (c == '\n') {
                ++lines;
                current = 0;
            } else if (c != '\r') {
                longest = std::max(longest, ++current);
            }
        }
        // Rounded up to whole steps: two lines, the longer of 10 characters, give (70 + 7) / 8 = 9
        // wide and (28 + 7) / 8 = 4 high.
        return {(longest * 7 + 7) / 8, (lines * 14 + 7) / 8};
    }
    // The shown argument can only add the display flag. Passing false leaves a flag that is
    // already set.
    AttrNode& Attr(CircuitDocument& doc, CircuitObject& part, int id, const std::string& value, bool shown) {
        AttrNode& a = part.SetAttr(id, value);
        a.font = ToFontRef(doc.appearance.attributeText);
        if (shown) a.flags |= AF_SHOW_VALUE;
        return a;
    }
    // Returns null when the type has no definition, so a caller that wants to set attributes must
    // test the result. The document keeps the part.
    CircuitObject* Place(CircuitDocument& doc, int type, int32_t x, int32_t y, int rotation) {
        ComponentDef* def = FindComponentDefGlobal(type);
        if (!def) return nullptr;
        CircuitObject& part = doc.AddPart(def, x, y);
        part.rotation = static_cast<int16_t>(rotation);
        return &part;
    }
    void Label(CircuitDocument& doc, const std::string& text, int32_t x, int32_t y) { doc.AddGridText(text, x, y); }
    // A part the builder places itself shows its name and its value (or model) below it,
    // from the definition's label offset.
    void NameAndValue(CircuitDocument& doc, CircuitObject& part, const std::string& name, int id,
                      const std::string& value) {
        // Even rotations use the first pair of offsets, odd ones the second. The value stands 12
        // units below the name.
        const int16_t* label = part.def->labelOffsets + (part.rotation & 1 ? 2 : 0);
        Attr(doc, part, ATTR_PART, name, true).SetOffset(label[0], label[1]);
        Attr(doc, part, id, value, true).SetOffset(label[0], label[1] + 12);
    }
    int StageLabel(int previous, int stage, int32_t left, int32_t right, int32_t y, int kind);
    void CopyStageTexts(const OpenedTemplate& t, int32_t dx, int32_t dy);
    int CopyStageParts(const OpenedTemplate& t, int32_t dx, int32_t dy, int stage);
    int AddExtraStage(const FilterTemplateFile& templates, int previous, const std::string& name, int stage,
                      int32_t y, int kind);
    GridText* NewLabel(const char* text);
    double ValueOf(char kind, int column, int stage) const;
    void FinishParts();
    std::vector<GridPoint> WireNet(const GridPoint& from) const;
    void RemoveIdleOpamps();

    CFilterDesign& d_;
    FilterBuild& b_;
    CircuitDocument& target_;
    CircuitDocument& main_;
    // Sizes of the target's lists before the build. They stay valid because objects and texts are
    // removed only at or after them, apart from nothing that stood there before.
    size_t firstNewObject_, firstNewText_;
    // Highest number in use, keyed by the upper-case first letter of the part name.
    std::map<int, int> used_;
    // Pin positions of parts taken out of the drawing. FinishParts works through them to find
    // grounds and wires left hanging, and adds further points as it goes.
    std::vector<GridPoint> removed_;
};

// The column counts from 0, while the stage counts from 1 as Run passes it. Nothing is
// range-checked here, so CopyStageParts tests the column first. Any letter other than R or C reads
// the inductor table.
double Builder::ValueOf(char kind, int column, int stage) const {
    const ComponentTable& c = d_.components;
    switch (kind) {
    case 'R': return c.r[column][stage];
    case 'C': return c.c[column][stage];
    default: return c.l[column][stage];
    }
}

// In and Out are skipped because the stages join there; Run places a single pair at the two ends
// of the whole chain.
void Builder::CopyStageTexts(const OpenedTemplate& t, int32_t dx, int32_t dy) {
    for (const TemplateRecord& r : t.records) {
        if (r.kind != kTemplateLabel) continue;
        std::string text = r.text;
        if (strcasecmp(text.c_str(), "In") == 0 || strcasecmp(text.c_str(), "Out") == 0) continue;
        // Captions, recognised by the word Cell or by a space, stay behind. Single words such as
        // VP and VM go across and tie the stage to the supplies.
        if (text.find("Cell") != std::string::npos || text.find(' ') != std::string::npos) continue;
        Label(target_, text, r.x + dx, r.y + dy);
    }
}

namespace {

// Whether the name and value a horizontal two-pin part shows at its right would run into
// an op-amp of the stage close behind it on its rows (upright or flipped, an op-amp's
// body reaches four steps either side of its placement point).
bool LabelMeetsOpamp(const OpenedTemplate& t, const TemplateRecord& part) {
    if (part.orientation != 0 || (part.kind != CT_RESISTOR && part.kind != CT_CAPACITOR)) return false;
    constexpr int kLabelSteps = 9;  // a name and a value such as "15.91549K", in grid steps
    // Takes the part as six steps long. For a part at x = 10 the right end is 16, and an op-amp
    // placed at x from 15 to 24 counts as in the way.
    const int32_t right = part.x + 6;
    for (const TemplateRecord& r : t.records)
        if (r.kind == CT_OPAMP && r.y - 4 <= part.y && part.y <= r.y + 4 && r.x >= right - 1 &&
            r.x < right + kLabelSteps)
            return true;
    return false;
}

// The length in grid steps of a horizontal two-pin part of a template record's kind.
int32_t PartLength(int kind) {
    // The distance between the pins before rotation, or 0 when the type has no definition or not
    // exactly two pins.
    const ComponentDef* def = FindComponentDefGlobal(kind);
    return def && def->pins.size() == 2 ? def->pins[1].x - def->pins[0].x : 0;
}

bool IsTwoPinPart(int kind) { return kind == CT_RESISTOR || kind == CT_CAPACITOR || kind == CT_INDUCTOR; }

// Whether a horizontal two-pin part has another two-pin part close behind it, on its row
// or hanging from it, where the name and value it shows at its right would run into the
// other part or its texts.
bool LabelMeetsNextPart(const OpenedTemplate& t, const TemplateRecord& part) {
    if (part.orientation != 0 || !IsTwoPinPart(part.kind)) return false;
    constexpr int kLabelSteps = 9, kLabelRows = 3;
    // A part at x = 10 with length 6 ends at 16, so its texts are taken to reach from 16 up to,
    // but not including, 25.
    const int32_t right = part.x + PartLength(part.kind);
    // The next stage, or a ladder's load, starts at the stage's output.
    if (part.y == t.out.y && t.out.x >= right && t.out.x < right + kLabelSteps) return true;
    // The part is recognised by its address, so the argument must refer to an element of t.records
    // and not to a copy. A vertical wire exactly at the right end does not count; one further on
    // does.
    for (const TemplateRecord& r : t.records) {
        if (&r == &part || r.x < right || r.x >= right + kLabelSteps) continue;
        // A wire down or up across the texts' rows.
        if (r.kind == kTemplateWire && r.x == r.endX && r.x > right &&
            std::min(r.y, r.endY) <= part.y + kLabelRows && std::max(r.y, r.endY) >= part.y - 1)
            return true;
        if (!IsTwoPinPart(r.kind)) continue;
        if (r.orientation == 0 && r.y == part.y) return true;
        // A part hanging downwards matters if it starts on this row or within the three rows below
        // it.
        if (r.orientation == 1 && r.y >= part.y && r.y <= part.y + kLabelRows) return true;
    }
    return false;
}

// The x offset (drawing units) that centres a text of that many characters over a part of
// that length.
int32_t CentredTextOffset(int32_t length, size_t characters) {
    // With 8 units per step and 6 per character, a part of length 6 has its middle at 24: four
    // characters start at 24 - 12 = 12, nine at 24 - 27 = -3, left of the part.
    constexpr int32_t kCharWidth = 6;
    return length * 8 / 2 - static_cast<int32_t>(characters) * kCharWidth / 2;
}

}  // namespace

// Draws the wires and parts of one stage, shifted by dx and dy. Returns 0, or 15055 when a value
// cannot be rounded; what was drawn up to then stays in the target.
int Builder::CopyStageParts(const OpenedTemplate& t, int32_t dx, int32_t dy, int stage) {
    for (const TemplateRecord& r : t.records) {
        if (r.kind == kTemplateWire) {
            target_.AddWire(r.x + dx, r.y + dy, r.endX + dx, r.endY + dy);
            continue;
        }
        if (r.kind == kTemplateLabel) continue;
        CircuitObject* part = Place(target_, r.kind, r.x + dx, r.y + dy, r.orientation);
        if (!part) continue;
        // A ground carries neither name nor value, and it must not use up a number from NextName.
        if (r.kind == CT_GROUND) continue;
        AttrNode& name = Attr(target_, *part, ATTR_PART, NextName(r.kind), true);
        // Crowded by an op-amp, a part shows its name and value above itself instead; in a
        // chain of parts, centred above itself.
        const bool chained = !LabelMeetsOpamp(t, r) && LabelMeetsNextPart(t, r);
        // The op-amp test wins over the chain test: such a part gets a fixed offset of 4 instead
        // of centred texts. Either way the name stands at -30 and the value at -18, 12 units
        // apart.
        const bool above = chained || LabelMeetsOpamp(t, r);
        const int32_t length = PartLength(r.kind);
        name.SetOffset(chained ? CentredTextOffset(length, name.value.size()) : above ? 4 : r.partDx,
                       above ? -30 : r.partDy);
        // The record's text names the table entry: R3 gives letter R and column 2. A text without
        // a number gives column -1 and so no value from the table.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(r.text[0])));
        const int column = std::atoi(r.text + 1) - 1;
        // The letter must agree with the part's kind, and the column must lie within the 12
        // resistor or 5 capacitor and inductor columns, since ValueOf indexes without checks.
        const bool valued = (r.kind == CT_RESISTOR && letter == 'R' && column >= 0 && column < 12) ||
                            (r.kind == CT_CAPACITOR && letter == 'C' && column >= 0 && column < 5) ||
                            (r.kind == CT_INDUCTOR && letter == 'L' && column >= 0 && column < 5);
        if (valued) {
            const StandardValueFile& file = r.kind == CT_RESISTOR    ? d_.resistorFile
                                            : r.kind == CT_CAPACITOR ? d_.capacitorFile
                                                                     : d_.inductorFile;
            // The calculated value is replaced by one from the value file for its kind of part; a
            // non-zero status ends the build.
            RoundResult rounded = file.Round(ValueOf(letter, column, stage));
            if (rounded.status) return 15055;
            AttrNode& value = Attr(target_, *part, ATTR_VALUE, d_.FormatCompValue(rounded.value), true);
            value.SetOffset(chained ? CentredTextOffset(length, value.value.size()) : above ? 4 : r.valueDx,
                            above ? -18 : r.valueDy);
        }
        if (r.kind == CT_OPAMP) Attr(target_, *part, ATTR_MODEL, d_.spec.opampModel, true).SetOffset(r.valueDx, r.valueDy);
    }
    return 0;
}

// Writes the caption below a stage and returns the row under it, or 0 when none is written, which
// has no effect in the caller's maximum. Kind 1 is the gain adjustment, kind 2 the odd-order
// stage, and 0 an ordinary stage.
int Builder::StageLabel(int previous, int stage, int32_t left, int32_t right, int32_t y, int kind) {
    if (!d_.activeFlag || !d_.options.savePolynomialText) return 0;
    std::string text;
    if (kind == 1) {
        text = "Stage " + std::to_string(stage) + ":Gain Adjustment stage\r\n";
        char gain[64];
        // The adjustment's gain is read from the slot after the last stage, held within the array
        // when all slots are taken.
        std::snprintf(gain, sizeof gain, "Gain = %g\r\n", d_.stages.gain[std::min(d_.stageCount + 1, kStages - 1)]);
        text += gain;
    } else if (kind == 2 && d_.spec.response == kElliptic && (d_.spec.type == kBandpass || d_.spec.type == kNotch)) {
        text = "Stage " + std::to_string(stage) + "\r\nMFB";
    } else if (kind == 2) {
        static const char* const low[3] = {"LODD1", "LODD2", "LODD3"};
        static const char* const high[3] = {"HODD1", "HODD2", "HODD3"};
        text = "Stage " + std::to_string(stage) + ":" +
               (d_.spec.type == kLowPass ? low[std::clamp(d_.spec.oddLowPassStage, 0, 2)]
                                         : high[std::clamp(d_.spec.oddHighPassStage, 0, 2)]);
    } else {
        text = "Stage " + std::to_string(stage) + ":" + kCircuitNames[std::clamp(d_.GetStageCircuit(stage), 0, 7)];
    }
    if (kind != 1) {
        // A gain stage drawn earlier pushes the drawn number one past the design's. With two
        // stages and a gain stage as number 3, the odd stage is drawn as 4 but looks up text 3,
        // and then text 5 because its kind is 2. The -1 used for other kinds falls to the range
        // test.
        int designStage = stage - (previous ? 1 : 0);
        for (int s : {designStage, kind == 2 ? stage + 1 : -1}) {
            if (s < 1 || s > kStages || d_.stageText[s].empty()) continue;
            text += "\r\n" + d_.stageText[s];
            if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        }
    }
    auto [width, height] = Measure(text);
    // A grid text stands at its top-left corner.
    int32_t x = std::max(0, left + (right - left - width) / 2);
    // Both coordinates are held at 0 or above, so a caption wider than its stage cannot start
    // outside the sheet's left or top edge.
    int32_t at = std::max(0, y + 2);
    GridText& label = target_.AddGridText(text, x, at);
    // Without clearing this flag the caption would be marked as the name of a node.
    label.textFlags &= static_cast<uint8_t>(~GT_NODE_NAME);
    return at + height;
}

// Searches this build's texts only, so an Out label already on the target sheet is not mistaken
// for the filter's. The pointer is good until that text is erased.
GridText* Builder::NewLabel(const char* text) {
    for (size_t i = firstNewText_; i < target_.gridTexts.size(); ++i)
        if (strcasecmp(target_.gridTexts[i]->text.c_str(), text) == 0) return target_.gridTexts[i].get();
    return nullptr;
}

// Continues the circuit from the current Out label, so Run must have placed that label first. The
// template brings its own Out, which lets another extra stage follow. An unknown template or an
// absent label draws nothing and still returns 0.
int Builder::AddExtraStage(const FilterTemplateFile& templates, int previous, const std::string& name, int stage,
                           int32_t y, int kind) {
    OpenedTemplate t;
    if (!OpenStageTemplate(templates, name, t)) return 0;
    GridText* out = NewLabel("Out");
    if (!out) return 0;
    // The position is copied because erasing the text below destroys the object that out points
    // to.
    GridPoint old{out->x, out->y};
    for (size_t i = 0; i < target_.gridTexts.size(); ++i)
        if (target_.gridTexts[i].get() == out) {
            target_.gridTexts.erase(target_.gridTexts.begin() + static_cast<long>(i));
            break;
        }
    // This shift puts the template's In exactly where the old Out stood.
    int32_t dx = old.x - t.in.x, dy = old.y - t.in.y;
    for (const TemplateRecord& r : t.records)
        if (r.kind == kTemplateLabel &&
            (strcasecmp(r.text, "VP") == 0 || strcasecmp(r.text, "VM") == 0 || strcasecmp(r.text, "Out") == 0))
            Label(target_, r.text, r.x + dx, r.y + dy);
    StageLabel(previous, stage, old.x, old.x + t.out.x - t.in.x, y + 1, kind);
    return CopyStageParts(t, dx, dy, stage);
}

// Removes open parts, turns shorted ones into wires, drops idle op-amps, and then clears what hung
// on the removed parts. The order matters: the last step works from the points that the earlier
// ones collect.
void Builder::FinishParts() {
    // The index stays put after a removal, because the next object has moved into its place.
    // Replacement wires are appended and passed over later.
    for (size_t i = firstNewObject_; i < target_.objects.size();) {
        CircuitObject& o = *target_.objects[i];
        const int type = o.def ? o.def->type : -1;
        if (o.kind == OK_COMPONENT && o.def) {
            if (AttrNode* v = o.FindAttr(ATTR_VALUE)) v->flags |= AF_SHOW_VALUE;
            // The models RM1, CM1 and IM1 are the ones whose statements AddFilterModels writes.
            // They are set without being displayed.
            if (type == CT_RESISTOR) Attr(target_, o, ATTR_MODEL, "RM1", false);
            if (type == CT_CAPACITOR) Attr(target_, o, ATTR_MODEL, "CM1", false);
            if (type == CT_INDUCTOR) Attr(target_, o, ATTR_MODEL, "IM1", false);
        }
        if (o.kind == OK_COMPONENT && (type == CT_RESISTOR || type == CT_CAPACITOR)) {
            const AttrNode* v = o.FindAttr(ATTR_VALUE);
            // Reading stops at a unit letter, so 15.91549K counts as 15.91549, well between the
            // two limits. A part without a value counts as 1 and stays.
            double value = v ? std::strtod(v->value.c_str(), nullptr) : 1;
            std::vector<GridPoint> pins;
            PinPoints(*o.def, o.coords[0], o.coords[1], o.rotation, pins);
            // A value this large means an open circuit. The pins are remembered so that anything
            // connected to nothing else can follow.
            if (value > 1e50) {
                removed_.insert(removed_.end(), pins.begin(), pins.end());
                target_.RemoveObject(i);
                continue;
            }
            // A value this small means a short. A wire takes the part's place, so the connection
            // remains and its points need no clean-up. The pins were worked out beforehand, as the
            // part is gone after the removal.
            if (value < 1e-50 && pins.size() == 2) {
                target_.RemoveObject(i);
                target_.AddWire(pins[0].x, pins[0].y, pins[1].x, pins[1].y);
                continue;
            }
        }
        ++i;
    }
    // Must precede the clean-up below, since it adds the pins of the op-amps and their parts to
    // the same list.
    RemoveIdleOpamps();
    // What led only to a removed part goes with it: grounds and wire ends left alone there.
    auto connections = [this](const GridPoint& p) {
        // Counts new labels, wire ends and part pins at the point. A result of 1 means that the
        // item being examined is alone there.
        int count = 0;
        for (size_t i = firstNewText_; i < target_.gridTexts.size(); ++i)
            if (target_.gridTexts[i]->x == p.x && target_.gridTexts[i]->y == p.y) ++count;
        for (size_t i = firstNewObject_; i < target_.objects.size(); ++i) {
            const CircuitObject& o = *target_.objects[i];
            if (o.kind == OK_WIRE) {
                count += (o.coords[0] == p.x && o.coords[1] == p.y) + (o.coords[2] == p.x && o.coords[3] == p.y);
            } else if (o.kind == OK_COMPONENT && o.def) {
                std::vector<GridPoint> pins;
                PinPoints(*o.def, o.coords[0], o.coords[1], o.rotation, pins);
                for (const GridPoint& q : pins) count += q.x == p.x && q.y == p.y;
            }
        }
        return count;
    };
    // The list grows while it is worked through, so it is walked by index and the point is copied.
    // If a removed part ended at A, with a wire from A to B and a ground at B, the wire goes
    // first, B joins the list, and then the ground goes. It ends because each added point costs a
    // wire.
    for (size_t k = 0; k < removed_.size(); ++k) {
        const GridPoint p = removed_[k];
        for (size_t i = firstNewObject_; i < target_.objects.size();) {
            CircuitObject& o = *target_.objects[i];
            bool drop = false;
            if (o.kind == OK_COMPONENT && o.def && o.def->type == CT_GROUND && o.coords[0] == p.x && o.coords[1] == p.y)
                drop = connections(p) == 1;
            if (o.kind == OK_WIRE) {
                const bool first = o.coords[0] == p.x && o.coords[1] == p.y;
                const bool second = o.coords[2] == p.x && o.coords[3] == p.y;
                if ((first || second) && connections(p) == 1) {
                    // the wire's other end may now dangle too
                    removed_.push_back(first ? GridPoint{o.coords[2], o.coords[3]} : GridPoint{o.coords[0], o.coords[1]});
                    drop = true;
                }
            }
            if (drop) target_.RemoveObject(i);
            else ++i;
        }
    }
}

// The points joined to a point by the new wires.
std::vector<GridPoint> Builder::WireNet(const GridPoint& from) const {
    // The list serves as result and as queue: each point adds the far ends of wires that end on
    // it, and the test for known points stops loops. Wires join at their ends only; an end
    // touching the middle of another wire does not connect. The starting point is part of the
    // result.
    std::vector<GridPoint> net{from};
    auto contains = [&net](int32_t x, int32_t y) {
        return std::any_of(net.begin(), net.end(), [&](const GridPoint& p) { return p.x == x && p.y == y; });
    };
    for (size_t k = 0; k < net.size(); ++k)
        for (size_t i = firstNewObject_; i < target_.objects.size(); ++i) {
            const CircuitObject& w = *target_.objects[i];
            if (w.kind != OK_WIRE) continue;
            for (int end = 0; end < 2; ++end) {
                const int32_t *a = w.coords + 2 * end, *b = w.coords + 2 * (1 - end);
                if (a[0] == net[k].x && a[1] == net[k].y && !contains(b[0], b[1])) net.push_back({b[0], b[1]});
            }
        }
    return net;
}

// A stage drawn for either sign of a signal carries an inverter for the other sign; where
// the values chose the first, the inverter's output leads only back into its own
// feedback. Such an op-amp goes, with its feedback and input parts and its supply labels.
void Builder::RemoveIdleOpamps() {
    // Positions of the pins in the op-amp definition's list. They must follow its order, or the
    // wrong nets are examined.
    constexpr int kPlus = 0, kMinus = 1, kSupplyMinus = 2, kOutput = 3, kSupplyPlus = 4;
    auto on = [](const std::vector<GridPoint>& net, const GridPoint& p) {
        return std::any_of(net.begin(), net.end(), [&](const GridPoint& q) { return q.x == p.x && q.y == p.y; });
    };
    auto pinsOf = [](const CircuitObject& o) {
        std::vector<GridPoint> pins;
        PinPoints(*o.def, o.coords[0], o.coords[1], o.rotation, pins);
        return pins;
    };
    auto passive = [](const CircuitObject& o) {
        return o.def->type == CT_RESISTOR || o.def->type == CT_CAPACITOR;
    };
    for (size_t i = firstNewObject_; i < target_.objects.size(); ++i) {
        const CircuitObject& amp = *target_.objects[i];
        if (amp.kind != OK_COMPONENT || !amp.def || amp.def->type != CT_OPAMP) continue;
        const std::vector<GridPoint> pins = pinsOf(amp);
        // The supply pins are read below, so a definition with fewer than five pins is left alone.
        if (pins.size() <= kSupplyPlus) continue;
        const std::vector<GridPoint> out = WireNet(pins[kOutput]), minus = WireNet(pins[kMinus]);
        bool used = false;
        // A label on the output's net counts as a use, since the signal may be taken from there by
        // name.
        for (size_t t = firstNewText_; t < target_.gridTexts.size() && !used; ++t)
            used = on(out, {target_.gridTexts[t]->x, target_.gridTexts[t]->y});
        // Collects the indexes of the op-amp and the parts that would go with it.
        std::vector<size_t> idle{i};
        for (size_t j = firstNewObject_; j < target_.objects.size() && !used; ++j) {
            const CircuitObject& o = *target_.objects[j];
            if (j == i || o.kind != OK_COMPONENT || !o.def) continue;
            const std::vector<GridPoint> p = pinsOf(o);
            const bool atOut = std::any_of(p.begin(), p.end(), [&](const GridPoint& q) { return on(out, q); });
            const bool atMinus = std::any_of(p.begin(), p.end(), [&](const GridPoint& q) { return on(minus, q); });
            if (!atOut && !atMinus) continue;
            // Only the feedback from the output to the inverting input, and the parts that
            // feed that input, belong to the inverter; anything else on its output uses it.
            const bool twoPin = passive(o) && p.size() == 2;
            // The feedback part has one end on each net, whichever way round it is drawn. A part
            // that touches the inverting net but not the output is an input part. Another op-amp,
            // or a resistor leading onwards from the output, keeps the inverter.
            const bool feedback = twoPin && ((on(out, p[0]) && on(minus, p[1])) || (on(out, p[1]) && on(minus, p[0])));
            const bool input = twoPin && !atOut;
            if (feedback || input) idle.push_back(j);
            else used = true;
        }
        // An output wired straight to its own non-inverting input also keeps the op-amp.
        if (used || on(out, pins[kPlus])) continue;
        // Walks backwards so that erasing one label does not shift those still to be tested. Only
        // labels standing directly on the supply pins match.
        for (size_t t = target_.gridTexts.size(); t-- > firstNewText_;) {
            const GridText& g = *target_.gridTexts[t];
            if ((g.x == pins[kSupplyMinus].x && g.y == pins[kSupplyMinus].y) ||
                (g.x == pins[kSupplyPlus].x && g.y == pins[kSupplyPlus].y))
                target_.gridTexts.erase(target_.gridTexts.begin() + static_cast<long>(t));
        }
        // Highest index first, so each removal leaves the remaining indexes valid.
        std::sort(idle.rbegin(), idle.rend());
        for (size_t j : idle) {
            const std::vector<GridPoint> p = pinsOf(*target_.objects[j]);
            removed_.insert(removed_.end(), p.begin(), p.end());
            target_.RemoveObject(j);
        }
        // The loop's increment brings this back to the first new object, even from 0, where the
        // unsigned value wraps round. Looking again also catches an op-amp that fed only the one
        // just removed. Each restart has removed an op-amp, so the loop ends.
        i = firstNewObject_ - 1;  // the indexes moved: look again from the first
    }
}

// Draws the whole filter of n template stages. Returns 0 or the error of a stage; on an error it
// stops at once, with the parts drawn so far left in the target and FinishParts not run.
int Builder::Run(const FilterTemplateFile& templates, int n, int order) {
    const bool zeros = d_.HasZeros();
    const bool odd = order % 2 == 1;
    const int type = d_.spec.type;
    const bool active = d_.activeFlag != 0;
    const int32_t yBase = b_.yBase;

    OpenedTemplate t, previousTemplate;
    int32_t dx = 0, dy = yBase, textY = 0;
    int previousCircuit = -1;
    GridPoint firstIn{}, lastOut{};
    int32_t lastLeft = 0, lastBottom = 0;
    for (int p = 1; p <= n; ++p) {
        // With zeros in the response, an odd order makes the last stage a special one; active
        // band-pass and notch filters then use a template of their own for it.
        const bool special = zeros && odd && p == n;
        const int circuit = d_.GetStageCircuit(p);
        int kind = 0;
        std::string name = d_.GetTemplateCode(zeros, circuit, type);
        if (special && active && (type == kBandpass || type == kNotch)) {
            name = type == kBandpass ? "PM" : "RME";
            kind = 2;
        }
        // Stages of the same circuit in a row reuse the opened template; a change of circuit or
        // the special stage loads another.
        if (p == 1 || circuit != previousCircuit || special) {
            if (!OpenStageTemplate(templates, name, t)) return 15055;
        }
        if (p == 1) {
            dx = 0;
            dy = yBase;
            firstIn = {t.in.x, t.in.y + yBase};
        } else {
            // The new box starts where the previous one ends, and the new input lies on the row of
            // the previous output. If the first box ends at 40 and the next template starts at 4,
            // dx is 36; an output on row 14 and an input on row 10 add 4 to dy.
            dx = dx + previousTemplate.right - t.left;
            dy = dy + previousTemplate.out.y - t.in.y;
        }
        CopyStageTexts(t, dx, dy);
        textY = std::max(textY, StageLabel(0, p, t.left + dx, t.right + dx, t.bottom + dy + 1, kind));
        if (int failed = CopyStageParts(t, dx, dy, p)) return failed;
        lastOut = {t.out.x + dx, t.out.y + dy};
        lastLeft = t.left + dx;
        lastBottom = t.bottom + dy;
        // A copy is needed, because t may be loaded with another template on the next turn.
        previousTemplate = t;
        // The value -1 marks the special last stage; the notch test for the gain adjustment below
        // looks for it.
        previousCircuit = special ? -1 : circuit;
    }
    // The polynomial texts start below the captions or the last stage, whichever reaches lower.
    textY = std::max(textY, lastBottom);

    // Supplies: +15 V on VP and -15 V on VM.
    if (active) {
        auto battery = [&](int32_t x, int32_t y, int rotation) {
            if (CircuitObject* v = Place(target_, CT_BATTERY, x, y, rotation))
                NameAndValue(target_, *v, NextName(CT_BATTERY), ATTR_VALUE, "15");
        };
        battery(6, yBase + 7, 0);
        target_.AddWire(6, yBase + 5, 6, yBase + 7);
        Place(target_, CT_GROUND, 6, yBase + 11, 0);
        // Turned by half and placed at row 11, this battery has its other end to ground than the
        // first, which makes VM negative. The labels at the wire tops connect both supplies to the
        // stages by name.
        battery(14, yBase + 11, 2);
        target_.AddWire(14, yBase + 5, 14, yBase + 7);
        Place(target_, CT_GROUND, 14, yBase + 11, 0);
        Label(target_, "VM", 14, yBase + 5);
        Label(target_, "VP", 6, yBase + 5);
    }

    // The test source, and the passive ladder's source resistor.
    int32_t srcX = firstIn.x - (active ? 0 : 6), srcY = firstIn.y;
    // The source normally goes to the main document. With saveAs 2 and a separate main document,
    // it stands at that sheet's own In label; with saveAs 2 into the current document, no source
    // is drawn.
    CircuitDocument* sourceDoc = &main_;
    if (d_.options.saveAs == 2 && !b_.saveToCurrent && &main_ != &target_) {
        Label(main_, "In", 10, 14);
        Label(main_, "Out", 30, 14);
        srcX = 10;
        srcY = 14;
    } else if (d_.options.saveAs == 2 && b_.saveToCurrent) {
        sourceDoc = nullptr;
    }
    if (sourceDoc) {
        if (CircuitObject* v = Place(*sourceDoc, CT_PULSE, srcX, srcY, 0)) {
            // In a separate main document the name is simply V1. The model Step is the one
            // AddFilterModels defines. Its four characters give an offset of -12 - 24 = -36, clear
            // of the source's left side.
            NameAndValue(*sourceDoc, *v, sourceDoc == &target_ ? NextName(CT_PULSE) : "V1", ATTR_MODEL, "Step");
            // The first stage starts at the source: its name and model stand at its left.
            for (int id : {ATTR_PART, ATTR_MODEL})
                if (AttrNode* a = v->FindAttr(id))
                    a->SetOffset(-12 - 6 * static_cast<int32_t>(a->value.size()), a->dy);
        }
        Place(*sourceDoc, CT_GROUND, srcX, srcY + 6, 0);
    }
    // One rounded resistance serves both ends of the passive ladder, here for RL and further down
    // for RS. The equal pair is the reason for the factor 2 in SetupFilterAnalysis.
    std::string loadValue;
    if (!active) {
        RoundResult r = d_.resistorFile.Round(d_.spec.sourceLoad * d_.spec.impedanceScale);
        loadValue = d_.FormatCompValue(r.value);
        // RL is placed six steps before the first section, so the source and the In label move
        // left by the same amount.
        if (CircuitObject* rl = Place(target_, CT_RESISTOR, firstIn.x - 6, firstIn.y, 0)) {
            NameAndValue(target_, *rl, "RL", ATTR_VALUE, loadValue);
            // The first section hangs from its right end: its texts stand centred above it.
            for (auto [id, dy] : {std::pair{ATTR_PART, -30}, std::pair{ATTR_VALUE, -18}})
                if (AttrNode* a = rl->FindAttr(id)) a->SetOffset(CentredTextOffset(PartLength(CT_RESISTOR), a->value.size()), dy);
        }
    }
    // Has to stand before the extra stages and the load are drawn, as both find the end of the
    // circuit through this label.
    Label(target_, "Out", lastOut.x, lastOut.y);
    Label(target_, "In", firstIn.x - (active ? 0 : 6), firstIn.y);

    // Title and polynomial texts.
    if (d_.options.saveTitleText) {
        std::string title = FilterDescription(d_);
        GridText& text = target_.AddGridText(title, 20, yBase + 1);
        text.style.colour = 12;
        text.textFlags &= static_cast<uint8_t>(~GT_NODE_NAME);
    }
    if (d_.options.savePolynomialText) {
        int32_t y = textY;
        // Writes one text and moves the row on, leaving three free rows before the next. Texts of
        // three characters or fewer are skipped. In a .define text a plus goes in after each line
        // break, and the search resumes three characters on, past the break and the plus.
        auto block = [&](CircuitDocument& doc, const std::string& text, int32_t x, int32_t& at) {
            if (text.size() <= 3) return;
            std::string body = text;
            if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
            // A statement's further lines continue it.
            if (body.rfind(".define", 0) == 0)
                for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at + 3))
                    body.insert(at + 2, "+");
            auto [w, h] = Measure(body);
            GridText& g = doc.AddGridText(body, x, at + 2);
            g.textFlags &= static_cast<uint8_t>(~GT_NODE_NAME);
            at += h + 3;
        };
        for (const std::string* text : {&d_.descriptionText, &d_.frequencyDefineText, &d_.prototypeText, &d_.responseText})
            block(target_, *text, lastLeft, y);
        // A separate main document gets the same texts, stacked from row 20 on its own sheet.
        if (d_.options.saveAs == 2 && !b_.saveToCurrent && &main_ != &target_) {
            int32_t mainY = 20;
            for (const std::string* text : {&d_.descriptionText, &d_.frequencyDefineText, &d_.prototypeText, &d_.responseText})
                block(main_, *text, 5, mainY);
        }
    }
    // A preview leaves the documents' model texts alone, and the analysis settings further down as
    // well.
    if (!b_.preview) AddFilterModels(d_, main_, target_, b_.opampStatement);

    // Extra stages: the gain adjustment and the odd first-order stage.
    int placedGain = 0;
    if (active) {
        // Band-pass filters qualify in any case, low-pass and high-pass ones only with zeros, and
        // a notch only after the special stage or one of the three named circuits. The stage is
        // then drawn if the design needs it and the user chose it.
        const bool considered = type == kBandpass || ((type == kLowPass || type == kHighPass) && zeros) ||
                                (type == kNotch && (previousCircuit == -1 || previousCircuit == kSallenKey ||
                                                    previousCircuit == kFleischerTow || previousCircuit == kTowThomas2));
        if (considered && d_.gainAdjustNeeded && d_.spec.gainAdjustStage == 1) {
            if (int failed = AddExtraStage(templates, 0, "GADJ", n + 1, lastBottom, 1)) return failed;
            // Shifts the number of an odd stage that follows: with n = 2 the gain stage is 3 and
            // the odd stage 4, instead of 3.
            placedGain = 1;
        }
        if (odd && (type == kLowPass || type == kHighPass)) {
            static const char* const low[3] = {"LODD1", "LODD2", "LODD3"};
            static const char* const high[3] = {"HODD1", "HODD2", "HODD3"};
            std::string name = type == kLowPass ? low[std::clamp(d_.spec.oddLowPassStage, 0, 2)]
                                                : high[std::clamp(d_.spec.oddHighPassStage, 0, 2)];
            if (int failed = AddExtraStage(templates, placedGain, name, n + 1 + placedGain, lastBottom, 2)) return failed;
        }
    } else if (odd) {
        // The first row is for the standard form, the second for the dual one; the filter type
        // picks the column, and types outside 0 to 3 draw no end section.
        static const char* const names[2][4] = {{"P_LS_E", "P_HS_E", "P_PS_E", "P_NS_E"},
                                                {"P_LD_E", "P_HD_E", "P_PD_E", "P_ND_E"}};
        if (type >= 0 && type < 4)
            if (int failed = AddExtraStage(templates, 0, names[d_.spec.passiveForm == 1][type], n + 1, lastBottom, 0))
                return failed;
    }

    // The passive ladder's load.
    if (!active) {
        // Looked up again because an end section may have moved the Out label.
        if (GridText* out = NewLabel("Out")) {
            // Wired out past the name and value of a shunt part that ends the ladder.
            constexpr int32_t kLoadSteps = 10;
            const int32_t x = out->x + kLoadSteps, y = out->y;
            target_.AddWire(out->x, y, x, y);
            // The label moves to the far end of the wire, where the load resistor hangs with its
            // ground six rows down.
            out->x = x;
            if (CircuitObject* rs = Place(target_, CT_RESISTOR, x, y, 1))
                NameAndValue(target_, *rs, "RS", ATTR_VALUE, loadValue);
            Place(target_, CT_GROUND, x, y + 6, 0);
        }
    }
    // Runs once everything is connected; earlier, an end still waiting for its next stage would
    // look as if it led nowhere.
    FinishParts();
    if (!b_.preview && !b_.saveToCurrent) {
        SetupFilterAnalysis(d_, target_);
        if (&main_ != &target_) SetupFilterAnalysis(d_, main_);
    }
    target_.NoteDrawingChange();
    if (&main_ != &target_) main_.NoteDrawingChange();
    return 0;
}

// Cuts the result at 1023 characters. The arguments must match the format's conversions exactly,
// since they pass straight through to snprintf.
std::string FormatText(const char* format, auto... args) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The statement ".MODEL <name> <type>" in a text is commented out.
void CommentOutModel(std::string& text, const std::string& name, const char* type) {
    // Replacing the dot with a star keeps the text's length. The work stops at the first statement
    // whose name and type both match, whatever their case.
    size_t at = 0;
    while ((at = text.find(".MODEL", at)) != std::string::npos || (at = text.find(".model", at)) != std::string::npos) {
        size_t p = at + 6;
        auto word = [&](size_t& q) {
            while (q < text.size() && text[q] == ' ') ++q;
            size_t start = q;
            while (q < text.size() && text[q] != ' ' && text[q] != '(' && text[q] != '\r' && text[q] != '\n') ++q;
            return text.substr(start, q - start);
        };
        // The name is read before the type, as each call moves p past one word. The type ends at a
        // space, a bracket or a line end.
        std::string n = word(p), t = word(p);
        if (strcasecmp(n.c_str(), name.c_str()) == 0 && strcasecmp(t.c_str(), type) == 0) {
            text[at] = '*';
            return;
        }
        at += 6;
    }
}

}  // namespace

// Returns 15002 without a target; the test has to come first because the Builder dereferences it.
// Otherwise the result is that of Run.
int BuildFilterStages(CFilterDesign& design, const FilterTemplateFile& templates, FilterBuild& build, int stageCount,
                      int order) {
    if (!build.target) return 15002;
    Builder builder(design, build);
    return builder.Run(templates, stageCount, order);
}

// The Step model goes into the main document's text, and the part models into the target's. If
// both are the same document, one text collects everything and is stored once at the end.
void AddFilterModels(const CFilterDesign& d, CircuitDocument& main, CircuitDocument& target,
                     const std::function<std::string(const std::string&)>& opampStatement) {
    std::string text = main.text;
    // Adds a line break if the text does not end in one, so the new statement starts its own line.
    // The minimum keeps the position valid for a text of one character.
    if (!text.empty() && text.compare(text.size() - std::min<size_t>(2, text.size()), 2, "\r\n") != 0) text += "\r\n";
    // The earlier statement is disabled before the new one is appended, so building again does not
    // leave two active definitions of Step.
    CommentOutModel(text, "Step", "PUL");
    text += ".MODEL Step PUL (vzero=0 vone=1 p1=0 p2=1p p3=1m p4=1.001m p5=10m)\r\n";
    // From here on the variable holds the target's text; the main text has to be stored before it
    // is replaced.
    if (&main != &target) {
        main.text = text;
        text = target.text;
        if (!text.empty() && text.compare(text.size() - std::min<size_t>(2, text.size()), 2, "\r\n") != 0) text += "\r\n";
    }
    if (d.activeFlag) {
        CommentOutModel(text, d.spec.opampModel, "OPA");
        // A model of the libraries comes with its own statement; any other name gets an
        // ideal amplifier.
        const std::string known = opampStatement ? opampStatement(d.spec.opampModel) : std::string();
        text += known.empty() ? FormatText(".MODEL %s OPA (Level=1 A=1E8 RoutAC=.5m RoutDC=1m)\r\n", d.spec.opampModel) : known;
    }
    CommentOutModel(text, "RM1", "RES");
    CommentOutModel(text, "CM1", "CAP");
    // The tolerance comes from the value file that the parts were rounded with.
    text += FormatText(".MODEL RM1 RES (R=1 LOT=%s)\r\n", d.resistorFile.tolerance.c_str());
    text += FormatText(".MODEL CM1 CAP (C=1 LOT=%s)\r\n", d.capacitorFile.tolerance.c_str());
    if (!d.activeFlag) {
        CommentOutModel(text, "IM1", "IND");
        text += FormatText(".MODEL IM1 IND (L=1 LOT=%s)\r\n", d.inductorFile.tolerance.c_str());
    }
    target.text = text;
}

// Builds the title text from the captions, the circuit and the figures of the chosen specification
// mode. A circuit name appears if all stages share it; otherwise the word is Mixed.
std::string FilterDescription(const CFilterDesign& d) {
    const FilterSpec& s = d.spec;
    std::string circuit;
    if (d.activeFlag) {
        int first = d.GetStageCircuit(1);
        circuit = kCircuitNames[std::clamp(first, 0, 7)];
        for (int k = 2; k <= d.GetStageCount(); ++k)
            if (d.GetStageCircuit(k) != first) circuit = "Mixed";
    } else {
        circuit = s.passiveForm == 1 ? "Dual" : "Standard";
    }
    std::string text = d.typeCaption + " " + d.responseCaption + " " + circuit + "\r\n";
    const int mode = d.SpecModeOfType();
    // Tested before the mode, because a delay filter keeps its figures in fields of its own.
    if (s.type == kDelay) {
        text += FormatText("Gain=%gdB Order=%d Delay=%gs\r\n", s.delay.gain, s.delay.order, s.delay.delay);
    } else if (mode == 2 && (s.type == kLowPass || s.type == kHighPass)) {
        text += FormatText("Gain=%gdB Cutoff Frequency=%gHz Ripple=%gdB Order=%d\r\n", s.lowHighOrder.gain,
                       s.lowHighOrder.cutoff, s.lowHighOrder.ripple, s.lowHighOrder.order);
    } else if (mode == 2) {
        text += FormatText("Gain=%gdB Center Frequency=%gHz Ripple=%gdB Order=%d Q=%g\r\n", s.bandOrder.gain,
                       s.bandOrder.centre, s.bandOrder.ripple, s.bandOrder.order, s.bandOrder.q);
    } else if (s.type == kLowPass || s.type == kHighPass) {
        const EdgeSpec& e = s.type == kLowPass ? s.lowPass : s.highPass;
        text += FormatText("Passband Gain = %g dB  Passband Ripple (R) = %g dB  Passband Frequency (Fc) = %gHz \r\n"
                       "Stopband Attenuation (A) = %g dB  Stopband Frequency (Fs) = %g Hz\r\n",
                       e.gain, e.ripple, e.passband, e.attenuation, e.stopband);
    } else {
        const BandSpec& b = s.type == kBandpass ? s.bandpass : s.notch;
        text += FormatText("Center Frequency=%gHz Passband Gain=%gdB Passband Ripple (Kp) = %g dB at Passband (PB) = %g Hz  "
                       "Stopband Attenuation (Ks) = %g dB at Stopband (SB) = %g Hz\r\n",
                       b.centre, b.gain, b.ripple, b.passband, b.attenuation, b.stopband);
    }
    if (d.activeFlag)
        text += FormatText("Impedance Scale Factor=%g, and OPAMP model=%s", s.impedanceScale, s.opampModel);
    else
        text += FormatText("Impedance Scale Factor=%g", s.impedanceScale);
    return text;
}

namespace {

// The mantissa cut to its leading digit; rounding up adds one to that digit.
double RoundToOneDigit(double value, bool up) {
    // Zero and negative values go back unchanged, as they have no logarithm. 347 becomes 300
    // downwards and 400 upwards; 950 rounded up becomes 1000.
    if (value <= 0) return value;
    double e = std::floor(std::log10(value));
    double scale = std::pow(10.0, e);
    // The small addition stops a quotient such as 2.9999999999 from being cut to 2. The tolerance
    // in the next step likewise keeps an exact 300 at 300 when rounding up.
    double digit = std::floor(value / scale + 1e-9);
    if (up && digit * scale < value * (1 - 1e-12)) digit += 1;
    return digit * scale;
}

}  // namespace

// Returns the high frequency first and the low one second, the order in which the analysis limits
// are written. For low-pass and high-pass filters with F = 1000 the range is 100000 to 100.
std::pair<double, double> FrequencySweepRange(const CFilterDesign& d) {
    const double F = d.spec.normalisingFrequency;
    switch (d.spec.type) {
    case kLowPass:
    case kHighPass: return {100 * F, 0.1 * F};
    case kDelay: return {2 * F, 0.01 * F};
    default: break;
    }
    const bool mode1 = d.SpecModeOfType() == 1;
    const BandSpec& b = d.spec.type == kBandpass ? d.spec.bandpass : d.spec.notch;
    // In mode 1 the quality factor follows from centre over passband, with 1 standing in for a
    // passband of zero; in the other modes it is given directly.
    double q = mode1 ? (b.passband > 0 ? b.centre / b.passband : 1) : d.spec.bandOrder.q;
    double c = mode1 ? b.centre : F;
    double w = mode1 ? (d.spec.type == kBandpass ? b.stopband : b.passband) : F / q;
    double high, low;
    // Narrow filters get a range on both sides of the centre. With c = 1000 and q = 10 outside
    // mode 1, that is 1200 down to 800.
    if (q > 2) {
        if (mode1) {
            high = c + w;
            low = c - w;
        } else {
            high = c * (1 + 2 / q);
            low = c * (1 - 2 / q);
        }
        // In mode 1 a width of c or more would bring the lower end to zero or below.
        low = std::max(low, 0.001);
    } else {
        // g is the lower band edge for a centre that is the geometric mean of both edges; the
        // upper edge is g + c / q. For c = 1000 and q = 1, g is about 618: half of it rounds down
        // to 300, and twice 1618 rounds up to 4000.
        double g = c * (std::sqrt(4 * q * q + 1) - 1) / (2 * q);
        low = RoundToOneDigit(g / 2, false);
        high = RoundToOneDigit(2 * (g + c / q), true);
        if (low <= 0) low = 1;
    }
    return {high, low};
}

// The corners of the area in which the gain curve must stay, as a closed outline. The result is
// empty outside mode 1 and for types beyond the notch.
std::vector<SpecVertex> SpecPolygon(const CFilterDesign& d) {
    const FilterSpec& s = d.spec;
    if (d.SpecModeOfType() != 1 || s.type < kLowPass || s.type > kNotch) return {};
    const EdgeSpec& e = s.type == kLowPass ? s.lowPass : s.highPass;
    const BandSpec& b = s.type == kBandpass ? s.bandpass : s.notch;
    const bool edges = s.type == kLowPass || s.type == kHighPass;
    const double rp = edges ? e.ripple : b.ripple, a = edges ? e.attenuation : b.attenuation;
    // The lower bound keeps the logarithm finite when the gain is zero.
    const double G = 20 * std::log10(std::max(s.linearGain, 1e-300));
    // An even-order equiripple response starts at the top of its ripple band.
    const bool evenRipple = (s.response == kChebyshev || s.response == kElliptic) && d.orderUsed % 2 == 0;
    // T is the upper limit in the passband and T - rp the lower. With a gain of 0 dB and 3 dB
    // ripple, an even order runs between 3 and 0, an odd one between 0 and -3.
    const double T = G + (evenRipple ? rp : 0);
    auto at = [](double f, double y) { return SpecVertex{f, 0, y, 0}; };
    // The second number of a vertex is 1 for the plot's left edge and 2 for its right, in place of
    // a frequency; a 1 in the last means the bottom edge in place of a level.
    auto left = [&](double y) { return SpecVertex{0, 1, y, 0}; };
    auto right = [&](double y) { return SpecVertex{0, 2, y, 0}; };
    auto bottom = [](double f) { return SpecVertex{f, 0, 0, 1}; };
    std::vector<SpecVertex> v;
    switch (s.type) {
    // Goes along the top to the stopband edge, down by the attenuation and out to the right, then
    // back along the bottom and up at the passband edge to the lower ripple limit.
    case kLowPass:
        v = {left(T), at(e.stopband, T), at(e.stopband, T - a), right(T - a), SpecVertex{0, 2, 0, 1}, bottom(e.passband),
             at(e.passband, T - rp), left(T - rp)};
        break;
    case kHighPass:
        v = {left(T - a), at(e.stopband, T - a), at(e.stopband, T), right(T), right(T - rp), at(e.passband, T - rp),
             bottom(e.passband), SpecVertex{0, 1, 0, 1}};
        break;
    // The upper limit is raised between the two stopband edges; the lower one stands between the
    // passband edges and drops to the bottom on both sides.
    case kBandpass:
        v = {left(T - a), at(b.stopLow, T - a), at(b.stopLow, T), at(b.stopHigh, T), at(b.stopHigh, T - a), right(T - a),
             SpecVertex{0, 2, 0, 1}, bottom(b.passHigh), at(b.passHigh, T - rp), at(b.passLow, T - rp),
             bottom(b.passLow), SpecVertex{0, 1, 0, 1}};
        break;
    // The upper limit dips between the stopband edges, and the lower one falls to the bottom
    // between the passband edges.
    default:
        v = {left(T), at(b.stopLow, T), at(b.stopLow, T - a), at(b.stopHigh, T - a), at(b.stopHigh, T), right(T),
             right(T - rp), at(b.passHigh, T - rp), bottom(b.passHigh), bottom(b.passLow), at(b.passLow, T - rp),
             left(T - rp)};
        break;
    }
    // Repeats the first corner so that the outline closes.
    v.push_back(v.front());
    return v;
}

// Replaces the analysis limits and curve rows of the document with those for this filter; rows
// entered before are lost.
void SetupFilterAnalysis(const CFilterDesign& d, CircuitDocument& doc) {
    const std::pair<double, double> range = FrequencySweepRange(d);
    const double high = range.first, low = range.second;
    AnalysisSetup& ac = doc.analyses[1];
    ac.limits[0] = FormatText("%.10g,%.10g", high, low);
    ac.limits[1] = std::to_string(d.options.dataPoints);
    ac.options = 0x2078;
    ac.rows.clear();
    // The equal resistors RL and RS halve the voltage of a passive ladder in its passband, so its
    // output is doubled to show the filter's own gain.
    const std::string out = d.activeFlag ? "V(OUT)" : "2*V(OUT)";
    static const char* const defines[5] = {"LP", "HP", "BP", "BR", "AP"};
    int group = 0;
    auto row = [&](const std::string& y) {
        CurveRowRecord& r = ac.rows.emplace_back();
        r.alias = -1;
        r.options = 128;
        r.xExpression = "f";
        r.yExpression = y;
        r.xRange = FormatText("%g,%g", high, low);
        r.yRange = "AUTO";
        // The group number was raised before the call, so separate plots are numbered from 1
        // upwards in the order gain, phase, delay, without gaps for those switched off. Otherwise
        // all curves share plot 1.
        r.plotGroup = static_cast<char>('0' + (d.options.separatePlots ? group : 1));
        return &r;
    };
    if (d.options.plotGain) {
        ++group;
        row("DB(" + out + ")");
        // The second gain curve plots the name for the filter's type in the same plot as the
        // circuit's, and is added only if the polynomial texts are drawn too.
        if (d.options.savePolynomialText) row(std::string("DB(") + defines[std::clamp(d.spec.type, 0, 4)] + ")");
    }
    if (d.options.plotPhase) {
        ++group;
        row("PH(" + out + ")");
    }
    if (d.options.plotGroupDelay) {
        ++group;
        row("GD(" + out + ")");
    }
}

}  // namespace ob7::filters
