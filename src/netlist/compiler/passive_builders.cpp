// Resistors, capacitors and inductors: the VALUE text is a number or a formula, followed
// by TC=tc1[,tc2] (resistors) or IC=value (capacitors and inductors); MODEL may name a
// RES, CAP or IND model.

#include <cctype>

#include "libraries/attribute_ids.h"
#include "foundation/numbers.h"
#include "libraries/component_types.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/inductor.h"
#include "sim/devices/resistor.h"

namespace ob7 {

namespace {

// Carries the parsed VALUE text from ParsePassiveValue to the three builders. While expression is
// non-empty the value was not settled here and value stays 0, so a builder must pass the
// expression on as well as the number.
struct PassiveValue {
    double value = 0;
    double tc1 = 0, tc2 = 0;
    // The given flags tell a written zero from no entry at all: TC=0 leaves tc1 at 0 but sets
    // tc1Given, and icGiven does the same for IC=0.
    int tc1Given = 0, tc2Given = 0;
    double ic = 0;
    int icGiven = 0;
    std::string expression;  // a formula that is not a constant, compiled later
};

// The value: a number, a constant formula folded now, or a formula kept for the sweep.
int MainValue(CompileContext& cc, int part, const std::string& token, PassiveValue* out) {
    std::string t;
    // Works on a substituted copy in t, so token keeps the text as written. A non-zero result
    // means the substitution failed; the part is marked as the source and the caller only passes
    // the code on.
    if (SubstituteDefines(cc.c.tables, t, cc.Part(part).scope, token, false)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    // Text that is blank after substitution is an error rather than a zero value. The trim takes "
    // 1K " with its first non-blank at 1 and its last at 2, so 2 + 1 - 1 = 2 characters remain:
    // "1K".
    const size_t start = t.find_first_not_of(" \t");
    if (start == std::string::npos) return ReportCompileError(cc, part, 15040);
    t = t.substr(start, t.find_last_not_of(" \t") + 1 - start);
    int bad = 0;
    // The cheap test comes first: only text that is not a plain number is tried as a constant
    // formula, and only when that folding fails too is the token kept as an expression.
    const double number = ParseNumber(t.c_str(), &bad);
    if (!bad) out->value = number;
    else if (!FoldConstantText(cc, t, &out->value)) out->expression = token;
    return 0;
}

// type: CT_RESISTOR, CT_CAPACITOR or CT_INDUCTOR.
int ParsePassiveValue(CompileContext& cc, int part, int type, PassiveValue* out) {
    // Reads the value token first, then loops over keyword=value entries until the text ends or an
    // entry takes all the rest. "1K TC=0.001,0.002" gives value 1K, tc1 0.001 and tc2 0.002 in one
    // round; "1K TC1=0.001 TC2=0.002" gives the same in two rounds. Each round either moves pos
    // forward or returns, so the loop ends.
    const std::string text = PartAttr(cc.Part(part), ATTR_VALUE);
    std::string token;
    size_t pos = NextValueToken(text, 0, &token, true);
    if (int code = MainValue(cc, part, token, out)) return code;
    auto skip = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    };
    // Then TC=tc1[,tc2] or, as other SPICE readers write them, TC1= and TC2= (resistors),
    // or IC= (capacitors and inductors).
    for (;;) {
        skip();
        // The keyword is a run of letters and digits, cut at 50 characters; no accepted keyword is
        // that long, so a cut word still ends in the error below.
        std::string word;
        while (pos < text.size() && std::isalnum(static_cast<unsigned char>(text[pos])) && word.size() < 50)
            word += text[pos++];
        // No keyword means either the clean end of the text or a stray character such as a lone
        // "=", which is reported together with everything after it.
        if (word.empty()) {
            if (pos < text.size()) return ReportCompileError(cc, part, 10847, text.substr(pos).c_str());
            return 0;
        }
        const bool resistor = type == CT_RESISTOR;
        // The comparison is case-sensitive and depends on the part: TC on a capacitor or IC on a
        // resistor matches none of the flags and is reported like an unknown word.
        const bool tc = word == "TC" && resistor, tc1 = word == "TC1" && resistor, tc2 = word == "TC2" && resistor;
        const bool ic = word == "IC" && !resistor;
        if (!tc && !tc1 && !tc2 && !ic) return ReportCompileError(cc, part, 10847, word.c_str());
        skip();
        if (pos >= text.size() || text[pos] != '=') return ReportCompileError(cc, part, 11901, "=", word.c_str());
        ++pos;
        // IC takes all the remaining text as its value, so it has to be the last entry and nothing
        // after it is looked at.
        if (ic) {
            if (int code = EvalPartValue(cc, part, text.substr(pos), &out->ic)) return code;
            out->icGiven = 1;
            return 0;
        }
        // NextValueToken's result is added to pos, as it counts from the position it was given. TC
        // and TC1 both store into tc1; a repeated entry overwrites the earlier one.
        pos += NextValueToken(text, pos, &token, true);
        if (int code = EvalPartValue(cc, part, token, tc2 ? &out->tc2 : &out->tc1)) return code;
        (tc2 ? out->tc2Given : out->tc1Given) = 1;
        skip();
        // Only the plain TC form has a second value behind a comma. That value takes the rest of
        // the text, so the parse ends here.
        if (tc && pos < text.size() && text[pos] == ',') {
            if (int code = EvalPartValue(cc, part, text.substr(pos + 1), &out->tc2)) return code;
            out->tc2Given = 1;
            return 0;
        }
        // After TC=tc1 without a comma nothing may follow, whereas TC1= and TC2= go round the loop
        // for another entry.
        if (tc && pos < text.size()) return ReportCompileError(cc, part, 10847, text.substr(pos).c_str());
    }
}

// A SPICE card written value first ("R1 1 2 1K RMOD") was read with the value as MODEL and
// the model name as VALUE: when VALUE names a model of the part's kind, the two change
// places.
void SwapValueAndModelName(CompileContext& cc, int part, int modelType) {
    // Works on the part's own attributes, so it must run before the VALUE text is parsed. It
    // changes nothing unless each test below passes.
    NetlistPart& p = cc.Part(part);
    if (!p.fromSpiceCard) return;
    const std::string& valueText = PartAttrText(p, ATTR_VALUE);
    // A formula in braces or a text with blanks cannot be a lone model name, so the look-up is
    // spared.
    if (valueText.empty() || valueText[0] == '{' || valueText.find_first_of(" \t") != std::string::npos) return;
    const std::string& modelText = PartAttrText(p, ATTR_MODEL);
    int error = 0;
    // When MODEL already names a model of this kind the card was in the usual order, and the texts
    // stay even if VALUE happens to match a model too.
    if (!modelText.empty() && FindModelStatement(cc.c.tables, modelType, p.scope, modelText, &error) >= 0) return;
    // Names that failed before are remembered by model type and scope, so many parts with the same
    // value, say 1K, cost one search. A look-up that ended in an error is not remembered, since it
    // proves nothing about the name.
    if (cc.KnownNotAModel(modelType, p.scope, valueText)) return;
    if (FindModelStatement(cc.c.tables, modelType, p.scope, valueText, &error) < 0) {
        if (!error) cc.NoteNotAModel(modelType, p.scope, valueText);
        return;
    }
    // Copies: each attribute is written over by the other's text.
    const std::string value = valueText, model = modelText;
    p.object.SetAttr(ATTR_VALUE, model);
    p.object.SetAttr(ATTR_MODEL, value);
}

// Returns null in two cases that only *code tells apart: 0 when the part names no model, which is
// allowed, and kMsgReported when the named model could not be had. Callers must test the code, not
// the pointer.
ModelParams* OptionalModel(CompileContext& cc, int part, int modelType, int* code) {
    *code = 0;
    SwapValueAndModelName(cc, part, modelType);
    if (PartAttrText(cc.Part(part), ATTR_MODEL).empty()) return nullptr;
    ModelParams* model = FindPartModel(cc, part, {modelType});
    if (!model) *code = kMsgReported;
    return model;
}

// The builders index pinNodes[0] and pinNodes[1] without further tests, so this has to come first
// in each of them.
int CheckTwoPins(CompileContext& cc, int part) {
    if (cc.Part(part).pinNodes.size() >= 2) return 0;
    return ReportCompileError(cc, part, 10847, PartAttr(cc.Part(part), ATTR_PART).c_str());
}

}  // namespace

namespace {
// Outside an AC analysis the FREQ text is ignored, even if it is faulty, because it is never
// substituted or compiled.
bool HasFrequencyText(CompileContext& cc, int part) {
    return cc.c.analysisKind == kAc && !PartAttrText(cc.Part(part), ATTR_FREQ).empty();
}
}  // namespace

// In an AC analysis the FREQ text, when given, is the value's small-signal formula.
int SetFrequencyExpression(CompileContext& cc, int part, CompiledExpression* e) {
    if (!HasFrequencyText(cc, part)) return 0;
    const NetlistPart& p = cc.Part(part);
    std::string text;
    if (SubstituteDefines(cc.c.tables, text, p.scope, PartAttrText(p, ATTR_FREQ), false)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    SetExpressionText(e, text);
    return 0;
}

// Makes the expression only when there is a FREQ text to put in it, so other parts keep an empty
// optional.
int SetFrequencyExpression(CompileContext& cc, int part, OptionalExpression& e) {
    return HasFrequencyText(cc, part) ? SetFrequencyExpression(cc, part, MakeExpression(e)) : 0;
}

// The order matters: the pin check guards the indexing, OptionalModel may exchange VALUE and
// MODEL, and only then is VALUE parsed. Errors up to that point return before a resistor is added.
int BuildResistor(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (int code = CheckTwoPins(cc, part)) return code;
    int code = 0;
    ModelParams* model = OptionalModel(cc, part, MT_RES, &code);
    if (code) return code;
    PassiveValue v;
    if ((code = ParsePassiveValue(cc, part, CT_RESISTOR, &v))) return code;
    Resistor* r = AddResistor(p.pinNodes[0], p.pinNodes[1], v.value);
    r->kind = CT_RESISTOR;  // a part's resistor: it makes thermal noise
    r->model = model;
    r->tc1 = v.tc1, r->tc1_given = v.tc1Given;
    r->tc2 = v.tc2, r->tc2_given = v.tc2Given;
    if (!v.expression.empty()) SetExpressionText(MakeExpression(r->value_expression), v.expression);
    if (int code = AttachDeviceToPart(cc, part, r)) return code;
    return SetFrequencyExpression(cc, part, r->ac_value_expression);
}

// Follows the same order as BuildResistor, but takes IC as the initial condition in place of the
// temperature coefficients. For a formula the capacitor is added with value 0 and the expression
// is set on it right after.
int BuildCapacitor(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (int code = CheckTwoPins(cc, part)) return code;
    int code = 0;
    ModelParams* model = OptionalModel(cc, part, MT_CAP, &code);
    if (code) return code;
    PassiveValue v;
    if ((code = ParsePassiveValue(cc, part, CT_CAPACITOR, &v))) return code;
    Capacitor* cap = AddCapacitor(p.pinNodes[0], p.pinNodes[1], v.value);
    cap->model = model;
    cap->initial_condition = v.ic, cap->ic_given = v.icGiven;
    if (!v.expression.empty()) SetExpressionText(MakeExpression(cap->value_expression), v.expression);
    if (int code = AttachDeviceToPart(cc, part, cap)) return code;
    return SetFrequencyExpression(cc, part, cap->ac_value_expression);
}

// As for the capacitor, except that IC is the initial current; ic_given keeps an explicit IC=0
// distinct from no IC.
int BuildInductor(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (int code = CheckTwoPins(cc, part)) return code;
    int code = 0;
    ModelParams* model = OptionalModel(cc, part, MT_IND, &code);
    if (code) return code;
    PassiveValue v;
    if ((code = ParsePassiveValue(cc, part, CT_INDUCTOR, &v))) return code;
    Inductor* l = AddInductor(p.pinNodes[0], p.pinNodes[1], v.value);
    l->model = model;
    l->initial_current = v.ic, l->ic_given = v.icGiven;
    if (!v.expression.empty()) SetExpressionText(MakeExpression(l->value_expression), v.expression);
    if (int code = AttachDeviceToPart(cc, part, l)) return code;
    return SetFrequencyExpression(cc, part, l->ac_value_expression);
}

}  // namespace ob7
