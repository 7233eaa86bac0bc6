#include "schematic/characteristic_circuits.h"

#include "libraries/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "foundation/numbers.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "netlist/netlist_circuit.h"
#include "schematic/source_value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ob7 {

namespace {

// Curve option bits: linear X, linear Y.
constexpr int kLinX = 0x40, kLinY = 0x80;

const AttrNode* Attr(const CircuitObject& part, int id) { return part.FindAttr(id); }

// The PART of the dialog's part, as the curves name it.
std::string NameOf(const CircuitObject& part)
{
    const AttrNode* a = Attr(part, ATTR_PART);
    return a ? a->value : std::string();
}

// Laplace (31-34), frequency-table (43-46) and Z-transform (131-134) sources.
bool IsTransferSource(int type)
{
    return (type >= 31 && type <= 34) || (type >= 43 && type <= 46) || (type >= 131 && type <= 134);
}

bool IsDigitalSource(int type)
{
    return type == CT_STIM || type == CT_FSTIM || type == CT_DIGITAL_SWITCH || type == CT_DIGITAL_STATE;
}

bool IsPKind(int type) { return type == CT_PNP || type == CT_PNP4 || type == CT_PJFET || type == CT_PMOS; }

std::string Fmt(const char* format, const std::string& a, const std::string& b = {})
{
    char text[256];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return text;
}

std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Lays the test circuit out left to right: every part gets a column of its own, and its
// pins join their nodes through node names written at the pins (ground through a ground
// part), so the wiring does not depend on the shapes' pin places.
class TestCircuit {
public:
    TestCircuit() : doc_(std::make_unique<CircuitDocument>()) { doc_->path = "Characteristic"; }

    // A part of the named component with its PART (and VALUE when given); its pins join
    // the nodes named in order ("0" is ground).
    CircuitObject* Part(const char* component, const std::string& name, const std::string& value,
                        const std::vector<std::string>& nodes, int rotation = 0)
    {
        ComponentDef* def = FindComponentByName(component, nullptr, false);
        if (!def)
            return nullptr;
        CircuitObject& part = doc_->AddPart(def, x_, 10);
        part.rotation = static_cast<int16_t>(rotation);
        x_ += 14;
        if (!name.empty())
            part.SetAttr(ATTR_PART, name);
        if (!value.empty())
            part.SetAttr(ATTR_VALUE, value);
        Connect(part, nodes);
        return &part;
    }
    void Connect(const CircuitObject& part, const std::vector<std::string>& nodes)
    {
        for (size_t pin = 0; pin < nodes.size() && static_cast<int>(pin) < part.def->PinCount(); ++pin) {
            int32_t x = 0, y = 0;
            GetPinPosition(part, static_cast<int>(pin), x, y);
            if (nodes[pin] == "0") {
                if (ComponentDef* ground = FindComponentByType(CT_GROUND))
                    doc_->AddPart(ground, x, y);
            } else {
                UpdateNodeLabelFlag(doc_->AddGridText(nodes[pin], x, y));
            }
        }
    }
    // A copy of the dialog's part: its attributes as they stand, its model by name.
    CircuitObject* Copy(const CharacteristicRequest& r, const std::vector<std::string>& nodes)
    {
        CircuitObject& part = doc_->AddPart(r.part->def, x_, 10);
        x_ += 14;
        part.attrs = r.part->attrs;
        if (!r.modelName.empty() && Attr(*r.part, ATTR_MODEL))
            part.SetAttr(ATTR_MODEL, r.modelName);
        Connect(part, nodes);
        return &part;
    }
    CircuitDocument& Doc() { return *doc_; }
    std::unique_ptr<CircuitDocument> Take() { return std::move(doc_); }

private:
    std::unique_ptr<CircuitDocument> doc_;
    int32_t x_ = 4;
};

CurveRowRecord Row(const std::string& x, const std::string& y, const std::string& xRange, const std::string& yRange,
                   int options)
{
    CurveRowRecord row;
    row.alias = -1;
    row.plotGroup = '1';
    row.options = options;
    row.xExpression = x;
    row.yExpression = y;
    row.xRange = xRange;
    row.yRange = yRange;
    return row;
}

// DC limits: variable 1 and 2 names and ranges, their methods; the rest as the
// analysis' defaults leave them.
void SetUpDcSweep(AnalysisSetup& s, const std::string& v1, const std::string& range1, int method1,
             const std::string& v2 = {}, const std::string& range2 = {}, int method2 = 0)
{
    s.limits[3] = v1;
    s.limits[2] = range1;
    s.limits[1] = v2;
    s.limits[0] = range2;
    s.limits[4] = "51";
    s.limits[5] = "27";
    s.limits[6] = "1";
    s.sweep[0] = method1;
    s.sweep[1] = v2.empty() ? 0 : method2;
}

void SetUpTransient(AnalysisSetup& s, double range, int widthPixels)
{
    s.limits[0] = Number(range);
    s.limits[1] = Number(range / std::max(widthPixels, 50));
    s.limits[2] = "51";
    s.limits[3] = "27";
}

// A parameter of the model as the grid holds it; the fallback for "undefined" or none.
double ModelValue(const CharacteristicRequest& r, size_t index, double fallback)
{
    if (index >= r.modelTexts.size())
        return fallback;
    int error = 0;
    const double v = ParseNumber(r.modelTexts[index].c_str(), &error);
    return error ? fallback : v;
}

void Bipolar(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out, int type)
{
    const bool p = IsPKind(type);
    const std::string name = NameOf(*r.part);
    AnalysisSetup& dc = t.Doc().analyses[kDc];
    AnalysisSetup& ac = t.Doc().analyses[kAc];
    // The base current flows into the base of an NPN (out of a PNP's, as its value is
    // negative); four-pin transistors get their substrate grounded.
    const std::vector<std::string> pins = {"C", "B", "0", "0"};
    switch (r.plotType) {
    case 0:  // Ic vs. Vce
        out.analysisKind = kDc;
        t.Copy(r, pins);
        t.Part("Voltage Source", "VCC", "10", {"C", "0"});
        t.Part("Current Source", "IB", "1MA", {"0", "B"});
        if (r.firstRun)
            SetUpDcSweep(dc, "VCC", p ? "-5v,0,-.05" : "5v,0,.05", kDcSweepLinear, "IB", p ? "-5ma,0,-.5ma" : "5ma,0,.5ma",
                    kDcSweepLinear);
        dc.rows = {Row(Fmt("Vce(%s)", name), Fmt("Ic(%s)", name), p ? "-5,-.01" : "5,.01", p ? "-150M,50M" : "200ma",
                       kLinX | kLinY)};
        break;
    case 1:  // DC Current Gain
        out.analysisKind = kDc;
        t.Copy(r, pins);
        t.Part("Battery", "V1", p ? "-5" : "5", {"C", "0"});
        t.Part("Current Source", "I1", "1m", {"0", "B"});
        if (r.firstRun)
            SetUpDcSweep(dc, "I1", p ? "-100m,-1u,1.2" : "100m,1u,1.2", kDcSweepLog);
        dc.rows = {Row(Fmt(p ? "ABS(IC(%s))" : "IC(%s)", name), Fmt("IC(%s)/IB(%s)", name, name),
                       p ? "100m,2u" : ".1,1e-6", p ? "250,25" : "100,1", 0)};
        break;
    case 2:  // Vce Saturation Voltage: the base driven at a tenth of the collector current
        // (read through a 0 V source: a formula may not read a current source's current)
        out.analysisKind = kDc;
        t.Copy(r, pins);
        t.Part("Current Source", "IC", p ? "-1MA" : "1MA", {"0", "CI"});
        t.Part("Voltage Source", "VIC", "0", {"CI", "C"});
        t.Part("NFI", "G1", "I(VIC)/10", {"0", "B"});
        if (r.firstRun)
            SetUpDcSweep(dc, "IC", p ? "-1,-1m,1.1" : "1,1m,1.1", kDcSweepLog);
        dc.rows = {Row(Fmt(p ? "abs(ic(%s))" : "ic(%s)", name), Fmt(p ? "Vec(%s)" : "Vce(%s)", name),
                       p ? "1000m,10m" : "90,1m", p ? "500m,0" : "2.5", kLinY)};
        break;
    default:  // Beta vs. Frequency
        out.analysisKind = kAc;
        t.Copy(r, pins);
        t.Part("Battery", "V1", p ? "-10" : "10", {"C", "0"});
        t.Part("Current Source", "IB", p ? "DC -1m ac 1" : "DC 1m ac 1", {"0", "B"});
        if (r.firstRun) {
            ac.limits[0] = "1E9,1e3";
            ac.limits[1] = "201";
            ac.limits[2] = "27";
            ac.limits[3] = "1";
        }
        ac.options = 0x2000 | 120;
        ac.rows = {Row("F", Fmt("db(IC(%s)/IB(%s))", name, name), "1E9,1e3", "60,-40", kLinY)};
        break;
    }
}

void FieldEffect(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out, int type)
{
    const bool p = IsPKind(type);
    const std::string name = NameOf(*r.part);
    AnalysisSetup& dc = t.Doc().analyses[kDc];
    out.analysisKind = kDc;
    // Drain, gate, source (and bulk) at ground.
    t.Copy(r, {"D", "G", "0", "0"});
    const bool mos = type == CT_NMOS || type == CT_PMOS;
    t.Part("Voltage Source", "VGG", mos ? "DC 1" : "DC 0", {"G", "0"});
    t.Part("Voltage Source", "VDD", p ? "DC -10" : "DC 10", {"D", "0"});
    if (r.firstRun) {
        if (mos)
            SetUpDcSweep(dc, "VDD", p ? "-20,0,-.2" : "20,0,.2", kDcSweepLinear, "VGG", p ? "-8,0,-1" : "8,0,1",
                    kDcSweepLinear);
        else
            SetUpDcSweep(dc, "VDD", p ? "-20,0,-.2" : "10,0,.1", kDcSweepLinear, "VGG", p ? "2,0,.5" : "-2,0,-0.5",
                    kDcSweepLinear);
    }
    const char* xRange = mos ? (p ? "-20,0" : "20") : (p ? "-15,0" : "10");
    // The drain current's axis scales to the curves: a fixed one (20 A for MOSFETs) hides
    // the milliamperes of a small device.
    const char* yRange = "Auto";
    dc.rows = {Row(Fmt("VDS(%s)", name), Fmt("ID(%s)", name), xRange, yRange, kLinX | kLinY)};
}

// A source alone, loaded by 1 ohm when it gives a current: its waveform over the time its
// value or model asks for.
void Source(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out, int type)
{
    const std::string name = NameOf(*r.part);
    const bool current = type == CT_ISPICE || type == CT_ISOURCE;
    AnalysisSetup& tr = t.Doc().analyses[kTransient];
    out.analysisKind = kTransient;
    double range = 0;
    if (type == CT_PULSE || type == CT_SINE) {
        t.Copy(r, {"A", "0"});
        // Twice the pulse period P5, or two periods of the sine frequency F.
        range = type == CT_PULSE ? 2 * ModelValue(r, 6, 1e-6) : 2 / ModelValue(r, 0, 1e6);
    } else {
        const AttrNode* value = Attr(*r.part, ATTR_VALUE);
        const std::string text = value ? value->value : "";
        t.Part(current ? "Current Source" : "Voltage Source", name, text, {"A", "0"});
        if (current)
            t.Part("Resistor", "R1", "1", {"A", "0"});
        range = SourcePlotTimeRange(text);
    }
    if (!(range > 0) || !std::isfinite(range))
        range = 1e-6;
    if (r.firstRun)
        SetUpTransient(tr, range, r.plotWidthPixels);
    // A SPICE source's value may be anything from microvolts to kilovolts: its axis
    // scales to the waveform.
    const char* yRange = type == CT_PULSE ? "8,-2" : type == CT_SINE ? "1,-1" : "Auto";
    tr.rows = {Row("T", Fmt(current ? "I(%s)" : "V(%s)", name), tr.limits[0], yRange, kLinX | kLinY)};
}

// An opamp's open-loop gain: driven at its plus input (its minus input grounded) from
// ±15 V supplies; the output's level in dB against frequency.
void Opamp(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out)
{
    AnalysisSetup& ac = t.Doc().analyses[kAc];
    out.analysisKind = kAc;
    t.Doc().text += "\r\n.MODEL PULSE PUL (VONE=10 P1=1U P2=1.01U P3=5U P4=5.01U P5=10U)";
    CircuitObject* pulse = t.Part("Pulse Source", "PULSE$", {}, {"IN", "0"});
    if (pulse)
        pulse->SetAttr(ATTR_MODEL, "PULSE");
    t.Part("Battery", "V4_BAT$", "15", {"VCC", "0"});
    t.Part("Battery", "V5_BAT$", "15", {"0", "VEE"});
    // Plus input, minus input, VEE, output, VCC.
    t.Copy(r, {"IN", "0", "VEE", "out", "VCC"});
    if (r.firstRun) {
        ac.limits[0] = "1E9,.1";
        ac.limits[1] = "201";
        ac.limits[2] = "27";
        ac.limits[3] = "2";
    }
    ac.options = 0x2000 | 120;
    ac.rows = {Row("F", "db(V(out))", "1e+009,.1", "150,-100", kLinY)};
}

// A Laplace, frequency-table or Z-transform source between an input (a pulse voltage or
// a current) and an output (a voltage, or a current into 1 ohm): its Bode plot or its
// step response. The Z-transform kinds run on a slower time scale.
void TransferSource(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out, int type)
{
    const int kind = type > 100 ? type - 100 : type > 40 ? type - 12 : type;  // 31..34
    const bool z = type > 100;
    const bool currentOut = kind == 31 || kind == 32, currentIn = kind == 32 || kind == 34;
    // Output plus and minus, then the input (a current input's measuring branch). A
    // current output is the part itself, named OUT; a voltage output the node OUT.
    const std::string load = currentOut ? "LOAD" : "OUT";
    CircuitObject* part = t.Copy(r, {load, "0", "IN", "0"});
    if (part && currentOut)
        part->SetAttr(ATTR_PART, "OUT");
    if (currentIn) {
        t.Part("Current Source", "In", z ? "AC 1 pulse 0 1 100u 0 0 500u 1m" : "AC 1 pulse 0 1 100n 0 0 500n 1u",
               {"0", "IN"});
    } else {
        CircuitObject* pulse = t.Part("Pulse Source", "PULSE", {}, {"IN", "0"});
        if (pulse)
            pulse->SetAttr(ATTR_MODEL, "PULSE");
    }
    if (currentOut)
        t.Part("Resistor", "R1", "1", {load, "0"});
    t.Doc().text = z ? ".MODEL PULSE PUL (VONE=1 P1=0 P2=10u P3=520u P4=530u P5=1m)"
                     : ".MODEL PULSE PUL (VONE=1 P2=100N P4=500N)";
    // A current output is read in its load (a four-pin part has no current of its own).
    const std::string output = currentOut ? "I(R1)" : "V(OUT)", input = currentIn ? "I(In)" : "V(IN)";
    if (r.plotType == 0) {
        AnalysisSetup& ac = t.Doc().analyses[kAc];
        out.analysisKind = kAc;
        if (r.firstRun) {
            ac.limits[0] = z ? "10k,1" : "1e9,1khz";
            ac.limits[1] = "400";
            ac.limits[2] = "27";
            ac.limits[3] = "1";
        }
        ac.options = (z ? 0x1000 : 0x2000) | 120;
        const char* xRange = z ? "10000,1" : "1000000000,1000";
        ac.rows = {Row("F", Fmt("dB(%s)", output), xRange, "20,-80", z ? kLinX | kLinY : kLinY),
                   Row("F", Fmt("PH(%s)", output), xRange, "0,-200", z ? kLinX | kLinY : kLinY)};
    } else {
        AnalysisSetup& tr = t.Doc().analyses[kTransient];
        out.analysisKind = kTransient;
        if (r.firstRun) {
            tr.limits[0] = z ? "2m" : "1u";
            tr.limits[1] = z ? "2u" : "0";
            tr.limits[2] = "512";
            tr.limits[3] = "27";
        }
        const char* xRange = z ? "2m" : "1e-6";
        tr.rows = {Row("T", input, xRange, "3,-2", kLinX | kLinY), Row("T", output, xRange, "3,-2", kLinX | kLinY)};
    }
}

// The transient a function source or a digital part is watched over: the edited
// circuit's own range, else the fallback; the step the circuit's, else a thousandth.
void CircuitTransient(const CharacteristicRequest& r, AnalysisSetup& tr, const char* fallback, bool ownStep)
{
    tr.limits[0] = r.circuitTimeRange.empty() ? fallback : r.circuitTimeRange;
    tr.limits[1] = ownStep && !r.circuitMaxStep.empty() ? r.circuitMaxStep : "(" + tr.limits[0] + ")/1000";
    tr.limits[2] = "51";
    tr.limits[3] = "27";
}

// A function source (NFI, NFV) or a user source alone: its output over time.
void FunctionSource(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out, int type)
{
    AnalysisSetup& tr = t.Doc().analyses[kTransient];
    out.analysisKind = kTransient;
    t.Copy(r, {"OUT", "0"});
    // A current source drives 1 ohm, so that its current shows as the voltage.
    if (type == 35)
        t.Part("Resistor", "R1", "1", {"OUT", "0"});
    if (r.firstRun) {
        if (type == CT_USER_SOURCE) {
            tr.limits[0] = "3u";
            tr.limits[1] = "(3u)/1000";
            tr.limits[2] = "51";
            tr.limits[3] = "27";
        } else {
            CircuitTransient(r, tr, "3u", false);
        }
    }
    tr.rows = {Row("T", "V(OUT)", tr.limits[0], "Auto", kLinX | kLinY)};
}

// A magnetic core on one inductor, driven by a slow sine through a small resistor: the
// flux density against the field of its hysteresis loop.
void Core(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out)
{
    AnalysisSetup& tr = t.Doc().analyses[kTransient];
    out.analysisKind = kTransient;
    CircuitObject* sine = t.Part("Sine Source", "V1", {}, {"S", "0"});
    if (sine)
        sine->SetAttr(ATTR_MODEL, "V1");
    t.Part("Resistor", "R1", ".2", {"S", "L"});
    t.Part("Inductor", "L1", "1 IC=1", {"L", "0"});
    CircuitObject* core = t.Copy(r, {});
    if (core) {
        // One inductor, and the first of a list of couplings.
        core->SetAttr(ATTR_INDUCTORS, "L1");
        if (AttrNode* coupling = core->FindAttr(ATTR_COUPLING))
            coupling->value = coupling->value.substr(0, coupling->value.find_first_of(" ,"));
    }
    t.Doc().text += "\r\n.MODEL V1 SIN (F=1 RS=0.0001)";
    if (r.firstRun) {
        tr.limits[0] = "1.5";
        tr.limits[1] = "1";
        tr.limits[2] = "51";
        tr.limits[3] = "27";
    }
    // The loop's size follows the core's model: both axes scale to it.
    tr.rows = {Row("H(L1)", "B(L1)", "Auto", "Auto", kLinX | kLinY)};
}

// A digital source alone: the states of its outputs over time, one curve a pin, over the
// whole run (its events may lie anywhere in it).
void Digital(const CharacteristicRequest& r, TestCircuit& t, CharacteristicCircuit& out)
{
    AnalysisSetup& tr = t.Doc().analyses[kTransient];
    out.analysisKind = kTransient;
    const int pins = r.part->def->PinCount();
    std::vector<std::string> nodes;
    for (int i = 1; i <= pins; ++i)
        nodes.push_back(std::to_string(i));
    t.Copy(r, nodes);
    if (r.firstRun)
        CircuitTransient(r, tr, "10u", true);
    tr.rows.clear();
    for (int i = 1; i <= pins; ++i)
        tr.rows.push_back(Row("T", "D(" + std::to_string(i) + ")", "Auto", "N/A", kLinX | kLinY));
}

}  // namespace

std::vector<std::string> CharacteristicPlotTypes(int type)
{
    switch (type) {
    case CT_BATTERY: case CT_PULSE: case CT_USER_SOURCE: case CT_SINE: case CT_VSPICE: case CT_ANALOG_STATE:
        return {"Voltage vs. Time"};
    case CT_DIODE:
        return {"If vs. Vf"};
    case CT_NPN: case CT_PNP: case CT_NPN4: case CT_PNP4:
        return {"Ic vs. Vce", "DC Current Gain", "Vce Saturation Voltage", "Beta vs. Frequency"};
    case CT_PMOS: case CT_NMOS: case CT_PJFET: case CT_NJFET: case CT_GAASFET:
        return {"Vds vs. Id"};
    case CT_ISPICE: case CT_ISOURCE:
        return {"Current vs. Time"};
    case CT_OPAMP:
        return {"Bode Plot"};
    case 35: case 37:  // NFI, NFV
        return {"Plot"};
    case CT_STIM: case CT_FSTIM: case CT_DIGITAL_SWITCH: case CT_DIGITAL_STATE:
        return {"State vs. Time"};
    case CT_CORE:
        return {"BH"};
    default:
        return IsTransferSource(type) ? std::vector<std::string>{"Bode", "Step Response"} : std::vector<std::string>{};
    }
}

CharacteristicCircuit BuildCharacteristicCircuit(const CharacteristicRequest& r)
{
    CharacteristicCircuit out;
    if (!r.part || !r.part->def)
        return out;
    const int type = r.part->def->type;
    const std::vector<std::string> types = CharacteristicPlotTypes(type);
    if (r.plotType < 0 || r.plotType >= static_cast<int>(types.size()))
        return out;
    out.title = types[static_cast<size_t>(r.plotType)];
    // Sources given by their values and the Laplace, table and Z-transform kinds need no
    // model; nor do digital sources, whose I/O model the compiler finds itself.
    const bool needsModel = type != CT_BATTERY && type != CT_VSPICE && type != CT_ISPICE && type != CT_ISOURCE &&
                            type != CT_USER_SOURCE && type != CT_ANALOG_STATE && type != 35 && type != 37 &&
                            !IsTransferSource(type) && !IsDigitalSource(type);
    if (needsModel && r.modelText.empty())
        return out;
    TestCircuit t;
    t.Doc().text = r.modelText;
    const std::string name = NameOf(*r.part);
    switch (type) {
    case CT_DIODE: {
        out.analysisKind = kDc;
        t.Part("Battery", "V1", "10", {"A", "0"});
        t.Copy(r, {"A", "0"});
        AnalysisSetup& dc = t.Doc().analyses[kDc];
        if (r.firstRun)
            SetUpDcSweep(dc, "V1", "2,.4,.01", kDcSweepLinear);
        dc.rows = {Row(Fmt("V(%s)", name), Fmt("I(%s)", name), "2", "8.41659,5.08914e-006", kLinX)};
        break;
    }
    case CT_NPN: case CT_PNP: case CT_NPN4: case CT_PNP4:
        out.title += " $Temperature";
        Bipolar(r, t, out, type);
        break;
    case CT_PMOS: case CT_NMOS: case CT_PJFET: case CT_NJFET: case CT_GAASFET:
        FieldEffect(r, t, out, type);
        break;
    case CT_OPAMP:
        Opamp(r, t, out);
        break;
    case 35: case 37: case CT_USER_SOURCE:
        FunctionSource(r, t, out, type);
        break;
    case CT_CORE:
        Core(r, t, out);
        break;
    default:
        if (IsDigitalSource(type))
            Digital(r, t, out);
        else if (IsTransferSource(type))
            TransferSource(r, t, out, type);
        else
            Source(r, t, out, type);
        break;
    }
    out.doc = t.Take();
    return out;
}

double SourcePlotTimeRange(const std::string& value)
{
    const SourceFields f = ParseSourceValue(value);
    auto p = [&](int k) {
        int error = 0;
        const double v = ParseNumber(f.params[static_cast<size_t>(k)].c_str(), &error);
        return error ? 0.0 : v;
    };
    double range = 0;
    switch (f.format) {
    case kFormatNone: range = 100; break;
    case kFormatPulse: range = 2 * p(6); break;
    case kFormatSin: case kFormatSffm: range = p(2) != 0 ? 2 / p(2) : 1e-6; break;
    case kFormatExp: range = p(2) + p(4) + 5 * (p(3) + p(5)); break;
    case kFormatPwl: {
        // The last time of the pairs "t1,v1 t2,v2 ...".
        std::string pairs = f.pwl;
        std::replace(pairs.begin(), pairs.end(), ',', ' ');
        std::replace(pairs.begin(), pairs.end(), '(', ' ');
        std::replace(pairs.begin(), pairs.end(), ')', ' ');
        std::vector<std::string> words;
        for (size_t i = 0; i < pairs.size();) {
            const size_t start = pairs.find_first_not_of(" \t\r\n", i);
            if (start == std::string::npos)
                break;
            const size_t end = pairs.find_first_of(" \t\r\n", start);
            words.push_back(pairs.substr(start, end - start));
            i = end == std::string::npos ? pairs.size() : end;
        }
        int error = 0;
        range = words.size() >= 2 ? ParseNumber(words[words.size() - 2].c_str(), &error) : 1;
        if (error)
            range = 1;
        break;
    }
    default: break;
    }
    return range > 0 ? range : 1e-6;
}

}  // namespace ob7
