// New parts, their column blocks and row removal.

#include "modelfit/model_data.h"

#include <algorithm>

#include "modelfit/model_defaults.h"

namespace ob7::modelfit {

// Can run again after any change of PointCount: resize keeps the rows already there and fills new
// ones with 0.
void AllocateColumns(ModelDataPart& part) {
    for (int g = 0; g < GraphSlots; ++g) {
        // An empty graph still gets one element, so 0 points give size 1 and 7 points give size 7.
        const size_t rows = std::max(part.PointCount[g], 1);
        part.ColumnX[g].resize(rows);
        part.ColumnY[g].resize(rows);
        if (GraphTable(part.DeviceType, g).GraphKind == kGraphXYZ) part.ColumnZ[g].resize(rows);
        else part.ColumnZ[g].clear();
    }
}

void ApplyInitialValues(ModelDataPart& part) {
    // ModelDefaults must be filled first; with empty vectors nothing is copied. The list follows
    // the N-type kind, whose indexes also fit P-type parts.
    const std::vector<ModelDefault>& defaults = ModelDefaults[part.DeviceType];
    for (size_t i = 0; i < part.Params.size() && i < defaults.size(); ++i) part.Params[i] = defaults[i].Initial;
    // Overrides the table, so an edited RL default does not reach new diodes.
    if (part.DeviceType == kDiode) part.Params[FindParam(ModelKind(part), "RL")] = 1e9;
    // The table holds an N-channel threshold; a P-channel one is its mirror, as Initialize
    // starts it. Left positive, a P-channel part would be a depletion device.
    if (part.DeviceType == kMosfet && part.Polarity != kNType) part.Params[FindParam(ModelKind(part), "VTO")] *= -1;
}

ModelDataPart NewPart(int deviceType, int polarity) {
    ModelDataPart part;
    part.DeviceType = deviceType;
    part.Polarity = polarity;
    // Sized before ApplyInitialValues, which writes only into entries that exist.
    part.Params.assign(ModelKindTable(ModelKind(part)).ParamCount, 0.0);
    ApplyInitialValues(part);
    for (int g = 0; g < GraphSlots; ++g) {
        part.Cond1[g] = GraphTable(deviceType, g).condDefaults[0];
        part.Cond2[g] = GraphTable(deviceType, g).condDefaults[1];
    }
    AllocateColumns(part);
    return part;
}

void DeleteDataRow(ModelDataPart& part, int graph, int row) {
    if (graph < 0 || graph >= GraphSlots || row < 0 || row >= part.PointCount[graph]) return;
    // ColumnZ is empty on graphs other than kGraphXYZ, so the size test skips it there.
    for (std::vector<double>* column : {&part.ColumnX[graph], &part.ColumnY[graph], &part.ColumnZ[graph]})
        if (static_cast<int>(column->size()) > row) column->erase(column->begin() + row);
    // Lowered before AllocateColumns, which sizes by it; removing the last remaining row leaves
    // one element of 0.
    --part.PointCount[graph];
    AllocateColumns(part);
}

}  // namespace ob7::modelfit
