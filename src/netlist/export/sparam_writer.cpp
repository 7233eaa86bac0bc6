// The S-parameter two-port in an exported netlist: its data file read and converted as
// the compiler does, then one frequency-table current source per Y parameter, with a
// 1 GOhm resistor across its controlling port.

#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "netlist/compiler/sparam_two_port.h"
#include "netlist/export/export_context.h"

namespace ob7 {

int WriteSParamTwoPort(SpiceExport& ex, ExportLine& line, int part, const std::string& name,
                       const std::vector<std::string>& nodes) {
    const NetlistPart& p = ex.c.parts[static_cast<size_t>(part)];
    SParamTwoPort record;
    if (SubstituteDefines(ex.c.tables, record.path, p.scope, PartAttr(p, ATTR_FILE), false)) return kMsgReported;
    // The file is the one the analysis reads.
    std::string text, where;
    if (int code = ReadSParamFileText(ex.c, p, record, &text, &where)) {
        SetPendingMessageText(where.c_str());
        ReportMessage("NE", &p.object, code);
        return kMsgReported;
    }
    std::vector<SParamPoint> points;
    std::string error;
    if (ReadSParamText(record, text, &points, &error)) {
        SetPendingMessageText(("%E" + error).c_str());
        ReportMessage("NE", &p.object, kMsgPending);
        return kMsgReported;
    }
    std::vector<SParamPoint> y;
    for (const SParamPoint& s : points) y.push_back(SParamToYParam(s, record.referenceResistance));
    static const char* const kNames[] = {"Y11", "Y12", "Y21", "Y22"};
    const std::string port[2][2] = {{nodes.size() > 0 ? nodes[0] : "0", nodes.size() > 1 ? nodes[1] : "0"},
                                    {nodes.size() > 2 ? nodes[2] : "0", nodes.size() > 3 ? nodes[3] : "0"}};
    for (int k = 0; k < 4; ++k) {
        const std::string* out = port[k / 2];
        const std::string* control = port[k % 2];
        const std::vector<std::array<double, 3>> table = BuildYParamTable(y, k);
        std::string rows;
        // The two end copies of the table stay out of the text.
        for (size_t i = 1; i + 1 < table.size(); ++i)
            rows += Fmt("\n+(%3.16e,%3.16e,%3.16e)", table[i][0], table[i][1], table[i][2]);
        line.text += Fmt("G_%s_%s %s %s FREQ {V(%s,%s)} =DB %s %s ; Expanded from %s\n", kNames[k], name.c_str(),
                         out[0].c_str(), out[1].c_str(), control[0].c_str(), control[1].c_str(),
                         record.phaseForm == 2 ? "DEG" : record.phaseForm == 3 ? "RAD" : "", rows.c_str(), name.c_str());
        ex.AddLine(p.scope, "R_%s_%s %s %s 1G ; Expanded from %s\n", kNames[k], name.c_str(), control[0].c_str(),
                   control[1].c_str(), name.c_str());
    }
    return 0;
}

}  // namespace ob7
