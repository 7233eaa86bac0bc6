#pragma once
// The fitting program's part records and its static tables: a part is one device with
// the data-sheet curves typed in for it, the measurement conditions of each curve and
// the model parameters the fit produces. The tables give each device type its model
// kind (parameter names and defaults) and each graph its title, columns, conditions and
// fitted parameters.

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "sim/devices/model_types.h"

namespace ob7::modelfit {

using ob7::ParamNotGiven;

// Device types of a part.
enum DeviceType { kDiode = 0, kBjt = 1, kMosfet = 2, kJfet = 3, kOpamp = 4, kCore = 5 };
constexpr int DeviceTypeCount = 6;
// Polarity of a part (diode, op-amp and core are always N).
enum Polarity { kNType = 1, kPType = 2 };

constexpr int GraphSlots = 10;       // graph slots of a part
constexpr int FitVectorSize = 17;    // p[0] unused, p[1..16]
constexpr int MaxFitList = 8;        // fitted parameters listed per graph
constexpr int ModelKindCount = 18;   // model type numbers 0 to 17
constexpr int MaxPointCount = 1001;  // data rows of a graph

// One part.
struct ModelDataPart {
    int DeviceType = kDiode;
    int Polarity = kNType;
    // [0] model name, [1] free text, [2] comment, [3] free text.
    std::array<std::string, 4> Texts;
    std::vector<double> Params;  // ParamCount of the part's model kind
    double Cond1[GraphSlots] = {};
    double Cond2[GraphSlots] = {};
    int PointCount[GraphSlots] = {};
    // Columns hold max(PointCount, 1) doubles; Z only on graphs of kind 3.
    std::vector<double> ColumnX[GraphSlots];
    std::vector<double> ColumnY[GraphSlots];
    std::vector<double> ColumnZ[GraphSlots];
};

using PartList = std::list<ModelDataPart>;

// The data block of a part window.
struct MdlDocument {
    double FitVector[FitVectorSize] = {};
    bool NeedsRedraw = false;
    bool Modified = false;
    ModelDataPart* CurrentPart = nullptr;
    double PercentError = 0;
    int CurrentGraph[DeviceTypeCount] = {};
    bool GraphShown[DeviceTypeCount][GraphSlots] = {};  // per device type
    PartList Parts;
    std::string Title;  // the file path shown as the window title
};

// One model parameter: its name, its single-precision default and four flag bytes
// (only bit 0x10 of the third, "always write", is interpreted).
struct ModelParamEntry {
    const char* name;
    float defaultValue;
    uint8_t flags[4];
};
constexpr uint8_t kParamAlwaysWrite = 0x10;  // in flags[2]

// One row of ModelKindTable.
struct ModelKindRow {
    int ParamCount;
    int count2, count3;                // kept with the table; not used here
    const ModelParamEntry* params;     // at least ParamCount entries
    const char* typeName;              // "D", "NPN", ... empty for rows of no kind
};

// The model type number of a device type and polarity (any polarity but 1 is P).
int ModelKind(int deviceType, int polarity);
inline int ModelKind(const ModelDataPart& part) { return ModelKind(part.DeviceType, part.Polarity); }

// The row of a model type number; an empty row (ParamCount 0) for numbers outside 0..17
// and for types that are no kind of this program.
const ModelKindRow& ModelKindTable(int modelType);

// A parameter's default as a double: ParamNotGiven when the entry has none.
double EntryDefault(const ModelParamEntry& entry);

// Index of a parameter name (case-insensitive) in a kind's row, or -1.
int FindParam(int modelType, const char* name);

// Replaces the NMOS/PMOS defaults of VTO, KP, GAMMA, PHI, TOX, NSUB, TPG and UO by the
// values the Model Defaults set-up gives them for the rest of the run.
void ReplaceMosfetDefaults();

// Graph kinds.
enum GraphKind { kGraphParams = 0, kGraphSingle = 1, kGraphXY = 2, kGraphXYZ = 3 };

// One graph slot of a device type.
struct GraphInfo {
    const char* title;
    int GraphKind;
    const char* labels[3];       // X, Y, Z column labels (null: none)
    int FitOnX;
    int DirectGraph;
    const char* condLabels[2];   // null: no label
    double condDefaults[2];
    int FitCount;
    int FitList[MaxFitList + 1]; // parameter indexes, ended by -1
    int PairGraph;               // -1: none
};

extern const int GraphCount[DeviceTypeCount];
extern const char* const DeviceTypeNames[DeviceTypeCount];

// The graph slot of a device type; slots beyond GraphCount are empty (GraphKind 0,
// FitList empty).
const GraphInfo& GraphTable(int deviceType, int graph);

// Add Part commands 0..8: diode, NPN, PNP, NMOS, PMOS, NJFET, PJFET, op-amp, core.
struct PartChoice { int deviceType, polarity; };
extern const PartChoice AddPartChoices[9];

// Sizes a part's columns to its point counts (at least one double; Z on kind-3 graphs).
void AllocateColumns(ModelDataPart& part);

// Sets every parameter of the part to its Model Defaults initial value (a diode's RL
// to 1e9, a P-channel MOSFET's VTO to the negated value).
void ApplyInitialValues(ModelDataPart& part);

// A new part of that type and polarity: empty texts, no rows, the initial values above
// and the graph table's condition defaults.
ModelDataPart NewPart(int deviceType, int polarity);

// Removes row `row` of a graph; a row outside the graph's rows is ignored.
void DeleteDataRow(ModelDataPart& part, int graph, int row);

}  // namespace ob7::modelfit
