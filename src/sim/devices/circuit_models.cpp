#include "sim/devices/circuit_models.h"

#include "sim/devices/mosfet_preparation.h"

namespace ob7 {

std::vector<ModelParams*> CircuitModels[ModelTypeCount];
bool NominalModelPass = false;

void ClearCircuitModels() {
    for (auto& list : CircuitModels) list.clear();
    // Their warnings name them: a new compile starts without.
    ClearNegativePotentialWarnings();
}

ModelValueSnapshot SnapshotModelValues() {
    ModelValueSnapshot kept;
    for (const auto& models : CircuitModels)
        for (const ModelParams* m : models) {
            kept.emplace_back(m->values.Size());
            for (int k = 0; k < m->values.Size(); ++k) kept.back()[k] = m->values[k].real;
        }
    return kept;
}

void RestoreModelValues(const ModelValueSnapshot& kept) {
    size_t i = 0;
    for (const auto& models : CircuitModels)
        for (ModelParams* m : models) {
            if (i >= kept.size()) return;
            const std::vector<double>& v = kept[i++];
            for (int k = 0; k < m->values.Size() && k < static_cast<int>(v.size()); ++k) m->values[k].real = v[k];
        }
}

}  // namespace ob7
