#include "sim/devices/model_params.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ob7 {

ModelValueArray::ModelValueArray(int modelType, int count) : modelType_(modelType), slots_(count) {
    for (auto& s : slots_) s.real = 0.0;
}

ModelValueArray::~ModelValueArray() { Reset(modelType_, 0); }

// The type's row is looked up once for all the slots: records are copied and reset for
// every device of a run that takes private models, and every subcircuit call's statement.
void ModelValueArray::Reset(int modelType, int count) {
    if (Size() > 0) {
        const ModelTypeInfo& row = ModelTypeRow(modelType_);
        for (int i = 0; i < Size(); ++i)
            if (i < row.paramCount && row.params[i].kind == kParamText) std::free(const_cast<char*>(slots_[i].text));
    }
    modelType_ = modelType;
    slots_.assign(count, ModelValueSlot{});
    for (auto& s : slots_) s.real = 0.0;
}

bool ModelValueArray::IsText(int i) const {
    const ModelTypeInfo& row = ModelTypeRow(modelType_);
    return i < row.paramCount && row.params[i].kind == kParamText;
}

void ModelValueArray::SetText(int i, const char* text) {
    std::free(const_cast<char*>(slots_[i].text));
    slots_[i].text = text ? strdup(text) : nullptr;
}

void ModelValueArray::CopyFrom(const ModelValueArray& from, int count) {
    const int n = std::min({count, Size(), from.Size()});
    if (n <= 0) return;
    const ModelTypeInfo& row = ModelTypeRow(modelType_);
    for (int i = 0; i < n; ++i) {
        if (i < row.paramCount && row.params[i].kind == kParamText) SetText(i, from.slots_[i].text);
        else slots_[i] = from.slots_[i];
    }
}

}  // namespace ob7
