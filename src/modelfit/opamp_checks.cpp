/*
 * Tests an op-amp's parameters against one another and reports at most one broken rule.
 * FirstFailure turns the parameter list into a code, FindCheck finds that code's texts in the
 * table, and CheckOpamp sends the text to the report or to a message. A code without a table
 * entry, 0 included, is returned silently.
 */
#include "modelfit/opamp_checks.h"

#include <cmath>

#include "foundation/messages.h"

namespace ob7::modelfit {

namespace {

struct OpampIndex {
    int LEVEL = FindParam(0, "LEVEL"), TYPE = FindParam(0, "TYPE"), C = FindParam(0, "C");
    int ROUTAC = FindParam(0, "ROUTAC"), ROUTDC = FindParam(0, "ROUTDC"), IOFF = FindParam(0, "IOFF");
    int SRP = FindParam(0, "SRP"), SRN = FindParam(0, "SRN"), IBIAS = FindParam(0, "IBIAS");
    int VEE = FindParam(0, "VEE"), VCC = FindParam(0, "VCC"), VPS = FindParam(0, "VPS"), VNS = FindParam(0, "VNS");
    int GBW = FindParam(0, "GBW");
};

struct Check {
    int code;
    const char* message;  // the message box text, "%s" the model name
    // With a null text here a failure leaves nothing in the report; only the returned code tells
    // of it.
    const char* report;   // the report text, or null
};
constexpr Check kChecks[] = {
    {15016, "In the OPAMP '%s', Ibias must be > Ioff/2.", "Error...Ibias must be > Ioff."},
    {15017, "In the OPAMP '%s', SRP must be > 4*PI*gbw*VT.", "Error...SRP must be > 4PI*gbw*VT."},
    {15018, "In the OPAMP '%s', ZoDC must be greater than ZoAC.", nullptr},
    {15019, "In the OPAMP '%s', which has NPN inputs, SRP >= SRN.",
     "Error...Because this opamp has NPN inputs, SRP must be >= SRN."},
    {15020, "In the OPAMP '%s', which has PNP inputs, SRN >= SRP.",
     "Because this opamp has PNP inputs, SRN must be >= SRP."},
    {15027, "In the OPAMP '%s', SRN must be > 4*PI*gbw*VT.", "Error...SRN must be > 4PI*gbw*VT."},
    {15028, "In the OPAMP '%s', Vcc must be >= VPS.", nullptr},
    {15029, "In the OPAMP '%s', Vee must be <= VNS.", nullptr},
};

const Check* FindCheck(int code) {
    for (const Check& c : kChecks)
        if (c.code == code) return &c;
    return nullptr;
}

int FirstFailure(std::vector<double>& P) {
    static const OpampIndex ix;
    // Written before the tests, so the level changes even when a check fails.
    P[ix.LEVEL] = 3;
    const double type = P[ix.TYPE], c = P[ix.C];
    const double sr = type == 2 ? P[ix.SRN] : P[ix.SRP];
    const double current = 0.5 * c * sr;
    if (type == 1 || type == 2) {
        // For positive values this is SRP < SRN: with SRP half of SRN the expression is c / 2 - c,
        // which is negative. Equal rates pass.
        if (type == 1 && 2 * 0.5 * c * P[ix.SRP] / P[ix.SRN] - c < 0) return 15019;
        if (type == 2 && 2 * 0.5 * c * P[ix.SRN] / P[ix.SRP] - c < 0) return 15020;
        if (!(std::fabs(P[ix.IBIAS]) > std::fabs(P[ix.IOFF]))) return 15016;
        // C cancels out, leaving slew rate > 4 * PI * GBW * 0.0259; a GBW of 1 MHz needs more than
        // about 0.325 V/us. The rate tested is SRN for type 2, else SRP.
        if (!(1 / (P[ix.GBW] * c * 6.28316) - 0.0259 / current > 0)) return type == 1 ? 15017 : 15027;
    }
    int code = 0;
    // These tests run for every type. A supply failure replaces 15018, and VEE is tested ahead of
    // VCC.
    if (!(P[ix.ROUTDC] > P[ix.ROUTAC])) code = 15018;
    if (P[ix.VEE] > P[ix.VNS])
        code = 15029;
    else if (P[ix.VCC] < P[ix.VPS])
        code = 15028;
    return code;
}

}  // namespace

int CheckOpamp(MdlDocument& doc, std::FILE* report) {
    if (!doc.CurrentPart || doc.CurrentPart->DeviceType != kOpamp) return 0;
    ModelDataPart& part = *doc.CurrentPart;
    const int code = FirstFailure(part.Params);
    const Check* check = FindCheck(code);
    if (!check) return code;
    if (report) {
        // The text goes out as it stands, with neither the model name nor a line end.
        if (check->report) std::fputs(check->report, report);
    } else {
        ReportMessage("F", check->message, part.Texts[0].c_str());
    }
    return code;
}

}  // namespace ob7::modelfit
