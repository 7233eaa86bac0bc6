// Model statements made fit for the chosen dialect before the export writes them:
// parameters the dialect does not know are removed, pulse and sine models become the
// positional lists of PULSE and SIN sources, SPICE 2G MOSFET models hand L and W to the
// element cards, and values that are expressions are put in braces.

#include "netlist/export/model_conversion.h"

#include <cctype>
#include <cmath>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "netlist/define_table.h"
#include "netlist/export/export_context.h"
#include "sim/devices/model_types.h"

namespace ob7 {

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// The start of the item `name` in the text (the name followed by a blank or "="), or npos.
size_t FindItem(const std::string& text, const std::string& name) {
    auto endsName = [&](size_t at) {
        return at >= text.size() || text[at] == ' ' || text[at] == '=' || text[at] == '\t';
    };
    if (text.compare(0, name.size(), name) == 0 && endsName(name.size()) && name.size() < text.size()) return 0;
    for (size_t p = text.find(" " + name); p != std::string::npos; p = text.find(" " + name, p + 1))
        if (p + 1 + name.size() < text.size() && endsName(p + 1 + name.size())) return p + 1;
    return std::string::npos;
}

}  // namespace

bool ConvertModelParamText(std::string& text, const std::string& name, std::string* item, bool remove,
                           const std::string* replacement) {
    for (size_t p; (p = text.find("\n+")) != std::string::npos;) text.replace(p, 2, "  ");
    if (item) item->clear();
    const size_t start = FindItem(text, name);
    if (start == std::string::npos) {
        if (replacement) text += " " + *replacement;
        return false;
    }
    const size_t equals = text.find('=', start);
    if (equals == std::string::npos) return false;
    size_t value = equals + 1;
    while (value < text.size() && IsBlank(text[value])) ++value;
    if (value >= text.size()) return false;
    size_t end = value;
    if (text[end] == '"') {
        const size_t close = text.find('"', end + 1);
        end = close == std::string::npos ? text.size() : close + 1;
    } else {
        for (int depth = 0; end < text.size() && (depth > 0 || !IsBlank(text[end])); ++end) {
            if (text[end] == '{') ++depth;
            else if (text[end] == '}' && depth > 0) --depth;
        }
    }
    if (item && end - start < 685) *item = text.substr(start, end - start);
    if (!remove && !replacement) return true;
    size_t rest = end;
    while (rest < text.size() && IsBlank(text[rest])) ++rest;
    const bool nothingFollows = rest >= text.size();
    if (replacement) {
        if (nothingFollows) {
            text.erase(start);
            text = TrimText(text) + " " + *replacement;
        } else {
            text = text.substr(0, start) + *replacement + " " + text.substr(rest);
        }
    } else if (nothingFollows) {
        text.erase(start);
        while (!text.empty() && IsBlank(text.back())) text.pop_back();
    } else {
        text.erase(start, rest - start);
    }
    return true;
}

std::string ExtractModelParamValue(const std::string& textIn, const std::string& name, double defaultValue) {
    std::string text = textIn;
    std::string item;
    if (ConvertModelParamText(text, name, &item, false, nullptr) && !item.empty()) {
        const size_t equals = item.find('=');
        if (equals != std::string::npos) return TrimText(item.substr(equals + 1));
    }
    std::string s = Fmt("%g", defaultValue);
    if (s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

namespace {

double ParamDefault(int type, const char* name) {
    const int index = FindModelParam(type, name);
    if (index < 0) return 0;
    const ModelParamInfo& info = ModelTypeRow(type).params[index];
    return info.kind == kParamReal && info.defaultValue.real != ParamNotGiven ? info.defaultValue.real : 0;
}

double EvaluateParam(SpiceExport& ex, const ModelStatement& m, const char* name) {
    const std::string text = ExtractModelParamValue(m.paramText, name, ParamDefault(m.modelType, name));
    std::string substituted = text;
    if (SubstituteDefines(ex.c.tables, substituted, m.scope, text, false)) substituted = text;
    return EvalNumberOrExpressionNoErr(substituted.c_str());
}

// The seven PUL values become the order of a PULSE source: initial, pulsed, delay, rise,
// fall, width, period.
void ConvertPulseModel(SpiceExport& ex, ModelStatement& m) {
    static const char* const kNames[] = {"VZERO", "VONE", "P1", "P2", "P3", "P4", "P5"};
    double v[7];
    for (int i = 0; i < 7; ++i) v[i] = EvaluateParam(ex, m, kNames[i]);
    const double list[7] = {v[0], v[1], v[2], v[3] - v[2], v[5] - v[4], v[4] - v[3], v[6]};
    std::string text;
    for (double x : list) text += Fmt("%g ", x);
    m.paramText = text;
}

// A SIN model becomes offset, amplitude, frequency, delay and damping, and the phase in
// degrees where the dialect has it.
void ConvertSineModel(SpiceExport& ex, ModelStatement& m) {
    std::string text;
    for (const char* name : {"DC", "A", "F"}) text += ExtractModelParamValue(m.paramText, name, ParamDefault(m.modelType, name)) + " ";
    text += "0 0 ";
    if (!ex.Is2G()) text += Fmt("%g", EvaluateParam(ex, m, "PH") * 57.29577951308232);
    m.paramText = text;
}

// SPICE 2G MOSFET models have no L and W: the element cards take them.
void MoveMosLengthWidth(ModelStatement& m) {
    std::string instance;
    for (const char* name : {"L", "W"}) {
        std::string item;
        if (ConvertModelParamText(m.paramText, name, &item, true, nullptr) && !item.empty()) instance += " " + item;
    }
    m.instanceText = instance;
    for (const char* name : {"NSUB", "NFS", "NSS"})
        if (EvalNumberOrExpressionNoErr(ExtractModelParamValue(m.paramText, name, 0).c_str()) == 0)
            ConvertModelParamText(m.paramText, name, nullptr, true, nullptr);
}

bool DialectKeeps(int dialect, uint8_t flags) {
    if (dialect == kDialectSpice2G) return flags & kParamFlagSpice2;
    if (dialect == kDialectPSpice) return flags & kParamFlagPSpice;
    return flags & (kParamFlagPSpice | kParamFlagSpice3);
}

bool IsDigitalTimingType(int type) {
    switch (type) {
    case kModelUgate: case kModelUtgate: case kModelUeff: case kModelUgff: case kModelUdly:
    case kModelUpld: case kModelUrom: case kModelUram: case kModelUbgt: return true;
    default: return false;
    }
}

// A level-1 diode here has no recombination current, high-injection knee or second
// breakdown slope; other simulators apply them whatever the level, so a level-1 model
// goes out without them.
void DropInactiveDiodeParams(SpiceExport& ex, ModelStatement& m) {
    if (std::trunc(EvaluateParam(ex, m, "LEVEL")) != 1) return;
    for (const char* name : {"ISR", "NR", "IKF", "TIKF", "NBV", "IBVL", "NBVL"})
        ConvertModelParamText(m.paramText, name, nullptr, true, nullptr);
}

// Every value of an item that is an expression (after the circuit's defines for a
// top-level model) goes in braces.
void BraceModelParamValues(SpiceExport& ex, ModelStatement& m) {
    const bool comments = StatementKeepsComments(m.originKind);
    std::string out;
    const std::string& text = m.paramText;
    size_t p = 0;
    for (;;) {
        const size_t start = SkipStatementBlanks(text, p, comments);
        out += text.substr(p, start - p);
        p = start;
        size_t name = p;
        while (name < text.size() && (std::isalnum(static_cast<unsigned char>(text[name])) || text[name] == '_')) ++name;
        size_t equals = name;
        while (equals < text.size() && text[equals] == ' ') ++equals;
        if (name == p || equals >= text.size() || text[equals] != '=') break;
        size_t value = equals + 1;
        while (value < text.size() && text[value] == ' ') ++value;
        out += text.substr(p, value - p);
        size_t end = value;
        if (value < text.size() && text[value] == '"') {
            const size_t close = text.find('"', value + 1);
            end = close == std::string::npos ? text.size() : close + 1;
            out += text.substr(value, end - value);
            p = end;
            continue;
        }
        for (int depth = 0; end < text.size() && (depth > 0 || !IsBlank(text[end])); ++end) {
            if (text[end] == '{' || text[end] == '(') ++depth;
            else if ((text[end] == '}' || text[end] == ')') && depth > 0) --depth;
        }
        std::string v = text.substr(value, end - value);
        if (m.scope == 1) {
            const bool saved = ex.c.tables.defines.noLibraryParams;
            ex.c.tables.defines.noLibraryParams = true;
            std::string substituted;
            if (SubstituteDefines(ex.c.tables, substituted, m.scope, v, false) == 0 && !substituted.empty()) v = substituted;
            ex.c.tables.defines.noLibraryParams = saved;
        }
        if (NeedsBraces(v)) {
            ex.ownerLabel = "Model:";
            ex.owner = m.name;
            v = "{" + DialectExpression(ex, v) + "}";
        }
        out += v;
        p = end;
    }
    out += text.substr(std::min(p, text.size()));
    m.paramText = out;
}

}  // namespace

namespace {

// A parameter named without "=" after it: its value would be taken from the next item.
bool ItemLacksEquals(const std::string& textIn, const std::string& name) {
    // Comments (";" to the line's end, "*" lines) and quoted texts are not items.
    // Comments (";" to the line's end, "*" lines), quoted texts, expressions in braces and
    // continuation marks are not items.
    std::string text;
    bool comment = false, quoted = false;
    int depth = 0;
    for (size_t i = 0; i < textIn.size(); ++i) {
        const char ch = textIn[i];
        if (ch == '\n') comment = i + 1 < textIn.size() && textIn[i + 1] == '*';
        else if (ch == ';' && !quoted) comment = true;
        if (ch == '"') quoted = !quoted;
        if (ch == '{') ++depth;
        const bool mark = ch == '+' && i > 0 && textIn[i - 1] == '\n';
        text += comment || quoted || depth > 0 || ch == '"' || ch == '\n' || ch == '}' || mark ? ' ' : ch;
        if (ch == '}' && depth > 0) --depth;
    }
    const size_t start = FindItem(text, name);
    if (start == std::string::npos) return false;
    const size_t after = text.find_first_not_of(" \t", start + name.size());
    return after == std::string::npos || text[after] != '=';
}

}  // namespace

int ConvertModelsForExport(SpiceExport& ex) {
    for (ModelStatement& m : ex.c.tables.models) {
        if (m.modelType < 0 || m.modelType >= ModelTypeCount) continue;
        const ModelTypeInfo& types = ModelTypeRow(m.effectiveType ? m.effectiveType : m.modelType);
        for (int i = 0; i < types.paramCount; ++i)
            if (ItemLacksEquals(m.paramText, types.params[i].name)) {
                ReportMessage("MME", "Model:", m.name.c_str(), "Parameter:", types.params[i].name, 11900, "=");
                return kMsgReported;
            }
        if (ex.Is2G() && (m.modelType == kModelNmos || m.modelType == kModelPmos)) MoveMosLengthWidth(m);
        if (m.modelType == kModelPulse) ConvertPulseModel(ex, m);
        if (m.modelType == kModelSin) {
            m.instanceText = m.paramText;
            ConvertSineModel(ex, m);
        }
        if (m.modelType == kModelOpamp) continue;
        if (m.modelType == kModelDiode) DropInactiveDiodeParams(ex, m);
        const int rowType = m.effectiveType ? m.effectiveType : m.modelType;
        const ModelTypeInfo& row = ModelTypeRow(rowType);
        if (m.modelType != kModelPulse && m.modelType != kModelSin)
            for (int i = 0; i < row.paramCount; ++i)
                if (!DialectKeeps(ex.dialect, row.params[i].flags))
                    ConvertModelParamText(m.paramText, row.params[i].name, nullptr, true, nullptr);
        if (IsDigitalTimingType(m.modelType))
            for (int i = 0; i < row.paramCount; ++i)
                if (row.params[i].kind == kParamReal &&
                    ParseNumber(ExtractModelParamValue(m.paramText, row.params[i].name, 0).c_str(), nullptr) == -1)
                    ConvertModelParamText(m.paramText, row.params[i].name, nullptr, true, nullptr);
    }
    for (ModelStatement& m : ex.c.tables.models)
        if (m.modelType != kModelPulse && m.modelType != kModelSin) BraceModelParamValues(ex, m);
    return 0;
}

}  // namespace ob7
