// Independent SPICE sources (V, I) with their value texts, and the controlled sources
// E, F, G, H in their linear and POLY forms.

#include <algorithm>
#include <array>
#include <cctype>

#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "netlist/compiler/compiler_internal.h"
#include "sim/devices/display_devices.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/poly_source.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/resistor.h"

namespace ob7 {

// Batteries, SPICE V and I sources, current sources and analog state sources: one
// VALUE text each. A battery and an analog state source are voltage sources (an analog
// state source from its pin to ground), a current source a SPICE current source.
int BuildIndependentSource(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    const bool analogState = p.type == CT_ANALOG_STATE;
    if (p.pinNodes.size() < (analogState ? 1u : 2u)) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    const bool current = p.type == CT_ISPICE || p.type == CT_ISOURCE;
    const int negative = analogState ? 0 : p.pinNodes[1];
    if (analogState) cc.hasGround = true;
    SpiceSource* s = AddSpiceSource(p.pinNodes[0], negative, current ? CT_ISPICE : kSpiceVoltageSource, 0);
    if (int code = AttachDeviceToPart(cc, part, s)) return code;
    return ParseSourceValueText(cc, part, s, PartAttr(p, ATTR_VALUE));
}

// Pulse and sine sources take every value from their PUL or SIN model. A sine source
// whose model has a series resistance drives an internal node behind it.
int BuildPulseSource(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 2) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    ModelParams* model = FindPartModel(cc, part, {kModelPulse});
    if (!model) return kMsgReported;
    return AttachDeviceToPart(cc, part, AddPulseSource(p.pinNodes[0], p.pinNodes[1], model));
}

int BuildUserSource(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 2) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    // Labels are matched as written: the texts keep their case.
    UserSource* s = AddUserSource(p.pinNodes[0], p.pinNodes[1]);
    s->file = PartAttr(p, ATTR_FILE);
    s->label = PartAttr(p, ATTR_EXPRESSION);
    return AttachDeviceToPart(cc, part, s);
}

// The displays: records of the nodes they show, for the drawing's animation.
int NewLedDevice(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (p.pinNodes.empty()) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    return AttachDeviceToPart(cc, part, AddDisplayLamp(p.pinNodes[0]));
}

int NewSevenSegmentDevice(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 7) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    std::array<int, 7> nodes{};
    std::copy_n(p.pinNodes.begin(), 7, nodes.begin());
    return AttachDeviceToPart(cc, part, AddSevenSegmentDisplay(nodes));
}

int BuildSineSource(CompileContext& cc, int part) {
    NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 2) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    ModelParams* model = FindPartModel(cc, part, {kModelSin});
    if (!model) return kMsgReported;
    int output = p.pinNodes[0];
    const double rs = model->Real(kSinRs);
    if (IsGiven(rs) && rs != 0) {
        NameInternalNode(cc, part, "_plus", &output);
        AddResistor(p.pinNodes[0], output, rs)->owning_part = &p;
    }
    return AttachDeviceToPart(cc, part, AddSineSource(output, p.pinNodes[1], model));
}

namespace {
struct ControlledRecord {
    int part;
    PolySourceRecord record;
    PolySource* device;
};
std::vector<ControlledRecord> PendingControlled;
}  // namespace

// Its room too: the list would otherwise hold a record's room per source through the run.
void ForgetControlledSources() { std::vector<ControlledRecord>().swap(PendingControlled); }

// Every E, F, G, H becomes a polynomial source: the linear form is the polynomial of
// one input with coefficients 0 and the gain, whose load is the same stamp.
int BuildControlledSource(CompileContext& cc, int part) {
    NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 2) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_VALUE).c_str());
    PolySourceRecord r;
    r.part = part;
    r.scope = p.scope;
    r.componentType = p.type;
    r.outPlus = p.pinNodes[0];
    r.outMinus = p.pinNodes[1];
    int error = 0;
    const std::string value = GetPartTextExpanded(cc.c.tables, p, ATTR_VALUE, &error);
    if (error) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    if (int code = BuildPolySource(cc.c, part, value, r)) {
        MarkPartErrorSource(cc.c, part);
        return code;
    }
    std::vector<double> coefficients(r.coefficients.begin() + 1, r.coefficients.begin() + 1 + r.count);
    std::vector<PolyControl> controls;
    const bool byCurrent = p.type == kPolyFIofI || p.type == kPolyHVofI;
    const size_t inputs = byCurrent ? r.sources.size() : r.nodes.size();
    for (size_t k = 1; k < inputs; ++k) {
        PolyControl control;
        if (!byCurrent) control.a = r.nodes[k].first, control.b = r.nodes[k].second;
        controls.push_back(control);
    }
    PolySource* s = AddPolySource(p.type, r.outPlus, r.outMinus, std::move(coefficients), std::move(controls));
    if (int code = AttachDeviceToPart(cc, part, s)) return code;
    PendingControlled.push_back({part, std::move(r), s});
    return 0;
}

// F and H: each controlling source's branch, once every source is built.
int LinkControlledSources(CompileContext& cc) {
    std::vector<PolySourceRecord> records;
    records.reserve(PendingControlled.size());
    for (auto& pending : PendingControlled) records.push_back(std::move(pending.record));
    int code = ResolvePolyControlSources(cc.c, records);
    for (size_t i = 0; !code && i < records.size(); ++i) {
        const PolySourceRecord& r = records[i];
        PolySource* s = PendingControlled[i].device;
        for (size_t k = 1; k < r.sourceParts.size(); ++k) {
            const int controlPart = r.sourceParts[k];
            auto* source = static_cast<SpiceSource*>(cc.partDevice[static_cast<size_t>(controlPart)]);
            if (!source || !source->IsVoltage()) {
                code = ReportCompileError(cc, r.part, 10799, r.sources[k].c_str());
                break;
            }
            s->controls[k - 1].branch = &source->branch;
        }
    }
    if (code) MarkPartErrorSource(cc.c, PendingControlled.empty() ? -1 : PendingControlled[0].part);
    ForgetControlledSources();
    return code;
}

}  // namespace ob7
