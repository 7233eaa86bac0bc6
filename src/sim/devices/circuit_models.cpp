/*
 * Keeps the lists of model records by type, and copies their working values out and back. A
 * snapshot walks the lists by type and then by position, noting for each record which stored array
 * holds its values. The restore repeats that walk with one running index, so the lists must hold
 * the same records in the same order in between.
 */
#include "sim/devices/circuit_models.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
    std::unordered_multimap<size_t, int> byBits;
    std::vector<double> values;
    for (const auto& models : CircuitModels)
        for (const ModelParams* m : models) {
            values.resize(static_cast<size_t>(m->values.Size()));
            for (int k = 0; k < m->values.Size(); ++k) values[static_cast<size_t>(k)] = m->values[k].real;
            const std::string_view bits(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
            const size_t hash = std::hash<std::string_view>{}(bits);
            int index = -1;
            // The hash only narrows the search; equal length and equal bytes decide. Records with
            // value arrays A, B, A leave arrays {A, B} and arrayOf {0, 1, 0}.
            for (auto [at, end] = byBits.equal_range(hash); at != end && index < 0; ++at) {
                const std::vector<double>& other = kept.arrays[static_cast<size_t>(at->second)];
                if (other.size() == values.size() && std::memcmp(other.data(), values.data(), bits.size()) == 0)
                    index = at->second;
            }
            if (index < 0) {
                index = static_cast<int>(kept.arrays.size());
                kept.arrays.push_back(values);
                byBits.emplace(hash, index);
            }
            kept.arrayOf.push_back(index);
        }
    return kept;
}

void RestoreModelValues(const ModelValueSnapshot& kept) {
    size_t i = 0;
    for (const auto& models : CircuitModels)
        for (ModelParams* m : models) {
            // Records past the end of the snapshot keep their present values.
            if (i >= kept.arrayOf.size()) return;
            const std::vector<double>& v = kept.arrays[static_cast<size_t>(kept.arrayOf[i++])];
            // The slots' bits as they were kept (a text slot's pointer among them), in one copy.
            static_assert(sizeof(ModelValueSlot) == sizeof(double));
            // The shorter length bounds the copy, so neither array is overrun if a record's size
            // has changed since.
            const size_t n = std::min(static_cast<size_t>(m->values.Size()), v.size());
            if (n > 0) std::memcpy(m->values.data(), v.data(), n * sizeof(double));
        }
}

}  // namespace ob7
