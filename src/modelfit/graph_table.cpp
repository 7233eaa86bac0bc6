// The graph slots of every device type: title, columns, conditions and the model
// parameters each graph fits, and the device choices of the Add Part commands.

#include <sstream>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// The counts follow the order of DeviceTypeNames and must match the rows each device has in
// kGraphRows: 8 for BJT covers graphs 0 to 7.
const int GraphCount[DeviceTypeCount] = {4, 8, 7, 5, 3, 1};
const char* const DeviceTypeNames[DeviceTypeCount] = {"DIODE", "BJT", "MOSFET", "JFET", "OPAMP", "CORE"};

const PartChoice AddPartChoices[9] = {
    {kDiode, 1}, {kBjt, 1}, {kBjt, 2}, {kMosfet, 1}, {kMosfet, 2},
    {kJfet, 1}, {kJfet, 2}, {kOpamp, 1}, {kCore, 1}};

namespace {

// A graph row with its fitted parameters by name (resolved once into indexes).
struct GraphRow {
    int device, graph;
    const char* title;
    int kind;
    const char* x; const char* y; const char* z;
    // fitOnX is 1 on the diode's forward graph, for example, where the curve yields the x column
    // (voltage) from the y column (current). A direct of 1 makes OptimizeCommand run Initialize in
    // place of a fit, and with fitOnX 0 it also makes SortGraphRows leave the rows as entered.
    int fitOnX, direct;
    const char* cond1; double default1;
    const char* cond2; double default2;
    // Only the first fitCount names are varied by the fit; those after them still receive starting
    // values in SetInitialEstimates. "CJO M VJ FC EG XTI" with a count of 3 fits CJO, M and VJ.
    int fitCount;
    const char* fitNames;
};

// The curve functions read the names by position: "RE NF IS" makes p[1] RE, p[2] NF and p[3] IS in
// BjtCurve. Reordering a row without its curve would fit the wrong parameters with no error shown.
const GraphRow kGraphRows[] = {
    {kDiode, 0, "If vs. Vf", 2, "Vf", "If", nullptr, 1, 0, nullptr, 0, nullptr, 0, 3, "IS N RS"},
    {kDiode, 1, "Cj vs. Vr", 2, "Vr", "Cj", nullptr, 0, 0, nullptr, 0, nullptr, 0, 3, "CJO M VJ FC EG XTI"},
    {kDiode, 2, "Id vs. Vrev", 2, "Vrev", "Id ", nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, "RL BV"},
    {kDiode, 3, "Trr vs. Ir/If", 2, "Ir/If", "Trr", nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, "TT"},
    {kBjt, 0, "Vbe vs. Ic", 2, "Ic", "Vbe", nullptr, 0, 0, nullptr, 0, nullptr, 0, 3, "RE NF IS"},
    {kBjt, 1, "hoe vs. Ic", 2, "Ic", "hoe", nullptr, 0, 0, "Vce", 10, nullptr, 0, 1, "VAF"},
    {kBjt, 2, "Beta vs. Ic", 2, "Ic", "Beta", nullptr, 0, 0, "Vce", 5, nullptr, 0, 4, "NE ISE BF IKF"},
    {kBjt, 3, "Vce vs. Ic", 2, "Ic", "Vce", nullptr, 0, 0, "Ic/Ib", 10, nullptr, 0, 5, "RC BR NC ISC IKR"},
    {kBjt, 4, "Cob vs. Vcb", 2, "Vcb", "Cob", nullptr, 0, 0, nullptr, 0, nullptr, 0, 4, "CJC MJC VJC FC"},
    {kBjt, 5, "Cib vs. Veb", 2, "Veb", "Cib", nullptr, 0, 0, nullptr, 0, nullptr, 0, 3, "CJE MJE VJE"},
    {kBjt, 6, "TS vs. Ic", 2, "Ic", "TS", nullptr, 0, 0, "Ic/Ib", 10, nullptr, 0, 1, "TR"},
    {kBjt, 7, "FT vs. Ic", 2, "Ic", "FT", nullptr, 0, 0, "Vce", 10, nullptr, 0, 4, "TF ITF XTF VTF"},
    {kMosfet, 0, "Gfs vs. Ids", 2, "Ids", "Gfs", nullptr, 0, 0, nullptr, 0, nullptr, 0, 2, "W RS KP L VTO"},
    {kMosfet, 1, "Ron vs. Id", 2, "Id", "Ron", nullptr, 0, 0, "Vgs", 10, nullptr, 0, 1, "RD"},
    {kMosfet, 2, "Ids vs. Vds", 3, "Vds", "Ids", "Vgs", 0, 0, nullptr, 10, nullptr, 10, 5, "W VTO LAMBDA RS RD KP L"},
    {kMosfet, 3, "Idss vs. Vds", 2, "Vds", "Idss", nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, "RDS"},
    {kMosfet, 4, "Cds vs. Vds", 3, "Ciss", "Coss", "Crss", 0, 1, "Vds", 25, nullptr, 0, 1, "CBD PB MJ FC"},
    {kMosfet, 5, "Vgs vs. Qg", 2, "Q1", "Q2", nullptr, 1, 2, "Vds", 50, "Id ", 20, 2, "CGSO CGDO"},
    {kMosfet, 6, " ", 1, "Tf", nullptr, nullptr, 1, 3, "Vdd", 200, "Id ", 10, 1, "RG"},
    {kJfet, 0, "Id vs. Vgs", 2, "Vgs", "Id", nullptr, 1, 0, "Vds", 15, nullptr, 0, 3, "BETA VTO RS"},
    {kJfet, 1, "Gos vs. Id", 2, "Id", "Gos", nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, "LAMBDA"},
    {kJfet, 2, "Crss vs. Vgs", 2, "Vgs", "Crss", nullptr, 0, 0, "Vds", 0, nullptr, 0, 2, "CGD PB FC"},
    {kJfet, 3, "Ciss vs. Vgs", 2, "Vgs", "Ciss", nullptr, 0, 0, "Vds", 15, nullptr, 0, 1, "CGS"},
    {kJfet, 4, "En vs. Freq", 2, "Frequency", "En", nullptr, 0, 0, "Ids", 0, nullptr, 0, 2, "KF AF"},
    {kOpamp, 0, " ", 0, nullptr, " ", nullptr, 0, 2, nullptr, 0, nullptr, 0, 7, "LEVEL TYPE C A ROUTAC ROUTDC VOFF"},
    {kOpamp, 1, " ", 0, nullptr, " ", nullptr, 0, 2, nullptr, 0, nullptr, 0, 7, "IOFF SRP SRN IBIAS VEE VCC VPS"},
    {kOpamp, 2, " ", 0, nullptr, " ", nullptr, 0, 2, nullptr, 0, nullptr, 0, 6, "VNS CMRR GBW PM PD IOSC"},
    {kCore, 0, "B vs. H", 3, "H", "B", "Region", 0, 0, nullptr, 0, nullptr, 0, 5, "MS ALPHA A C K AREA PATH GAP"},
};

struct Tables {
    GraphInfo slots[DeviceTypeCount][GraphSlots];
    GraphInfo empty;
};

void MakeEmpty(GraphInfo& g) {
    // The -1 entries end the parameter list. They have to be written out, since array elements
    // left out of the braces would become 0, which InitialValue takes as a parameter index.
    g = GraphInfo{"", kGraphParams, {nullptr, nullptr, nullptr}, 0, 0, {nullptr, nullptr},
                  {0, 0}, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, -1};
}

Tables BuildTables() {
    Tables t;
    MakeEmpty(t.empty);
    // Every slot is emptied first, so a slot without a row can still be read and a row with few
    // names keeps -1 after its last one.
    for (auto& device : t.slots)
        for (auto& slot : device) MakeEmpty(slot);
    for (const GraphRow& r : kGraphRows) {
        GraphInfo& g = t.slots[r.device][r.graph];
        g.title = r.title;
        g.GraphKind = r.kind;
        g.labels[0] = r.x; g.labels[1] = r.y; g.labels[2] = r.z;
        g.FitOnX = r.fitOnX;
        g.DirectGraph = r.direct;
        g.condLabels[0] = r.cond1; g.condLabels[1] = r.cond2;
        g.condDefaults[0] = r.default1; g.condDefaults[1] = r.default2;
        g.FitCount = r.fitCount;
        std::istringstream names(r.fitNames);
        std::string name;
        // The names are resolved against the kind ModelKind gives for 1, and the resulting indexes
        // serve all parts of the device type, whatever their polarity.
        int k = 0;
        while (names >> name && k < MaxFitList) g.FitList[k++] = FindParam(ModelKind(r.device, 1), name.c_str());
        g.PairGraph = -1;
    }
    return t;
}

const Tables& AllTables() {
    // Built on first use, which avoids depending on the order in which globals of different source
    // files are initialized. Later calls return the same tables.
    static const Tables tables = BuildTables();
    return tables;
}

}  // namespace

const GraphInfo& GraphTable(int deviceType, int graph) {
    const Tables& t = AllTables();
    // An index out of range yields the empty slot, whose FitCount of 0 makes FitPass return
    // without fitting and whose list makes InitialValue return 0.
    if (deviceType < 0 || deviceType >= DeviceTypeCount || graph < 0 || graph >= GraphSlots) return t.empty;
    return t.slots[deviceType][graph];
}

}  // namespace ob7::modelfit
