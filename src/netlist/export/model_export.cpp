// Models and subcircuits of the SPICE export: the .MODEL statements of each section,
// macros as .SUBCKT blocks with their own cards, subcircuits from files and from the
// circuit's own text copied as they stand, and one generated subcircuit for every
// op-amp model, which the op-amp parts call.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/export/export_context.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/opamp.h"

namespace ob7 {

// Writes the model and subcircuit half of a SPICE deck as lines appended to sections of a shared
// SpiceExport. WriteSubcircuits walks the scopes from 2 on, sends macros through
// WriteMacroSubcircuit (cards, then WriteModelStatements) and copies file definitions with the
// models they use. After that come the blocks of the circuit's own text, then the op-amp
// subcircuits. ex.lastSection links these steps: each later step takes section numbers above it,
// so the order of the calls fixes the order of the blocks. A nonzero code from a macro or op-amp
// stops the loops and is returned.
std::string ModelParamsInParens(const ModelStatement& m, int dialect) {
    if (dialect == kDialectSpice2G) return UpperText(m.paramText);
    std::string text = m.paramText;
    const bool comments = StatementKeepsComments(m.originKind);
    // The closing parenthesis goes after the last parameter, before trailing blanks and,
    // for text statements, trailing comments.
    size_t last = 0;
    // Walks token by token, so `last` ends just past the final parameter. With comments kept,
    // "BF=100 IS=1f ; note" gives "(BF=100 IS=1f) ; note"; a parenthesis put at the very end would
    // fall inside the comment. A text without parameters leaves `last` at 0 and yields "()" in
    // front of whatever it holds.
    for (size_t p = 0; p < text.size();) {
        const size_t next = SkipStatementBlanks(text, p, comments);
        if (next >= text.size()) break;
        p = next;
        while (p < text.size() && text[p] != ' ' && text[p] != '\n' && text[p] != '\t' && !(comments && text[p] == ';')) ++p;
        last = p;
    }
    return "(" + text.substr(0, last) + ")" + text.substr(last);
}

// Writes the models whose scope equals `section`, one .MODEL line each, and returns 0 in all
// cases. The macro writer calls it between the element cards and .ENDS, which keeps a macro's
// models local to its subcircuit.
int WriteModelStatements(SpiceExport& ex, int section) {
    for (const ModelStatement& m : ex.c.tables.models) {
        // The range test has to come first, because modelType is the index given to ModelTypeRow
        // on the lines below.
        if (m.scope != section || m.modelType < 0 || m.modelType >= ModelTypeCount) continue;
        if (!ex.HoldsDigital() && ModelTypeRow(m.modelType).typeClass != 0) continue;
        if (ex.Is2G() && m.modelType == kModelGasfet) {
            ex.AddLine(section, "* Error: gaasfets are not supported by spice.\n");
            continue;
        }
        // These three types get no .MODEL line. Op-amp models come out as whole subcircuits from
        // WriteOpampSubcircuit instead.
        if (m.modelType == kModelOpamp || m.modelType == kModelPulse || m.modelType == kModelSin) continue;
        if (!m.memo.empty()) ex.AddLine(section, "*** %s\n", m.memo.str().c_str());
        // SPICE 2G gets an underscore before a name that starts with a digit, so model "2N2222" is
        // written as "_2N2222". The cast to unsigned char is needed because isdigit is undefined
        // for negative char values.
        const char* prefix = ex.Is2G() && !m.name.empty() && std::isdigit(static_cast<unsigned char>(m.name[0])) ? "_" : "";
        const std::string ako = m.akoName.empty() ? std::string() : "AKO:" + m.akoName.str() + " ";
        ExportLine& line = ex.AddLine(section, ".MODEL %s%s %s%s ", prefix, m.name.c_str(), ako.c_str(),
                                      ModelTypeRow(m.modelType).typeName);
        // The parameters are appended to the stored line instead of passing through the format
        // call, so their length and any percent signs in them do not matter.
        line.text += ModelParamsInParens(m, ex.dialect) + "\n";
    }
    if (section == 1) ex.AddLine(section, "*\n");
    return 0;
}

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds the lines of a text as they stand (SPICE 2G in upper case), unsorted.
void AddVerbatimLines(SpiceExport& ex, int section, const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Files with CR LF line ends leave the CR behind after getline; it would otherwise end up
        // in front of the newline added here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ExportLine& l = ex.AddLine(section, "%s\n", ex.Is2G() ? UpperText(line).c_str() : line.c_str());
        // Sorting would tear continuation lines from their cards and cards from their .SUBCKT
        // block, so copied lines are pinned in place.
        l.sortable = false;
        l.verbatim = true;
    }
}

// The definition of a subcircuit in a file's text: from its .SUBCKT line through the
// .ENDS line that closes it, nested definitions included.
std::string SubcktDefinitionText(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string out;
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = SplitTokens(UpperText(line));
        const bool opens = words.size() > 1 && words[0] == ".SUBCKT";
        const bool closes = !words.empty() && words[0] == ".ENDS";
        if (depth == 0 && !(opens && words[1] == UpperText(name))) continue;
        out += line + "\n";
        if (opens) ++depth;
        if (closes && --depth == 0) break;
    }
    return out;
}

// The .MODEL statements a subcircuit's text uses that neither it nor the deck defines,
// from the file it came from, each with its continuation lines: the interfaces between
// analog and digital nodes name the models of their converters so.
std::string ModelsUsedBy(SpiceExport& ex, const std::string& file, const std::string& subckt,
                         std::vector<std::string>& copied) {
    std::vector<std::string> defined;
    // Scopes above 1 are local to a macro or subcircuit, so a model there does not count as
    // defined for this one.
    for (const ModelStatement& m : ex.c.tables.models)
        if (m.scope <= 1) defined.push_back(UpperText(m.name));
    std::istringstream body(subckt);
    for (std::string line; std::getline(body, line);) {
        const std::vector<std::string> words = SplitTokens(UpperText(line));
        if (words.size() > 1 && words[0] == ".MODEL") defined.push_back(words[1]);
    }
    std::vector<std::string> used;
    std::istringstream in(subckt);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = SplitTokens(UpperText(line));
        if (words.empty() || words[0][0] == '.' || words[0][0] == '*') continue;
        // The first word of a card is its own name and cannot refer to a model; a line that starts
        // with a separate "+" has no such name and gives all its words. Nodes and values are
        // collected too, but a word has an effect only if a .MODEL line in the file bears it.
        used.insert(used.end(), words.begin() + (words[0] == "+" ? 0 : 1), words.end());
    }
    auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    std::string out, statement;
    bool taking = false;
    std::istringstream lib(ReadWholeFile(file));
    for (std::string line; std::getline(lib, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Continuation lines follow the statement before them: they are copied after a model that
        // was taken and passed over after one that was not, since `taking` is cleared at each line
        // that is not a continuation of a taken model.
        if (taking && !line.empty() && line[0] == '+') {
            out += line + "\n";
            continue;
        }
        taking = false;
        const std::vector<std::string> words = SplitTokens(UpperText(line));
        if (words.size() < 2 || words[0] != ".MODEL" || !listed(used, words[1]) || listed(defined, words[1]) ||
            listed(copied, words[1]))
            continue;
        // Recording the name at once also makes the first of several equal .MODEL names in the
        // same file win.
        copied.push_back(words[1]);
        out += line + "\n";
        taking = true;
    }
    return out;
}

// Adds comment lines for macro pins that the inside of the macro ties to ground or to each other,
// which the pin list of a .SUBCKT line cannot express. `written` and `pins` run in parallel: the
// text put in the header and the pin's name. With nodes 4, 0 and 4, the second pin is reported as
// grounded and the first and third as linked.
void WritePinWarnings(SpiceExport& ex, int section, const std::vector<std::string>& written,
                      const std::vector<std::string>& pins) {
    std::vector<int> nodes;
    for (const std::string& pin : pins) nodes.push_back(FindNodeByName(ex.c, UpperText(pin), section));
    for (size_t i = 0; i < pins.size(); ++i) {
        if (nodes[i] == 0) {
            ex.AddLine(section, ";Warning pin '%s' should be Grounded.\n", written[i].c_str());
            continue;
        }
        // Starting at i + 1 reports each pair once. Node -1 is left out because two pins without a
        // node are not thereby connected.
        for (size_t j = i + 1; j < pins.size(); ++j)
            if (nodes[j] == nodes[i] && nodes[j] != -1)
                ex.AddLine(section, ";Warning pin '%s' and '%s' are linked.\n", written[i].c_str(), pins[j].c_str());
    }
}

// Writes one macro as a .SUBCKT block whose pins come from the owner part's component definition.
// The header line is kept by reference and completed after other lines have been added, so the
// container behind AddLine must not move its elements. On an error from the element cards it
// returns at once, without models or .ENDS.
int WriteMacroSubcircuit(SpiceExport& ex, int section, const NetlistPart& owner) {
    const std::string name = UpperText(ex.c.tables.scopes[static_cast<size_t>(section)].title);
    ex.AddLine(section, "*\n");
    ExportLine& header = ex.AddLine(section, ".SUBCKT %s ", name.c_str());
    std::vector<std::string> pins, written;
    const ComponentDef* def = owner.object.def;
    // SPICE 2G knows nodes by number only. Pins without a node of their own get numbers past all
    // the circuit's nodes: with 12 analog and 3 digital nodes the first such pin becomes 16.
    int counter = ex.c.analogNodeCount + ex.c.digitalNodeCount;
    for (int i = 0; def && i < def->PinCount(); ++i) {
        const std::string pin = UpperText(GetPinName(*def, i));
        std::string text = pin;
        if (ex.Is2G()) {
            const int node = FindNodeByName(ex.c, pin, section);
            // Ground takes a fresh number as well, since node 0 is global and may not stand in a
            // .SUBCKT pin list; WritePinWarnings then reports that pin.
            text = node > 0 ? Fmt("%d", node) : Fmt("%d", ++counter);
        }
        header.text += " " + text;
        pins.push_back(pin);
        written.push_back(text);
    }
    WritePinWarnings(ex, section, written, pins);
    WriteExportParams(ex, section);
    // Although the warnings and parameter lines are already added, this text still goes to the end
    // of the .SUBCKT line, which is closed by the newline only afterwards.
    WriteSubcktCallParams(ex, header.text, owner, '.');
    header.text += "\n";
    if (int code = WriteElementCards(ex, section)) return code;
    WriteModelStatements(ex, section);
    ex.AddLine(section, ".ENDS %s\n", name.c_str());
    ex.AddLine(section, "*\n");
    return 0;
}

// The given temperature parameters of an op-amp model, for the models of its macro.
std::string OpampTemperatureText(const ModelParams& values) {
    std::string text;
    for (const char* name : {"T_MEASURED", "T_ABS", "T_REL_GLOBAL", "T_REL_LOCAL"}) {
        const int i = FindModelParam(kModelOpamp, name);
        if (i < 0 || values.Real(i) == ParamNotGiven) continue;
        char item[64];
        std::snprintf(item, sizeof item, " %s=%g", name, values.Real(i));
        text += item;
    }
    return text;
}

// Level 3: the transistor macro the simulator builds, written as element cards with the
// values the data-sheet parameters give at 27 degrees (internal nodes 6 to 20).
int WriteOpampMacroElements(SpiceExport& ex, int part, int section, const ModelParams& values) {
    Opamp opamp;
    opamp.model = const_cast<ModelParams*>(&values);  // only read
    OpampMacroValues v;
    // The computing step fills all element values or gives a message code. The message is reported
    // here, and kMsgReported tells the caller that nothing is left to report.
    if (int code = ComputeOpampParameters(&opamp, &v, 27.0)) {
        // The message takes the part's name as its first pending text; the least power the
        // tail current needs is already the second.
        SetPendingMessageText(PartAttr(ex.c.parts[static_cast<size_t>(part)], ATTR_PART).c_str());
        ReportMessage("E", code);
        ClearPendingMessage();
        return kMsgReported;
    }
    auto value = [&](const char* name) {
        const int i = FindModelParam(kModelOpamp, name);
        return i < 0 ? 0.0 : values.Real(i);
    };
    const int type = static_cast<int>(value("TYPE"));
    const bool npn = type == kOpampNpn;
    // Node 10 is the tail of the input pair. For NPN the source draws current from it into VEE
    // (node 3); for PNP and JFET it feeds current from VCC (node 5) into it, hence the absolute
    // value with the nodes swapped.
    if (npn) ex.AddLine(section, "IEE 10 3 %g\n", v.iee);
    else ex.AddLine(section, "%s 5 10 %g\n", type == kOpampPnp ? "IEE" : "ISS", std::fabs(v.iee));
    // A source of 0 volts measures current: VS1 carries the current of R2 for F1, and VS2 below
    // carries the output current for H1.
    ex.AddLine(section, "VS1 11 0 0\n");
    ex.AddLine(section, "VC 5 16 %g\n", v.vc);
    ex.AddLine(section, "VE 17 3 %g\n", v.ve);
    ex.AddLine(section, "VLP 19 0 %g\n", std::fabs(v.vlp));
    ex.AddLine(section, "VLN 0 20 %g\n", std::fabs(v.vln));
    ex.AddLine(section, "VS2 13 15 0\n");
    // The 0 after the source names is the constant term; the five gains follow in the order of the
    // sources. The currents of VC, VE, VLP and VLN flow only when their clamp diodes conduct, and
    // then work against the drive from VS1.
    ex.AddLine(section, "F1 13 14 POLY(5) VS1 VC VE VLP VLN 0 %g %g %g %g %g\n", v.gb, -v.gb, v.gb, v.gb, -v.gb);
    // Node 14 sits halfway between the supplies: +15 V and -15 V give 0 V, 5 V and 0 V give 2.5 V.
    ex.AddLine(section, npn ? "E1 14 0 POLY(2) 5 0 3 0   0 0.5 0.5\n" : "E1 14 0 POLY(2) 3 0 5 0   0 0.5 0.5\n");
    // Turns output current into a voltage for the current limit: 1 mA through VS2 puts 1 V on node
    // 18, which D1 and D2 compare with VLP and VLN.
    ex.AddLine(section, "H1 18 0 VS2 1000\n");
    ex.AddLine(section, "GCM 0 12 10 0   %g\n", v.gcm);
    ex.AddLine(section, "GA 12 0 6 7   %g\n", v.ga);
    ex.AddLine(section, "C1 6 7 %g\n", v.c1);
    ex.AddLine(section, "CE 10 14 %g\n", v.ce);
    ex.AddLine(section, "C2 12 13 %g\n", v.c2);
    // The collector or drain loads go to the rail opposite the tail source: VCC for NPN, VEE for
    // PNP and P-channel JFETs.
    const int rail = npn ? 5 : 3;
    ex.AddLine(section, "RC1 %d 6 %g\n", rail, v.rc);
    ex.AddLine(section, "RC2 %d 7 %g\n", rail, v.rc);
    ex.AddLine(section, "RE1 8 10 %g\n", v.re);
    ex.AddLine(section, "RE2 9 10 %g\n", v.re);
    ex.AddLine(section, "RE 10 14 %g\n", v.ree);
    ex.AddLine(section, npn ? "RP 5 3 %g\n" : "RP 3 5 %g\n", v.rp);
    ex.AddLine(section, "R2 12 11 %g\n", v.r2);
    ex.AddLine(section, "RO2 13 14 %g\n", v.ro2);
    ex.AddLine(section, "ROUTAC 15 4 %g\n", v.ro1);
    // D3 with VC and D4 with VE hold the output within a set distance of the supplies, D1 and D2
    // limit the output current, and D5 conducts only when the supplies are reversed.
    for (const char* diode : {"D5 3 5 D\n", "D3 4 16 D\n", "D4 17 4 D\n", "D1 18 19 D\n", "D2 20 18 D\n"})
        ex.AddLine(section, "%s", diode);
    // The first transistor has its input on pin 2 (NC-) and the second on pin 1 (NC+). They use
    // separate models so that bias and offset can differ between the two inputs.
    if (type == kOpampJfet) {
        ex.AddLine(section, "J1 6 2 8 J1\nJ2 7 1 9 J2\n");
    } else {
        ex.AddLine(section, "Q1 6 2 8 QINN\nQ2 7 1 9 QINP\n");
    }
    ex.AddLine(section, "*\n");
    const std::string t = OpampTemperatureText(values);
    ex.AddLine(section, ".MODEL D D (%s)\n", t.c_str());
    if (type == kOpampJfet) {
        const double ioff = value("IOFF"), ibias = value("IBIAS");
        // A JFET gate has two junctions that each leak IS, hence the last division by 2. IBIAS=30p
        // and IOFF=3p give 15.75p for J1 and 14.25p for J2: gate currents of 31.5p and 28.5p,
        // whose difference is IOFF.
        ex.AddLine(section, ".MODEL J1 PJF (BETA=%g IS=%g%s)\n", v.beta1, (ioff / 2 + ibias) / 2, t.c_str());
        // -2 is the NJF model's default VTO.
        ex.AddLine(section, ".MODEL J2 PJF (BETA=%g IS=%g VTO=%g%s)\n", v.beta2, (ibias - ioff / 2) / 2,
                   -2 + value("VOFF"), t.c_str());
    } else {
        const char* kind = npn ? "NPN" : "PNP";
        ex.AddLine(section, ".MODEL QINN %s (BF=%g%s)\n", kind, v.beta1, t.c_str());
        ex.AddLine(section, ".MODEL QINP %s (BF=%g IS=%g%s)\n", kind, v.beta2, v.is2, t.c_str());
    }
    return 0;
}

// One subcircuit per op-amp model: levels 1 and 2 as linear macro models, level 3 as the
// transistor macro.
int WriteOpampSubcircuit(SpiceExport& ex, int part, int section) {
    const NetlistPart& p = ex.c.parts[static_cast<size_t>(part)];
    const int index = LookUpPartModel(ex.c.tables, &p, p.scope, kModelOpamp, kAttrModel, PartAttr(p, ATTR_MODEL));
    if (index < 0) return kMsgReported;
    ModelStatement& m = ex.c.tables.models[static_cast<size_t>(index)];
    // Several parts may share one model; the flag on the model statement lets the first of them
    // write the subcircuit and the others return without error.
    if (m.written) return 0;
    m.written = true;
    const ModelParams* values = FindModel(ex.c.tables, -1, index);
    if (!values) return kMsgReported;
    auto value = [&](const char* name) {
        const int i = FindModelParam(kModelOpamp, name);
        return i < 0 ? 0.0 : values->Real(i);
    };
    ex.AddLine(section, "* OPAMP\n");
    ex.AddLine(section, "* PINS:  1=NC+ 2=NC- 3=VEE 4=VO 5=VCC\n");
    ex.AddLine(section, ".SUBCKT %s 1 2 3 4 5\n", m.name.c_str());
    const double a = value("A"), r = value("ROUTDC") + value("ROUTAC"), gbw = value("GBW"), pm = value("PM");
    // The dominant pole lies where a slope of one decade per decade from gain A reaches 1 at GBW:
    // A=1e6 and GBW=1e6 put it at 1 Hz.
    const double f1 = gbw / a;
    // The second pole supplies the phase that the first leaves over at GBW. With a large A,
    // atan(A) is about 90 degrees, so PM=60 leaves 180 - 90 - 60 = 30 degrees and f2 = GBW /
    // tan(30) = 1.73 GBW.
    const double f2 = gbw / std::tan(M_PI - std::atan(a) - pm * M_PI / 180);
    const double c1 = 1 / (2 * M_PI * f1 * r);
    // Level 2 has three stages, each a transconductance gm into a resistance r, so each gains the
    // cube root of A. With A=1e6 and r=100, gm is 1 and the gain is 100 x 100 x 100.
    const double gm = std::cbrt(a) / r;
    const int level = static_cast<int>(value("LEVEL"));
    // Level 1 is a single stage of gain (A / r) x r = A without capacitors, so it has no frequency
    // dependence.
    if (level == 1) {
        ex.AddLine(section, "RSUPPLUS 5 0 1\n");
        ex.AddLine(section, "RSUPMIN  3 0 1\n");
        ex.AddLine(section, "ROUT 4 0 %g\n", r);
        ex.AddLine(section, "GOUT 0 4 1 2 %g\n", a / r);
        ex.AddLine(section, "RIN 1 2 1G\n");
    } else if (level == 2) {
        ex.AddLine(section, "RSUPPLUS 5 0 1\n");
        ex.AddLine(section, "RSUPMIN  3 0 1\n");
        ex.AddLine(section, "C1 6 0 %g\n", c1);
        ex.AddLine(section, "R1 6 0 %g\n", r);
        // SPICE 2G has no TABLE source, so there the first stage stays linear and the slew rate is
        // not limited.
        if (ex.Is2G()) {
            ex.AddLine(section, "G1 0 6 1 2 %g\n", gm);
        } else {
            const double a23 = std::pow(a, 2.0 / 3.0);
            // The two later stages multiply the slope at node 6 by A^(2/3), so the current that
            // charges C1 is limited to C1 times the slew rate divided by that. With A=1e6 and
            // SRP=5e5 V/s, node 6 may rise at 50 V/s. Dividing a limit by gm gives the input
            // voltage at which the table's linear part ends.
            const double ip = c1 * value("SRP") / a23, in = c1 * value("SRN") / a23;
            ex.AddLine(section, "G1 0 6 TABLE {V(1,2)} = (-%g,-%g) (%g,%g)\n", in / gm, in, ip / gm, ip);
        }
        ex.AddLine(section, "C2 7 0 %g\n", 1 / (2 * M_PI * f2 * r));
        ex.AddLine(section, "R2 7 0 %g\n", r);
        ex.AddLine(section, "G2 0 7 6 0 %g\n", gm);
        ex.AddLine(section, "ROUT 4 0 %g\n", r);
        ex.AddLine(section, "GOUT 0 4 7 0 %g\n", gm);
        ex.AddLine(section, "RIN 1 2 1G\n");
    } else if (level == 3) {
        if (int code = WriteOpampMacroElements(ex, part, section, *values)) return code;
    }
    ex.AddLine(section, ".ENDS %s\n", m.name.c_str());
    ex.AddLine(section, "*\n");
    // Walks back from the end over the unbroken run of lines in this section and pins them, so
    // that sorting cannot move elements out of their .SUBCKT block. Op-amp blocks written earlier
    // share the section and are simply marked again.
    for (size_t i = ex.lines.size(); i-- > 0 && ex.lines[i].section == section;) ex.lines[i].sortable = false;
    return 0;
}

// The .SUBCKT blocks of the circuit's own text, as the text has them: whether or not its
// parts call them, and whether or not file subcircuits are copied, they are the
// circuit's own and would be lost otherwise.
void CopyOwnSubcircuits(SpiceExport& ex) {
    std::istringstream in(ex.c.page->Text());
    int depth = 0;
    bool copied = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string upper = UpperText(TrimText(line));
        const bool opens = upper.compare(0, 8, ".SUBCKT ") == 0;
        const bool closes = upper == ".ENDS" || upper.compare(0, 6, ".ENDS ") == 0;
        if (opens) {
            if (depth == 0) {
                ++ex.lastSection;
                ex.AddLine(ex.lastSection, "*\n").sortable = false;
            }
            ++depth;
        }
        // The line is copied before the depth is lowered below, so the closing .ENDS still belongs
        // to the block. An .ENDS outside any block is ignored.
        if (depth > 0) {
            ExportLine& l = ex.AddLine(ex.lastSection, "%s\n", ex.Is2G() ? UpperText(line).c_str() : line.c_str());
            l.sortable = false;
            l.verbatim = true;
            copied = true;
        }
        if (closes && depth > 0) {
            --depth;
            ex.AddLine(ex.lastSection, "*\n").sortable = false;
        }
    }
    if (copied) ex.AddLine(ex.lastSection, "\n").sortable = false;
}

}  // namespace

// Writes each distinct subcircuit once and returns 0 or the first error code. It expects
// ex.lastSection to be usable as a running maximum and leaves it at the section reserved for the
// op-amps.
int WriteSubcircuits(SpiceExport& ex) {
    int result = 0;
    const int scopes = static_cast<int>(ex.c.tables.scopes.size());
    std::vector<std::string> done, copiedModels;
    for (int s = 2; s < scopes && !result; ++s) {
        const SubcktScopeInfo& info = ex.c.scopeInfo[static_cast<size_t>(s)];
        if (info.ownerPart < 0) continue;
        const NetlistPart& owner = ex.c.parts[static_cast<size_t>(info.ownerPart)];
        if (IsInsertedByProgram(owner) && !ex.HoldsDigital()) continue;
        const ScopeEntry& entry = ex.c.tables.scopes[static_cast<size_t>(s)];
        const std::string name = UpperText(owner.type == CT_SUBCKT ? info.subcktName.str() : entry.title);
        bool seen = false;
        // Several parts can call the same subcircuit, each with a scope of its own. The first
        // scope writes the definition, and later ones with the same upper-case name are passed
        // over.
        for (const std::string& d : done) seen = seen || d == name;
        if (seen) continue;
        done.push_back(name);
        ex.lastSection = std::max(ex.lastSection, s);
        if (owner.type == CT_SUBCKT) {
            // The circuit's own subcircuits are copied from its text below.
            if (EqualNoCase(entry.filePath, ex.c.page->Title()) || !ex.settings.expandSubckt) continue;
            ex.AddLine(s, "*** From file %s\n", entry.filePath.c_str()).sortable = false;
            const std::string text = SubcktDefinitionText(ReadWholeFile(entry.filePath), info.subcktName.str());
            AddVerbatimLines(ex, s, text);
            AddVerbatimLines(ex, s, ModelsUsedBy(ex, entry.filePath, text, copiedModels));
            ex.AddLine(s, "\n").sortable = false;
        } else {
            const auto* macro = static_cast<const CircuitDocument*>(entry.document);
            // A locked macro leaves only a comment line in the deck; its contents are not written.
            if (macro && macro->locked) {
                ex.AddLine(s, "* Macro %s in protected\n", name.c_str());
                continue;
            }
            result = WriteMacroSubcircuit(ex, s, owner);
        }
    }
    // Scopes passed over above did not raise lastSection. Lifting it to the last scope keeps the
    // new sections that follow from sharing a number with any scope.
    ex.lastSection = std::max(ex.lastSection, scopes - 1);
    CopyOwnSubcircuits(ex);
    // lastSection stays unchanged during this loop, so all op-amp subcircuits go to one section;
    // the increment after the loop then claims it.
    for (size_t i = 0; i < ex.c.parts.size() && !result; ++i)
        if (ex.c.parts[i].type == CT_OPAMP) result = WriteOpampSubcircuit(ex, static_cast<int>(i), ex.lastSection + 1);
    ++ex.lastSection;
    return result;
}

}  // namespace ob7
