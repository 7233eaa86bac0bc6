#pragma once
// Model value records: the parameter values of one model type as the devices read them
// (the netlist makes them from .MODEL statements or the type's defaults).

#include <memory>
#include <string>
#include <vector>

#include "sim/devices/model_tolerance.h"
#include "sim/devices/model_types.h"

namespace ob7 {

// Value slots of one model type; owns the texts of text parameters.
class ModelValueArray {
public:
    ModelValueArray() = default;
    ModelValueArray(int modelType, int count);
    ~ModelValueArray();
    ModelValueArray(const ModelValueArray&) = delete;
    ModelValueArray& operator=(const ModelValueArray&) = delete;

    // Frees the texts and makes `count` zeroed slots of that type.
    void Reset(int modelType, int count);
    // Copies `count` slots of `from` (texts duplicated).
    void CopyFrom(const ModelValueArray& from, int count);
    void SetText(int index, const char* text);
    int Size() const { return static_cast<int>(slots_.size()); }
    ModelValueSlot& operator[](int i) { return slots_[i]; }
    const ModelValueSlot& operator[](int i) const { return slots_[i]; }
    ModelValueSlot* data() { return slots_.data(); }
    const ModelValueSlot* data() const { return slots_.data(); }

private:
    bool IsText(int i) const;
    int modelType_ = 0;
    std::vector<ModelValueSlot> slots_;
};

struct ModelParams {
    int modelType = 0;
    std::string scopedName;   // empty for a record of defaults
    int statement = -1;       // index in the statement list; -1 for defaults
    ModelParams* parent = nullptr;  // the shared record this private one copies
    const ModelParams* akoBase = nullptr;  // the AKO base's record; set only for statements with AKO
    std::shared_ptr<ModelValueArray> nominal;  // valueCount slots as parsed; shared by copies
    ModelValueArray values;                    // storedCount working slots
    bool hasTolerances = false;
    std::shared_ptr<std::vector<ModelTolerance>> tolerances;  // analog types; shared by copies
    std::vector<std::string> display;  // display records only: one text per parameter

    double Real(int i) const { return values[i].real; }
};

}  // namespace ob7
