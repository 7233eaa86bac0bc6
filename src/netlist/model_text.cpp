/*
 * Turns model parameter values into text and tests them against the rules of their model type.
 * Each function starts from the type's row in the model table, whose parameter entry gives the
 * kind, the default, the flags and the check letter. The statement writer formats each value
 * through the single-value formatter, and the check of typed text builds a temporary slot and
 * hands it to the slot check. The functions keep no state between calls; the dialog flag is the
 * one shared variable, and it affects only the LEVEL check.
 */
#include "netlist/model_text.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text_functions.h"

namespace ob7 {

bool ModelAttributeDialogOpen = false;

namespace {

enum : int {
    kMsgGreaterThanZero = 14070,
    kMsgNotNegative = 14071,
    kMsgZeroToOne = 14072,
    kMsgZeroToThree = 14073,
    kMsgOneToThree = 14074,
    kMsgBadState = 14075,
    kMsgLevelAny = 14076,
    kMsgLevelOneToThree = 14077,
    kMsgDiodeLevel = 14080,
};

// Reports a failed check with the model header as the "Text:" line and the scope's
// file; the failure is then shown, so the result is 15055 either way.
template <class... Args>
int Fail(bool report, int scope, const char* header, int code, Args... args) {
    if (report) ReportMessage("LtE", scope, header, code, args...);
    return kMsgReported;
}

// The general LEVEL rule: the integer part must be 1 to 5 or 8.
bool LevelAllowed(double v) {
    // Truncation lets fractions through: 4.7 counts as 4 and 5.9 as 5, while 0.9 becomes 0 and
    // fails, as do 6 and 7.
    double whole = std::trunc(v);
    return (whole >= 1 && whole <= 5) || whole == 8;
}

}  // namespace

std::string FormatModelValue(double value) {
    if (value == ParamNotGiven) return "undefined";
    char text[kNumberTextSize];
    FormatNumber(text, &value, 15, 0, 0);
    return StrTrim(text);
}

std::string FormatModelParamText(const ModelValueSlot* values, int index, int modelType) {
    const ModelParamInfo& p = ModelTypeRow(modelType).params[index];
    const ModelValueSlot& v = values[index];
    char text[64];
    switch (p.kind) {
    case kParamState:
        if (v.state[0]) std::snprintf(text, sizeof text, "\"%c\"", v.state[0]);
        else std::strcpy(text, "\"\"");
        break;
    case kParamText:
        // The 32-character limit also keeps the result inside the buffer: with two quotes and the
        // terminator it needs at most 35 of the 64 bytes.
        std::snprintf(text, sizeof text, "\"%.32s\"", v.text ? v.text : "");
        break;
    default:
        if (v.real == ParamNotGiven) return "undefined";
        FormatNumber(text, &v.real, -1, 0, 0);
        break;
    }
    return StrTrim(text);
}

// Stops at the first violation, so one call reports at most one message. A LEVEL that passes its
// own rule still goes through the check letter below.
int CheckModelParamValue(bool report, int scope, int index, int t, const ModelValueSlot* value,
                         const char* header, bool levelRange) {
    const ModelParamInfo& p = ModelTypeRow(t).params[index];
    const double v = value->real;
    // The not-given marker must leave here, or the range tests would judge it as an ordinary
    // number.
    if (p.kind == kParamReal && v == ParamNotGiven) return 0;

    if (index == 0 && std::strcmp(p.name, "LEVEL") == 0) {
        if (t == kModelDiode) {
            if (v != 1.0 && v != 2.0) return Fail(report, scope, header, kMsgDiodeLevel);
        } else if (t == kModelNmos || t == kModelPmos) {
            // Tested before the general rule, so with levelRange a LEVEL of 4 gets the
            // one-to-three message; without it 4 passes.
            if (levelRange && (v < 1 || v > 3)) return Fail(report, scope, header, kMsgLevelOneToThree);
            if (!LevelAllowed(v)) return Fail(report, scope, header, kMsgLevelAny);
        } else if (t >= kModelNmos4 && t <= kModelPmos8) {
            // Relies on the type constants ascending by level, N before P. The comparison is
            // exact: 5.5 fails for a level 5 set, but passes while the dialog is open.
            const double wanted = t <= kModelPmos4 ? 4 : t <= kModelPmos5 ? 5 : 8;
            if (ModelAttributeDialogOpen ? !LevelAllowed(v) : v != wanted)
                return Fail(report, scope, header, kMsgLevelAny);
        }
    }

    // The conditions are negated rather than reversed so that a NaN, for which every comparison is
    // false, fails too.
    switch (p.check) {
    case '+': if (!(v > 0)) return Fail(report, scope, header, kMsgGreaterThanZero, p.name, v); break;
    case 'G': if (!(v >= 0)) return Fail(report, scope, header, kMsgNotNegative, p.name, v); break;
    case '1': if (!(v >= 0 && v <= 1)) return Fail(report, scope, header, kMsgZeroToOne, p.name, v); break;
    case '3': if (!(v >= 0 && v <= 3)) return Fail(report, scope, header, kMsgZeroToThree, p.name, v); break;
    case 'L': if (!(v >= 1 && v <= 3)) return Fail(report, scope, header, kMsgOneToThree, p.name, v); break;
    case 'D': {
        const char c = value->state[0];
        // An empty state passes. The match is case-sensitive, so callers store the character in
        // upper case first.
        if (c && !std::strchr("01FRXZ", c)) {
            const char state[2] = {c, 0};
            return Fail(report, scope, header, kMsgBadState, p.name, state);
        }
        break;
    }
    default: break;
    }
    return 0;
}

std::string FormatModelStatement(int t, int options, const ModelValueSlot* values, int count, const char* name,
                                 const uint8_t* given, const char* const* overrides, int width) {
    const ModelTypeInfo& row = ModelTypeRow(t);
    std::string text = ".MODEL ";
    text += name;
    text += ' ';
    text += row.typeName;
    text += " (";
    size_t lineLength = text.size();
    for (int i = 0; i < count && i < row.paramCount; ++i) {
        const ModelParamInfo& p = row.params[i];
        const ModelValueSlot& v = values[i];
        const bool hasOverride = overrides && overrides[i] && overrides[i][0];
        bool isDefault;
        bool notGiven;
        switch (p.kind) {
        case kParamState:
            isDefault = v.state[0] == p.defaultValue.state[0];
            // A state always counts as given, so an empty one that differs from its default is
            // written as "".
            notGiven = false;
            break;
        case kParamText:
            isDefault = std::strcmp(v.text ? v.text : "", p.defaultValue.text ? p.defaultValue.text : "") == 0;
            notGiven = !v.text || !v.text[0];
            break;
        default:
            isDefault = v.real == p.defaultValue.real;
            notGiven = v.real == ParamNotGiven;
            break;
        }
        const bool always = p.flags & kParamFlagAlways;
        if (!always && isDefault && !hasOverride) continue;
        // This filter applies even to overridden parameters and to those flagged as always
        // written.
        if ((options & kModelTextGivenOnly) && given && !given[i]) continue;
        if (!hasOverride && (notGiven || !(p.flags & kParamFlagListed))) continue;

        std::string value = FormatModelParamText(values, i, t);
        if (hasOverride) {
            // An override that repeats the value's text, ignoring case, or reads "undefined" drops
            // the parameter unless it is flagged as always written.
            if (!always && (strcasecmp(overrides[i], value.c_str()) == 0 || strcasecmp(overrides[i], "undefined") == 0))
                continue;
            value = overrides[i];
        }
        std::string item = std::string(p.name) + "=" + value;
        if (item.back() != ' ') item += ' ';
        // The item's trailing blank counts: at width 80 and length 72, "IS=1E-14 " makes 81 and
        // moves to a new line. An item longer than the width is never split.
        if (lineLength + item.size() > static_cast<size_t>(width)) {
            if (text.back() == ' ') text.pop_back();
            const bool plus = options & kModelTextContinuation;
            text += plus ? "\r\n+ " : "\r\n";
            lineLength = plus ? 2 : 0;
        }
        text += item;
        lineLength += item.size();
    }
    if (text.back() == ' ') text.back() = ')';
    else text += ')';
    // An empty list still shows as "( )".
    if (text.size() >= 2 && text[text.size() - 2] == '(') text.insert(text.size() - 1, " ");
    return text;
}

}  // namespace ob7

namespace ob7 {

int CheckModelParamText(int modelType, int index, const std::string& text,
                        const std::function<std::string(const std::string&)>& substitute, bool report) {
    const ModelParamInfo& p = ModelTypeRow(modelType).params[index];
    if (p.kind == kParamText) return 0;
    std::string head = Trimmed(text);
    const size_t brace = head.find('}');
    // The brace case comes first because an expression may contain blanks: "{A + B} x" gives "{A +
    // B}", while "10k x" gives "10k".
    if (head.find('{') != std::string::npos && brace != std::string::npos) head.resize(brace + 1);
    else if (const size_t blank = head.find(' '); blank != std::string::npos) head.resize(blank);
    ModelValueSlot slot{};
    if (p.kind == kParamState) {
        // The cast matters because toupper is undefined for negative char values. Empty text
        // leaves an empty state, which passes.
        slot.state[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(head.empty() ? 0 : head[0])));
    } else if (p.defaultValue.real == ParamNotGiven && strcasecmp(head.c_str(), "undefined") == 0) {
        slot.real = ParamNotGiven;
    } else {
        const std::string value = substitute ? substitute(head) : head;
        slot.real = EvalNumberOrExpressionNoErr(value.c_str());
    }
    // The whole trimmed text, not just the part evaluated, appears in the message, and scope -1
    // stands in for a statement's scope.
    return CheckModelParamValue(report, -1, index, modelType, &slot, Trimmed(text).c_str(), false);
}

}  // namespace ob7
