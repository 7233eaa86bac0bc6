// Digital parts in the SPICE export: U devices in the digital-primitive syntax, with
// their digital supply nodes, pin nodes, timing and I/O models and delay options, the
// N and O interface devices and the stimulus generators. SPICE 2G has no digital
// simulation: there every digital part is the comment block of unsupported parts.

#include <cctype>

#include "libraries/attribute_ids.h"
#include "foundation/numbers.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/export/export_context.h"
#include "netlist/netlist_reader.h"
#include "sim/digital/stimulus.h"

namespace ob7 {

namespace {

// Appends the pieces of one part's card to `line.text`; nothing is returned or rolled back, so
// whether a part can be written must be settled before the first append. It holds references only,
// so the export, the line and the part must outlive it.
struct DigitalCard {
    SpiceExport& ex;
    ExportLine& line;
    const NetlistPart& p;
    int index;

    // When GetPartText reports an error, its result is dropped and the text PartAttr gives is used
    // instead.
    std::string Text(int id) const {
        int error = 0;
        std::string t = GetPartText(ex.c, p, id, &error);
        return error ? PartAttr(p, id) : t;
    }
    std::string PinNode(size_t pin) const {
        // A pin index past the part's node list gives node "0", so callers may ask for a fixed
        // number of pins without checking the list first.
        if (pin >= p.pinNodes.size()) return "0";
        return NodeNameForExport(ex, p.pinNodes[pin], p.scope, IsDigitalPin(p, static_cast<int>(pin)) ? 1 : 0);
    }
    int Data1() const { return p.object.def ? p.object.def->data1 : 0; }
    // The size a gate's or converter's card carries: the definition's Data1, unless the
    // part's own pins, which the analysis takes, disagree with it (a damaged definition).
    // The reader takes as many nodes as the size gives. 0 when no size gives the pins.
    int SizeForPins() const {
        const int pins = PinCount();
        ComponentDef probe;
        probe.type = p.type;
        probe.data2 = p.object.def ? p.object.def->data2 : 0;
        // The probe is a bare definition with just the fields set here, so that sizes can be tried
        // without touching the part's own definition.
        probe.data1 = static_cast<int16_t>(Data1());
        if (probe.data1 > 0 && GetPinCount(probe) == pins) return probe.data1;
        probe.data1 = 1;
        // Takes it that each unit of size adds one pin. If size 1 has 2 pins, one pin is there at
        // any size, and a part with 5 pins gets 5 - (2 - 1) = 4.
        const int size = pins - (GetPinCount(probe) - 1);
        // The upper bound also keeps the size within the int16_t it is cast to below.
        if (size < 1 || size > 4096) return 0;
        probe.data1 = static_cast<int16_t>(size);
        // The pin count is worked out again for the derived size, because a type whose pins do not
        // grow by one per unit would otherwise get a size that does not fit its nodes.
        return GetPinCount(probe) == pins ? size : 0;
    }
    int PinCount() const { return static_cast<int>(p.pinNodes.size()); }
    int CountKind(char kind) const { return p.object.def ? CountPinsOfKind(*p.object.def, kind) : 0; }

    void Name() { line.text += SpiceNameOfPart(ex, index) + " "; }
    void Supply(int id, const char* fallback) {
        std::string text = Text(id);
        if (text.empty()) text = fallback;
        // The lookup is made in upper case and in the part's scope, while the card gets the text
        // as it was entered. A supply name with no node in the circuit becomes "0"; this holds for
        // the fallback names too.
        if (FindNodeByName(ex.c, UpperText(text), p.scope) == 0) text = "0";
        line.text += text + " ";
    }
    void Nodes() {
        Supply(ATTR_POWER_NODE, "$G_DPWR");
        Supply(ATTR_GROUND_NODE, "$G_DGND");
        for (size_t i = 0; i < p.pinNodes.size(); ++i) line.text += " " + PinNode(i);
        // Ends the first line of the card, so whatever follows must begin with "+"; Models(true)
        // does that.
        line.text += "\n";
    }
    // `continuation` is false for the interface devices, whose I/O model stays on the line already
    // begun.
    void Models(bool continuation) {
        if (continuation) line.text += "+ ";
        const ComponentTypeRow& row = ComponentTypeTable[p.type];
        bool timing = false;
        for (int id : row.defaultAttrs) timing = timing || id == ATTR_TIMING_MODEL;
        // The timing model is written just for types that have a model type and list the attribute
        // among their defaults. The I/O model is always written, as IO_STD when the part names
        // none.
        if (row.modelType >= 0 && timing) {
            const std::string model = Text(ATTR_TIMING_MODEL);
            line.text += (model.empty() ? std::string("Model") : model) + " ";
        }
        const std::string io = Text(ATTR_IO_MODEL);
        line.text += io.empty() ? std::string("IO_STD") : io;
    }
    void AttrParam(int id, const char* prefix, const char* fallback, const char* separator) {
        std::string text = Text(id);
        if (text.empty()) text = fallback;
        // With neither a text nor a fallback nothing is written, not even the prefix or separator,
        // so an optional parameter leaves no trace.
        if (!text.empty()) line.text += prefix + text + separator;
    }
    void IoLevel() { AttrParam(ATTR_IO_LEVEL, " IO_LEVEL=", "", ""); }
    void Delays() {
        IoLevel();
        const std::string delay = Text(ATTR_MNTYMXDLY);
        if (!delay.empty()) line.text += " MNTYMXDLY=" + delay;
        line.text += "\n";
    }
    // The expression of a LOGICEXP, PINDLY or CONSTRAINT part, its pin names written as
    // the nodes they lie on.
    void PinExpression(int id) {
        const ComponentDef* def = p.object.def;
        // The text and the pin names are both put in upper case, so the match ignores case; words
        // that are no pin name pass through in upper case.
        std::string text = UpperText(Text(id));
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_') {
                size_t e = i;
                while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_' || text[e] == '$'))
                    ++e;
                std::string word = text.substr(i, e - i);
                for (int pin = 0; def && pin < def->PinCount(); ++pin)
                    if (UpperText(GetPinName(*def, pin)) == word) word = UpperText(PinNode(static_cast<size_t>(pin)));
                out += word;
                i = e;
            } else {
                out += text[i++];
            }
        }
        line.text += "+ " + out + "\n";
    }
};

}  // namespace

// Returns 0 on every path, also when the part is written as unsupported; the result is the text
// added to `line`.
int WriteDigitalPart(SpiceExport& ex, ExportLine& line, int part) {
    const NetlistPart& p = ex.c.parts[static_cast<size_t>(part)];
    if (!ex.HoldsDigital() || p.type == CT_DIGITAL_SWITCH) {
        WriteUnsupportedPart(ex, line, part);
        return 0;
    }
    DigitalCard d{ex, line, p, part};
    const char* primitive = ComponentTypeTable[p.type].definitionName;
    const int t = p.type;
    if (t == CT_DINPUT || t == CT_DOUTPUT) {
        d.Name();
        // The pin after the analog nodes is the digital one: an input device writes pins 0 to 2
        // and then DGTLNET from pin 3, an output device pins 0 and 1 and then DGTLNET from pin 2.
        const int pins = t == CT_DINPUT ? 3 : 2;
        for (int i = 0; i < pins; ++i) line.text += d.PinNode(static_cast<size_t>(i)) + " ";
        AppendModelName(ex, line, part, false);
        line.text += " DGTLNET=" + d.PinNode(static_cast<size_t>(pins)) + " ";
        d.Models(false);
        if (t == CT_DINPUT) d.AttrParam(ATTR_IS, " IS=", "", " ");
        line.text += "\n";
        return 0;
    }
    // Leaves the line open after the models, so that each case can add its parameters; the case
    // must then end the line itself, through Delays() or a newline.
    auto gate = [&](const std::string& head) {
        d.Name();
        line.text += head + " ";
        d.Nodes();
        d.Models(true);
    };
    switch (t) {
    case CT_ADC: case CT_DAC:
    case CT_AND: case CT_NAND: case CT_OR: case CT_NOR: case 80: case 81: case 82: case 83:
        // The size is found before gate() appends anything. With 0 the line is still untouched and
        // the part goes to the unsupported comment below.
        if (const int size = d.SizeForPins()) {
            gate(Fmt("%s(%d)", primitive, size));
            d.Delays();
            return 0;
        }
        break;
    case CT_BUF: case CT_INV: case CT_XOR: case CT_NXOR: case CT_BUF3: case 79: case 84: case CT_NXOR3: case CT_DLYLINE:
        gate(primitive);
        d.Delays();
        return 0;
    case 66: case 67: case 72: case 73: case 86: case 87: case 92: case 93:
    case CT_JKFF: case CT_DFF: case CT_SRFF: case CT_DLTCH:
        gate(Fmt("%s(1)", primitive));
        d.Delays();
        return 0;
    case 68: case 69: case 70: case 71: case 74: case 75: case 76: case 77: case 88: case 89: case 90: case 91:
        gate(Fmt("%s(%d,1)", primitive, d.Data1()));
        d.Delays();
        return 0;
    case CT_PULLUP: case CT_PULLDN:
        gate(Fmt("%s(%d)", primitive, d.PinCount()));
        d.IoLevel();
        line.text += "\n";
        return 0;
    case CT_STIM: case CT_DIGITAL_STATE: {
        // A digital state is written as a stimulus with the fixed format "1" and, below, a single
        // value at time 0: the value 1 gives "+ 0 1".
        const std::string format = t == CT_DIGITAL_STATE ? std::string("1") : d.Text(ATTR_FORMAT);
        gate(Fmt("STIM(%d,%s)", format.empty() ? 0 : StimulusFormatWidth(format), format.c_str()));
        d.IoLevel();
        const std::string step = d.Text(ATTR_TIMESTEP);
        int error = 0;
        // A step that is empty, zero or not a number is left out; otherwise the user's own text is
        // written, not the parsed number.
        if (!step.empty() && ParseNumber(step.c_str(), &error) != 0 && !error) line.text += " TIMESTEP=" + step;
        line.text += "\n";
        if (t == CT_DIGITAL_STATE) d.AttrParam(ATTR_VALUE, "+ 0 ", "", " ");
        else d.AttrParam(ATTR_COMMAND, "+ ", "", " ");
        line.text += "\n";
        return 0;
    }
    case CT_FSTIM:
        gate(Fmt("%s(%d)", primitive, d.PinCount()));
        d.AttrParam(ATTR_FILE, " FILE=", "FILE", " ");
        d.IoLevel();
        d.AttrParam(ATTR_SIGNAMES, " SIGNAMES=", "", " ");
        line.text += "\n";
        return 0;
    case CT_LOGICEXP:
        gate(Fmt("%s(%d,%d)", primitive, d.CountKind('i'), d.CountKind('o')));
        d.Delays();
        d.PinExpression(ATTR_LOGIC);
        return 0;
    case CT_PINDLY:
        gate(Fmt("%s(%d,%d,%d)", primitive, d.CountKind('i'), d.CountKind('e'), d.CountKind('r')));
        d.Delays();
        d.PinExpression(ATTR_PINDELAY);
        return 0;
    case CT_CONSTRAINT:
        gate(Fmt("%s(%d)", primitive, p.object.def ? p.object.def->PinCount() : 0));
        d.Delays();
        d.PinExpression(ATTR_CONSTRAINT);
        return 0;
    default:
        // Data1 is the first count and the remaining pins the second: 14 of 22 pins gives (14,8).
        // The test keeps both counts at least 1.
        if (t >= 101 && t <= 112 && d.Data1() > 0 && d.Data1() < d.PinCount()) {
            gate(Fmt("%s(%d,%d)", primitive, d.Data1(), d.PinCount() - d.Data1()));
            // FILE and DATA each take a continuation line of their own, and only when set. The
            // models line is therefore closed here, and a fresh "+" is needed before the delay
            // options.
            line.text += "\n";
            d.AttrParam(ATTR_FILE, "+ FILE=", "", "\n");
            d.AttrParam(ATTR_DATA, "+ DATA=", "", "\n");
            line.text += "+";
            d.Delays();
            return 0;
        }
        break;
    }
    // No primitive of the dialect (the bidirectional transfer gates among them), or pins
    // that no card of the primitive carries: the part's data stay in a comment.
    WriteUnsupportedPart(ex, line, part);
    return 0;
}

}  // namespace ob7
