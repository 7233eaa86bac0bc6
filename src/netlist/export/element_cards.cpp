// The element cards of the SPICE export: one card per analog part of a section, by a
// rule for each component type; a part the dialect has no element for is written as a
// comment block that keeps its data.

#include <cctype>
#include <cmath>
#include <cstring>

#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/z_domain.h"
#include "netlist/export/export_context.h"
#include "netlist/export/model_conversion.h"
#include "netlist/model_statements.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

namespace {

// What every rule needs of one part.
struct CardPart {
    // The part's position in ex.c.parts, for the writers that take an index instead of the part
    // itself.
    int index;
    const NetlistPart& p;
    std::string name;
    // Exported node names in pin order. WriteElementCards fills them before a rule runs, and the
    // rules address them by position.
    std::vector<std::string> nodes;
    std::string main;  // the main attribute after the defines
    // A pin the part does not have reads as ground, so a rule with fixed positions stays within
    // the vector.
    std::string Node(size_t i) const { return i < nodes.size() ? nodes[i] : std::string("0"); }
};

// Gives an attribute's text with the defines applied, or the raw attribute when that fails, so a
// card still shows what the user typed. An id of 0 or less means the type has no such attribute
// and gives an empty text.
std::string PartText(SpiceExport& ex, const NetlistPart& p, int id) {
    if (id <= 0) return std::string();
    int error = 0;
    std::string text = GetPartText(ex.c, p, id, &error);
    return error ? PartAttr(p, id) : text;
}

// The first value word: up to a blank outside parentheses and braces.
size_t ValueTokenEnd(const std::string& s, size_t p) {
    // Blanks count as part of the word while a bracket is open: "{a + b} IC=2" from 0 stops at 7,
    // just after the brace. A closing bracket without an opening one is ignored, and an unclosed
    // one runs to the end of the text.
    for (int depth = 0; p < s.size() && (depth > 0 || s[p] != ' '); ++p) {
        if (s[p] == '(' || s[p] == '{') ++depth;
        else if ((s[p] == ')' || s[p] == '}') && depth > 0) --depth;
    }
    return p;
}

void WriteNameAndNodes(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    line.text += cp.name;
    for (size_t i = 0; i < cp.nodes.size(); ++i) {
        // The brackets let PSpice tell this optional fourth node from the model name that follows
        // it.
        const bool bulk = i == 3 && (cp.p.type == 36 || cp.p.type == 38) && ex.IsPSpice();
        line.text += bulk ? " [" + cp.nodes[i] + "]" : " " + cp.nodes[i];
    }
}

// Writes a value as its first word, an optional initial condition and the remainder. "10u IC = 5
// TC=1" splits into "10u", "IC=5" and "TC=1": the blanks around "=" go, and the remainder is
// copied as it stands. The first word and the IC value may gain braces if they are expressions.
void WriteValueField(SpiceExport& ex, ExportLine& line, const CardPart& cp, bool newline) {
    std::string text = TrimText(TranslateExpressionTokens(ex, DialectExpression(ex, cp.main), cp.p.scope));
    // A card without a value would make the next field, or nothing, stand in its place, so an
    // empty value becomes 0.
    if (text.empty()) text = "0";
    size_t end = ValueTokenEnd(text, 0);
    const std::string first = text.substr(0, end);
    // A transmission line's value is a list such as "Z0=50 TD=1n", so its first word is not an
    // expression and must not be put in braces.
    line.text += " " + (cp.p.type == CT_TLINE ? first : TranslateValueExpression(ex, first, cp.p.scope, true));
    size_t p = text.find_first_not_of(' ', end);
    if (p != std::string::npos && text.size() >= p + 2 && std::toupper(static_cast<unsigned char>(text[p])) == 'I' &&
        std::toupper(static_cast<unsigned char>(text[p + 1])) == 'C') {
        size_t q = text.find_first_not_of(' ', p + 2);
        if (q != std::string::npos && text[q] == '=') {
            q = text.find_first_not_of(' ', q + 1);
            if (q != std::string::npos) {
                end = ValueTokenEnd(text, q);
                line.text += " IC=" + TranslateValueExpression(ex, text.substr(q, end - q), cp.p.scope, true);
                // Moves past the initial condition so that it is not written again with the
                // remainder. When "IC" has no "=" and value after it, p stays put and the word
                // goes out with the remainder.
                p = text.find_first_not_of(' ', end);
            }
        }
    }
    if (p != std::string::npos) line.text += " " + TrimText(text.substr(p));
    if (newline) line.text += "\n";
}

// Writes a source's value with a leading keyword in upper case and set apart by a blank: "sin(0 1
// 1k)" becomes " SIN (0 1 1k)". A value that starts with none of the keywords, such as a plain
// number, goes out unchanged, and an empty or blank one as 0.
void WriteSourceValue(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    static const char* const kKeywords[] = {"PULSE", "SIN", "EXP", "PWL", "SFFM", "AC", "DC", "FILE", "REPEAT", "FOR",
                                            "ENDREPEAT", "FOREVER", "TIME_SCALE_FACTOR", "VALUE_SCALE_FACTOR"};
    std::string text = cp.main.empty() ? std::string("0") : DialectExpression(ex, cp.main);
    const size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? std::string("0") : text.substr(start);
    for (const char* k : kKeywords) {
        const size_t n = std::strlen(k);
        // The character after the keyword must not continue a word. Without this test "FOREVER"
        // would match "FOR", which comes earlier in the list, and be cut in two.
        if (text.size() >= n && strncasecmp(text.c_str(), k, n) == 0 &&
            !(n < text.size() && (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_'))) {
            line.text += Fmt(" %s %s", k, TrimText(text.substr(n)).c_str());
            line.text += "\n";
            return;
        }
    }
    line.text += " " + text + "\n";
}

// Adds a remark that the part's FREQ attribute has no effect, for exports with AC analysis. It
// must run after the card is complete: it takes off the final newline so that the remark lands
// behind ";" on the same line, then ends the line again.
void NoteIgnoredFreq(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    const std::string freq = PartAttr(cp.p, ATTR_FREQ);
    if (!(ex.settings.analysisBits & kExportAc) || freq.empty()) return;
    if (!line.text.empty() && line.text.back() == '\n') line.text.pop_back();
    line.text += Fmt(";'FREQ=%s' ignored.\n", freq.c_str());
}

// Area, OFF and initial conditions of a semiconductor's VALUE: "[area|AREA=area] [OFF]
// [IC=a[,b]]"; the area goes out bare, as every dialect reads it.
void WriteDeviceOptions(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    // These defaults stand for "not given": an area of 1 and initial conditions of 0 are left off
    // the card.
    double area = 1, ic1 = 0, ic2 = 0;
    bool off = false, fits = true;
    // Upper case lets "off", "ic=" and "area=" match however they were typed.
    const std::string value = TrimText(UpperText(PartText(ex, cp.p, ATTR_VALUE)));
    size_t p = 0;
    while (fits && p < value.size()) {
        const size_t end = value.find(' ', p) == std::string::npos ? value.size() : value.find(' ', p);
        const std::string word = value.substr(p, end - p);
        int error = 0;
        if (word == "OFF") off = true;
        else if (word.compare(0, 3, "IC=") == 0) {
            // Without a comma the length passed to substr is huge and is clipped to the end of the
            // word, so "IC=0.7" sets the first value alone.
            const size_t comma = word.find(',');
            ic1 = ParseNumber(word.substr(3, comma - 3).c_str(), &error);
            if (comma != std::string::npos && !error) ic2 = ParseNumber(word.substr(comma + 1).c_str(), &error);
        } else if (word.compare(0, 5, "AREA=") == 0) {
            area = ParseNumber(word.substr(5).c_str(), &error);
        } else if (!word.empty()) area = ParseNumber(word.c_str(), &error);
        // One unreadable word drops the whole option text, including an area read before it; the
        // card then just ends with its newline.
        fits = !error;
        p = value.find_first_not_of(' ', end);
        if (p == std::string::npos) break;
    }
    if (fits) {
        if (area != 1) line.text += Fmt(" %g", area);
        // OFF and IC go to SPICE 2G, and to SPICE 3 for the GaAsFET; in the remaining cases the
        // area alone is written. "2 OFF IC=0.7" gives " 2 OFF IC=0.7" in 2G and " 2" for a diode
        // in PSpice.
        const bool full = ex.Is2G() || (ex.dialect == kDialectSpice3 && cp.p.type == CT_GAASFET);
        if (full && off) line.text += " OFF";
        if (full && (ic1 != 0 || ic2 != 0)) {
            line.text += Fmt(" IC=%g", ic1);
            if (ic2 != 0) line.text += Fmt(",%g", ic2);
        }
    }
    line.text += "\n";
}

// The model statement a part names; -1 after the look-up reported it.
int PartModel(SpiceExport& ex, const CardPart& cp) {
    // The component type decides which kind of model is looked up. Callers turn a negative result
    // into code 15055, which ends WriteElementCards.
    const int modelType = ComponentTypeTable[cp.p.type].modelType;
    return LookUpPartModel(ex.c.tables, &cp.p, cp.p.scope, modelType, kAttrModel, PartAttr(cp.p, ATTR_MODEL));
}

// Makes a node name that the circuit does not use yet. The counter lives in the export, so names
// stay distinct across parts and sections.
std::string InteriorNodeName(SpiceExport& ex, const char* prefix, int section) {
    // Zero means not started. SPICE 2G nodes are numbers, so counting starts above the circuit's
    // own: 10 analog and 2 digital nodes give 13. Other dialects use the prefix and start at 1.
    if (ex.interiorCounter == 0) ex.interiorCounter = ex.Is2G() ? ex.c.analogNodeCount + ex.c.digitalNodeCount + 1 : 1;
    for (;; ++ex.interiorCounter) {
        const std::string name = ex.Is2G() ? Fmt("%d", ex.interiorCounter) : Fmt("%s%d", prefix, ex.interiorCounter);
        if (FindNodeByName(ex.c, name, section) < 0) {
            // Steps on before returning, because the new name is not entered in the circuit and
            // the next look-up would find it free again.
            ++ex.interiorCounter;
            return name;
        }
    }
}

// Ties the two controlling pins together with 1G. A voltage-controlled source draws no current
// there, and SPICE refuses nodes that have no DC path or only one connection. For E1 the line is
// named RE1.
void WriteAddedResistor(SpiceExport& ex, const CardPart& cp, const char* gap) {
    ex.AddLine(cp.p.scope, "R%s %s %s 1G%s;added by %s\n", cp.name.c_str(), cp.Node(2).c_str(), cp.Node(3).c_str(), gap,
               cp.name.c_str());
}

// Splits a transformer into two inductors and a coupling card. With the name K1, nodes 1 2 3 4 and
// the value "0.001,0.004,0.98" it writes "L1_1 3 4 0.001", "L1_2 1 2 0.004" and "K1 L1_1 L1_2
// 0.98". The first inductance belongs to pins 2 and 3, the second to pins 0 and 1.
int WriteTransformer(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    double v[3] = {0, 0, 0};
    size_t p = 0;
    const std::string& text = cp.main;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', p);
        int error = 0;
        v[i] = ParseNumber(text.substr(p, comma == std::string::npos ? std::string::npos : comma - p).c_str(), &error);
        // The first two numbers need a comma after them. The third ends at a further comma or the
        // end of the text, and what follows such a comma is not read.
        if (error || (i < 2 && comma == std::string::npos)) {
            // The value must hold three numbers: the two inductances and the coupling.
            if (!error) SetPendingMessage(11900, ",");
            // A parse error is reported as itself; a missing comma uses the pending message set
            // just above.
            ReportMessage("NEt", &cp.p.object, error ? error : kMsgPending, text.c_str());
            return kMsgReported;
        }
        p = comma + 1;
    }
    // Dropping the first letter lets the inductor names start with L and still carry the part's
    // own name.
    const std::string stem = cp.name.substr(1);
    line.text += Fmt("L%s_1 %s %s %g ;added by %s\n", stem.c_str(), cp.Node(2).c_str(), cp.Node(3).c_str(), v[0],
                     cp.name.c_str());
    ex.AddLine(cp.p.scope, "L%s_2 %s %s %g ;added by %s\n", stem.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(), v[1],
               cp.name.c_str());
    ex.AddLine(cp.p.scope, "%s L%s_1 L%s_2 %g\n", cp.name.c_str(), stem.c_str(), stem.c_str(), v[2]);
    return 0;
}

// Writes the coupling of a list of inductors. The inductors are named through MakeSpiceName as
// inductor types, since the card has to refer to them by their exported names.
void WriteCouplingCard(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    std::vector<std::string> inductors;
    for (const std::string& word : SplitTokens(PartText(ex, cp.p, ATTR_INDUCTORS)))
        if (word != ",") inductors.push_back(word);
    const std::string coupling = PartText(ex, cp.p, ATTR_COUPLING);
    if (ex.Is2G()) {
        // A SPICE 2G coupling card takes two inductors, so a list becomes one card per pair,
        // numbered behind the name: K1 with three inductors gives K11, K12 and K13, with the same
        // coupling. The model is not written here.
        int pair = 1;
        for (size_t i = 0; i < inductors.size(); ++i)
            for (size_t j = i + 1; j < inductors.size(); ++j)
                line.text += Fmt("%s%d %s %s %s\n", cp.name.c_str(), pair++, MakeSpiceName(ex, inductors[i], -1, CT_INDUCTOR, cp.p.scope).c_str(),
                                 MakeSpiceName(ex, inductors[j], -1, CT_INDUCTOR, cp.p.scope).c_str(), coupling.c_str());
        return;
    }
    line.text += cp.name;
    for (const std::string& l : inductors) line.text += " " + MakeSpiceName(ex, l, -1, CT_INDUCTOR, cp.p.scope);
    line.text += " " + coupling;
    const std::string model = PartText(ex, cp.p, ATTR_MODEL);
    if (!model.empty()) line.text += " " + model;
    line.text += "\n";
}

// The pins of a Subckt part in the order of its subcircuit's pin list.
void WriteSubcktCall(SpiceExport& ex, ExportLine& line, const CardPart& cp) {
    line.text += cp.name;
    for (const std::string& n : cp.nodes) line.text += " " + n;
    // A Subckt part names its subcircuit in an attribute; a macro takes the title of the scope it
    // opened. Scope 1 is the top-level circuit, hence the test for more than 1.
    std::string name = cp.p.type == CT_SUBCKT ? PartText(ex, cp.p, ATTR_NAME) : std::string();
    if (cp.p.openedScope > 1 && cp.p.type == CT_MACRO) name = ex.c.tables.scopes[static_cast<size_t>(cp.p.openedScope)].title;
    line.text += " " + UpperText(TrimText(name));
    // The arguments start their own "+" continuation lines, so they must follow the subcircuit
    // name and precede the final newline.
    WriteSubcktCallParams(ex, line.text, cp.p, 'X');
    line.text += "\n";
}

void WriteControlledSource(SpiceExport& ex, ExportLine& line, const CardPart& cp, const char* keyword, const std::string& body,
                           const char* gap) {
    line.text += Fmt("%s %s %s %s {V(%s,%s)} = %s\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(), keyword,
                     cp.Node(2).c_str(), cp.Node(3).c_str(), body.c_str());
    WriteAddedResistor(ex, cp, gap);
}

// Chooses the rule by component type and fills the entry that WriteElementCards has already added;
// helper elements may add entries of their own. Returns 0 also for a part written as a comment,
// and a nonzero code when the export has to stop.
int WriteAnalogCard(SpiceExport& ex, ExportLine& line, CardPart& cp) {
    const int t = cp.p.type;
    const int section = cp.p.scope;
    switch (t) {
    case CT_BATTERY: case CT_ISPICE: case CT_ISOURCE: case CT_VSPICE:
        WriteNameAndNodes(ex, line, cp);
        WriteSourceValue(ex, line, cp);
        return 0;
    case CT_RESISTOR: case CT_INDUCTOR: case CT_CAPACITOR: {
        WriteNameAndNodes(ex, line, cp);
        // The place of the model name differs: PSpice reads it before the value, SPICE 3 after it,
        // and for SPICE 2G it is left out.
        const bool model = !PartAttr(cp.p, ATTR_MODEL).empty();
        if (model && ex.IsPSpice()) {
            AppendModelName(ex, line, cp.index, false);
            WriteValueField(ex, line, cp, true);
        } else if (model && ex.dialect == kDialectSpice3) {
            WriteValueField(ex, line, cp, false);
            AppendModelName(ex, line, cp.index, true);
        } else {
            WriteValueField(ex, line, cp, true);
        }
        NoteIgnoredFreq(ex, line, cp);
        return 0;
    }
    case CT_DIODE: case CT_NPN: case CT_PNP: case CT_PJFET: case CT_NJFET: case CT_NPN4: case CT_PNP4: case CT_GAASFET:
        if (t == CT_GAASFET && ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        WriteNameAndNodes(ex, line, cp);
        AppendModelName(ex, line, cp.index, false);
        WriteDeviceOptions(ex, line, cp);
        return 0;
    case CT_PMOS: case CT_NMOS: {
        WriteNameAndNodes(ex, line, cp);
        AppendModelName(ex, line, cp.index, false);
        const std::string value = PartText(ex, cp.p, ATTR_VALUE);
        if (ex.Is2G()) {
            const int model = PartModel(ex, cp);
            if (model < 0) return 15055;
            // Works on a copy, because the model's L and W, moved here by ConvertModelsForExport,
            // serve other parts too. A size given on the part wins: " L=2U W=10U" with the value
            // "W=20U" becomes " L=2U W=20U".
            std::string instance = ex.c.tables.models[static_cast<size_t>(model)].instanceText.str();
            const std::string upper = UpperText(value);
            for (const char* name : {"W", "L"})
                if (upper.find(std::string(name) + "=") != std::string::npos)
                    ConvertModelParamText(instance, name, nullptr, true, nullptr);
            if (!instance.empty() || !value.empty()) line.text += Fmt("%s %s", instance.c_str(), value.c_str());
        } else if (!value.empty()) {
            line.text += " " + value;
        }
        line.text += "\n";
        return 0;
    }
    case CT_TRANSFORMER:
        return WriteTransformer(ex, line, cp);
    case CT_SWITCH: case CT_USER_SOURCE: case 32: case 34: case 40: case 42: case 44: case 46: case CT_DIGITAL_LED:
    case CT_SEVEN_SEGMENT: case 132: case 134: case CT_SAMPLE_AND_HOLD:
        WriteUnsupportedPart(ex, line, cp.index);
        return 0;
    case CT_PULSE: case CT_SINE: {
        const int model = PartModel(ex, cp);
        if (model < 0) return 15055;
        // Relies on ConvertModelsForExport having run: paramText must already be the positional
        // list of the source.
        const ModelStatement& m = ex.c.tables.models[static_cast<size_t>(model)];
        const char* ac = ex.settings.analysisBits & kExportAc ? " AC 1" : "";
        if (t == CT_PULSE) {
            WriteNameAndNodes(ex, line, cp);
            // The first word of the converted list is the pulse's initial value. Giving it as the
            // DC value makes the operating point agree with the start of the pulse.
            const std::vector<std::string> words = SplitTokens(m.paramText);
            line.text += Fmt("%s DC %s PULSE ", ac, words.empty() ? "0" : words[0].c_str());
            line.text += ModelParamsInParens(m, ex.dialect) + "\n";
            return 0;
        }
        // The conversion replaced paramText by the positional list and kept the original
        // parameters in instanceText, so RS can be found only there.
        const std::string rs = ExtractModelParamValue(m.instanceText.str(), "RS", 0);
        const bool series = EvalNumberOrExpressionNoErr(rs.c_str()) != 0;
        // With a nonzero RS the source drives a new interior node, and the resistor written below
        // joins that node to the part's first pin. Otherwise the source sits directly on the pins.
        const std::string first = series ? InteriorNodeName(ex, "INTERIOR_NONE", section) : cp.Node(0);
        line.text += Fmt("%s %s %s%s SIN ", cp.name.c_str(), first.c_str(), cp.Node(1).c_str(), ac);
        line.text += ModelParamsInParens(m, ex.dialect) + "\n";
        if (series)
            line.text += Fmt("R%s %s %s %s ;added by %s\n", cp.name.c_str(), cp.Node(0).c_str(), first.c_str(), rs.c_str(),
                             cp.name.c_str());
        return 0;
    }
    case CT_TLINE:
        WriteNameAndNodes(ex, line, cp);
        if (!ex.Is2G() && !PartAttr(cp.p, ATTR_MODEL).empty()) AppendModelName(ex, line, cp.index, false);
        // The test is needed because WriteValueField would turn a missing value into 0.
        if (!PartAttr(cp.p, ATTR_VALUE).empty()) WriteValueField(ex, line, cp, true);
        else line.text += "\n";
        return 0;
    case CT_OPAMP:
        WriteNameAndNodes(ex, line, cp);
        // Takes the attribute as it is, without the defines and without the prefix that
        // AppendModelName may add.
        line.text += " " + PartAttr(cp.p, ATTR_MODEL) + "\n";
        return 0;
    case CT_MACRO: case CT_SUBCKT:
        WriteSubcktCall(ex, line, cp);
        return 0;
    case 26: case 28:
        // The nodes include the two controlling pins, which then get the added resistor across
        // them.
        WriteNameAndNodes(ex, line, cp);
        WriteValueField(ex, line, cp, true);
        WriteAddedResistor(ex, cp, t == 26 ? " " : "");
        return 0;
    case 27: case 29: {
        std::string value = cp.main;
        if (t == 29 && (value.empty() || value[0] != '{')) value = "{" + value + "}";
        // SPICE senses a controlling current through a voltage source, so a 0 V source is put
        // between pins 2 and 3 and named on the card: F1 refers to VF1.
        line.text += Fmt("%s %s %s V%s %s\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(), cp.name.c_str(),
                         value.c_str());
        ex.AddLine(section, "V%s %s %s 0 ;added by %s\n", cp.name.c_str(), cp.Node(2).c_str(), cp.Node(3).c_str(),
                   cp.name.c_str());
        return 0;
    }
    case 31: case 131: case 33: case 133: {
        if (ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        std::string transfer = cp.main;
        // The types above 100 give their transfer function in z. It is turned into a Laplace
        // expression with the clock frequency, so a blank clock is reported and stops the export.
        if (t > 100) {
            const std::string clock = PartText(ex, cp.p, ATTR_CLOCK_FREQUENCY);
            if (clock.find_first_not_of(' ') == std::string::npos) {
                ReportMessage("NE", &cp.p.object, 10893);
                return kMsgReported;
            }
            transfer = ZToLaplaceText(transfer, clock);
        }
        line.text += Fmt("%s %s %s LAPLACE {V(%s,%s)} = {%s}\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(),
                         cp.Node(2).c_str(), cp.Node(3).c_str(),
                         TranslateStatementText(ex, DialectExpression(ex, transfer), section, false).c_str());
        WriteAddedResistor(ex, cp, t == 31 || t == 131 ? " " : "");
        return 0;
    }
    case 35: case 37: {
        if (ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        const std::string value = TranslateStatementText(ex, DialectExpression(ex, cp.main), section, false);
        // PSpice takes the expression as VALUE = {...}; SPICE 3 has one arbitrary source whose
        // letter says whether it sets a voltage (type 37) or a current (type 35).
        if (ex.IsPSpice())
            line.text += Fmt("%s %s %s VALUE = {%s}\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(), value.c_str());
        else
            line.text += Fmt("%s %s %s %c = %s\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(), t == 37 ? 'V' : 'I',
                             value.c_str());
        NoteIgnoredFreq(ex, line, cp);
        return 0;
    }
    case 39: case 41:
        if (ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        WriteControlledSource(ex, line, cp, "TABLE", TranslateStatementText(ex, DialectExpression(ex, cp.main), section, false),
                              "");
        return 0;
    case 43: case 45:
        if (ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        // The optional keyword stands between "=" and the table. Unlike the TABLE and LAPLACE
        // bodies, this text does not pass through DialectExpression.
        line.text += Fmt("%s %s %s FREQ {V(%s,%s)} =%s %s\n", cp.name.c_str(), cp.Node(0).c_str(), cp.Node(1).c_str(),
                         cp.Node(2).c_str(), cp.Node(3).c_str(), PartAttr(cp.p, ATTR_KEYWORD).c_str(),
                         TranslateStatementText(ex, cp.main, section, false).c_str());
        WriteAddedResistor(ex, cp, "");
        return 0;
    case 50: case 51: case 52: case 53:
        WriteNameAndNodes(ex, line, cp);
        WriteValueField(ex, line, cp, true);
        return 0;
    case CT_VSWITCH: case CT_ISWITCH:
        if (ex.Is2G()) {
            WriteUnsupportedPart(ex, line, cp.index);
            return 0;
        }
        WriteNameAndNodes(ex, line, cp);
        // A current switch names the element whose current controls it ahead of its model; without
        // a REF attribute a bare "V" takes that place.
        if (t == CT_ISWITCH) {
            const std::string ref = PartText(ex, cp.p, ATTR_REF);
            line.text += " " + (ref.empty() ? std::string("V") : ref);
        }
        AppendModelName(ex, line, cp.index, true);
        return 0;
    case CT_CORE:
        WriteCouplingCard(ex, line, cp);
        return 0;
    case CT_ANALOG_STATE:
        WriteNameAndNodes(ex, line, cp);
        // Adds ground behind the part's own nodes as the node the value refers to.
        line.text += " 0";
        WriteValueField(ex, line, cp, true);
        return 0;
    case CT_S_PORT:
        return WriteSParamTwoPort(ex, line, cp.index, cp.name, cp.nodes);
    default: {
        const ComponentDef* def = cp.p.object.def;
        // An unknown type leaves a comment in the netlist and lets the export go on. The
        // definition may be null, so its name is optional.
        line.text += Fmt("* component %s not found.\n", def ? def->name.c_str() : "");
        return 0;
    }
    }
}

}  // namespace

void AppendModelName(SpiceExport& ex, ExportLine& line, int part, bool newline) {
    const NetlistPart& p = ex.c.parts[static_cast<size_t>(part)];
    int error = 0;
    const std::string name = GetPartText(ex.c, p, ATTR_MODEL, &error);
    // On an error nothing is appended, not even the requested newline.
    if (error) return;
    // In SPICE 2G a model name that starts with a digit could be read as a number, so 2N2222 goes
    // out as _2N2222.
    const char* prefix = ex.Is2G() && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) ? "_" : "";
    line.text += Fmt(" %s%s%s", prefix, name.c_str(), newline ? "\n" : "");
}

// Keeps a part's type, nodes and attributes as comment lines. It reads the part itself and not a
// CardPart, so it needs just the index.
void WriteUnsupportedPart(SpiceExport& ex, ExportLine& line, int part) {
    const NetlistPart& p = ex.c.parts[static_cast<size_t>(part)];
    line.text += Fmt("***\n* Error: %s %s not supported by SPICE\n* Nodes:", ComponentTypeTable[p.type].definitionName,
                     SpiceNameOfPart(ex, part).c_str());
    const std::string name = PartAttr(p, ATTR_PART);
    // Records the part for the warning, under its PART attribute if it has one, else under its
    // SPICE name.
    ex.commented.push_back(name.empty() ? SpiceNameOfPart(ex, part) : name);
    for (size_t i = 0; i < p.pinNodes.size(); ++i)
        line.text += " " + NodeNameForExport(ex, p.pinNodes[i], p.scope, IsDigitalPin(p, static_cast<int>(i)) ? 1 : 0);
    line.text += "\n* Attributes:\n";
    for (const PartAttrNode& a : p.object.attrs)
        if (a.id != ATTR_PART && !a.value.empty() && !(a.flags & 0x8000))
            line.text += Fmt("*   %s: %s\n", a.Name().c_str(), a.value.c_str());
}

// Collects arguments from attributes whose names start with "$", the marker and the first letter
// of a keyword. The fourth character is not checked, and the argument's name starts at the fifth.
// An attribute for GAIN with the value 10 adds "GAIN=10 " to its group.
void WriteSubcktCallParams(SpiceExport& ex, std::string& text, const NetlistPart& part, char marker) {
    for (const char* keyword : {"PARAMS:", "OPTIONAL:", "TEXT:"}) {
        std::string collected;
        for (const PartAttrNode& a : part.object.attrs) {
            const std::string n = a.Name();
            if (n.size() < 5 || n[0] != '$' || n[1] != marker || n[2] != keyword[0]) continue;
            std::string value = a.value;
            // Defines are applied for parts of the top-level circuit; inside a subcircuit the
            // value keeps its symbols. If the substitution fails, the original text stays.
            if (part.scope == 1) {
                std::string substituted;
                if (SubstituteDefines(ex.c.tables, substituted, 1, value, false) == 0) value = substituted;
            }
            value = DialectExpression(ex, value);
            collected += n.substr(4) + "=" + TranslateValueExpression(ex, value, part.scope, true) + " ";
        }
        // A keyword without arguments gets no line, since an empty "PARAMS:" would say nothing.
        if (!collected.empty()) text += Fmt("\n+%s %s", keyword, collected.c_str());
    }
}

// Writes the cards of one section in part order. The first nonzero code ends the loop and goes to
// the caller; entries made before it stay in the export.
int WriteElementCards(SpiceExport& ex, int section) {
    for (size_t i = 0; i < ex.c.parts.size(); ++i) {
        const NetlistPart& p = ex.c.parts[i];
        if (p.scope != section || !IsExportedPart(p)) continue;
        // The interfaces between analog and digital nodes go with the digital parts.
        if (IsInsertedByProgram(p) && !ex.HoldsDigital()) continue;
        CardPart cp{static_cast<int>(i), p, SpiceNameOfPart(ex, static_cast<int>(i)), {}, {}};
        // The owner must be set before the value texts are translated, because a refusal recorded
        // by DialectExpression names it.
        ex.ownerLabel = "Part:";
        ex.owner = PartAttr(p, ATTR_PART).empty() ? cp.name : PartAttr(p, ATTR_PART);
        for (size_t k = 0; k < p.pinNodes.size(); ++k)
            cp.nodes.push_back(NodeNameForExport(ex, p.pinNodes[k], section, IsDigitalPin(p, static_cast<int>(k)) ? 1 : 0));
        cp.main = PartText(ex, p, ComponentTypeTable[p.type].defaultAttrs[0]);
        // The reference stays valid while the rules add further entries, since the lines are kept
        // in a deque.
        ExportLine& line = ex.NewLine(section);
        // A definition with fewer pins than its kind has gives no card another program
        // could read: its data stay in a comment.
        const int pins = ComponentTypeTable[p.type].fixedPinCount;
        // A fixed count of 0 or less switches this check off. Extra pins pass.
        if (pins > 0 && static_cast<int>(p.pinNodes.size()) < pins) {
            WriteUnsupportedPart(ex, line, cp.index);
            continue;
        }
        const int code = ComponentTypeTable[p.type].domain == 1 ? WriteDigitalPart(ex, line, cp.index)
                                                                  : WriteAnalogCard(ex, line, cp);
        if (code) return code;
    }
    return 0;
}

}  // namespace ob7
