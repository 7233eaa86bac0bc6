/*
 * Compares the parameter values of toleranced models before and after a run's draw and words the
 * differences as report text. SnapshotTolerancedModels must run before the draw and
 * TakeSampledValues after it, on the same vector. The entries point at the live model records, so
 * those must outlive the vector. ReadMonteCarloFailures searches for the phrases "occurred for the
 * following parameters" and "model for:", so a change of wording has to be made in both places.
 */
#include "analysis/monte_carlo_report.h"

#include <algorithm>
#include <map>

#include "analysis/operating_point_report.h"
#include "netlist/model_statements.h"
#include "netlist/model_text.h"
#include "sim/devices/model_tolerance.h"
#include "netlist/model_values.h"
#include "netlist/netlist_circuit.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/diode.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/inductor.h"
#include "sim/devices/jfet.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/opamp.h"
#include "sim/devices/resistor.h"
#include "sim/devices/switch.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

namespace {

// An entry counts as empty only when dev is -1 and lot is 0, so a dev of 0 still makes the record
// toleranced.
bool HasTolerance(const ModelParams& m) {
    if (!m.hasTolerances || !m.tolerances) return false;
    return std::any_of(m.tolerances->begin(), m.tolerances->end(),
                       [](const ModelTolerance& t) { return t.dev != -1.0 || t.lot != 0.0; });
}

std::vector<double> NamedValues(const ModelParams& m) {
    const int count = std::min(ModelTypeRow(m.modelType).paramCount, m.values.Size());
    std::vector<double> values(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) values[static_cast<size_t>(k)] = m.values[k].real;
    return values;
}

using PartsOfModel = std::map<const ModelParams*, std::string>;

// Keyed by the record itself, so per-device copies of one model are listed apart; the blank after
// each name separates it from the next.
template <typename T>
void AddParts(PartsOfModel& parts, const NetlistCircuit& circuit, DeviceListKind list) {
    for (T* d : DevicesOf<T>(list))
        if (d->model) parts[d->model] += PartName(circuit, d) + " ";
}

// The parts of the devices that use each model record, as "name name ... ".
PartsOfModel PartsUsingModels(const NetlistCircuit& circuit) {
    PartsOfModel parts;
    AddParts<Resistor>(parts, circuit, kResistorList);
    AddParts<Capacitor>(parts, circuit, kCapacitorList);
    AddParts<Inductor>(parts, circuit, kInductorList);
    AddParts<Diode>(parts, circuit, kDiodeList);
    AddParts<Bjt>(parts, circuit, kBjtList);
    AddParts<Jfet>(parts, circuit, kJfetList);
    AddParts<Gaasfet>(parts, circuit, kGaasfetList);
    AddParts<MosfetInstance>(parts, circuit, kMosfetList);
    AddParts<Opamp>(parts, circuit, kOpampList);
    AddParts<VSwitch>(parts, circuit, kVSwitchList);
    AddParts<ISwitch>(parts, circuit, kISwitchList);
    return parts;
}

}  // namespace

std::vector<SampledModel> SnapshotTolerancedModels() {
    std::vector<SampledModel> models;
    for (int t = 0; t < ModelTypeCount; ++t)
        for (const ModelParams* m : CircuitModels[t])
            if (HasTolerance(*m)) models.push_back({m, NamedValues(*m), {}});
    return models;
}

void TakeSampledValues(std::vector<SampledModel>& models) {
    for (SampledModel& s : models) s.sampled = NamedValues(*s.record);
}

std::string MonteCarloFailureReport(const NetlistCircuit& circuit, const std::string& condition,
                                    const std::vector<SampledModel>& models, int width) {
    std::string report;
    const PartsOfModel parts = PartsUsingModels(circuit);
    for (const SampledModel& s : models) {
        // An empty list leaves nothing to compare. The comparison is exact: nominal {100, 0.7}
        // against sampled {103, 0.7} is reported, equal lists are not.
        if (s.sampled.empty() || s.sampled == s.nominal) continue;
        const ModelParams& m = *s.record;
        // A per-device copy takes its statement and name from its parent; an index outside the
        // statement table leaves the record out of the report.
        const int statement = m.parent ? m.parent->statement : m.statement;
        if (statement < 0 || statement >= static_cast<int>(circuit.tables.models.size())) continue;
        const ModelStatement& st = circuit.tables.models[static_cast<size_t>(statement)];
        std::vector<ModelValueSlot> values(s.sampled.size());
        for (size_t k = 0; k < values.size(); ++k) values[k].real = s.sampled[k];
        const std::vector<uint8_t>& given = st.given;
        const std::string& name = m.parent ? m.parent->scopedName : m.scopedName;
        // One count serves both arrays, so the given marks are passed only if they cover each
        // value; 40 marks for 42 values pass null.
        std::string text = FormatModelStatement(m.modelType, kModelTextContinuation | kModelTextGivenOnly, values.data(),
                                                static_cast<int>(values.size()), name.c_str(),
                                                given.size() >= values.size() ? given.data() : nullptr, nullptr, width);
        if (text.find('=') == std::string::npos) continue;
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        if (report.empty()) report = condition + " occurred for the following parameters:\n";
        // Looked up by the record, not its parent. A record without devices gives a bare "model
        // for:", whose statement ReadMonteCarloFailures passes over.
        const auto used = parts.find(&m);
        report += "model for:" + (used != parts.end() ? used->second : std::string()) + "\n";
        report += text + "\n";
    }
    return report;
}

}  // namespace ob7
