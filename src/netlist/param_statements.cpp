/*
 * Turns .PARAM and .FUNC text into defines of a scope. The text is first folded into one
 * upper-case line and split; .FUNC text then goes whole to the define parser, while .PARAM tokens
 * are walked as name and value pairs, each filed as soon as it is read. An empty token marks the
 * end of the list.
 */
#include "netlist/param_statements.h"

#include <cctype>

#include "foundation/message_codes.h"
#include "netlist/netlist_messages.h"
#include "netlist/netlist_read_internal.h"
#include "netlist/netlist_report.h"

namespace ob7 {

int ParseParamAssignments(NetlistCircuitTables& tables, const CStrArray& tokens, int scope, StatementOrigin origin,
                          int originKind, std::string* expected) {
    auto token = [&](int i) { return std::string(tokens.Field(i)); };
    for (int i = 1; !token(i).empty();) {
        if (token(i) == ",") {
            ++i;
            continue;
        }
        const std::string name = token(i++);
        if (token(i) == "=") ++i;
        std::string value = token(i);
        if (value.empty()) {
            *expected = "<value>";
            return kMsgExpecting;
        }
        // Drops only the outer braces: for "{ { X } }" the depth runs 1, 2, 1, 0, so the inner
        // pair stays in the value and the last brace ends it.
        if (value == "{") {
            int depth = 0;
            value.clear();
            for (;; ++i) {
                const std::string t = token(i);
                if (t.empty()) {
                    *expected = "}";
                    return kMsgExpecting;
                }
                if (t == "{") {
                    if (depth++ == 0) continue;
                } else if (t == "}" && --depth == 0) {
                    ++i;
                    break;
                }
                AppendExpressionToken(value, t);
            }
            value = "(" + value + ")";
        } else {
            ++i;
            // Joins a sign split from its number: "-" and "5" give "-5".
            if ((value == "+" || value == "-") && !token(i).empty()) value += token(i++);
        }
        // Pairs filed before a failing one stay filed.
        if (AddDefine(tables, name, nullptr, value, scope, origin, originKind, 1, std::string())) return kMsgReported;
    }
    return 0;
}

int ApplyParamStatement(NetlistCircuitTables& tables, const std::string& textIn, int scope, StatementOrigin origin,
                        int originKind) {
    std::string text;
    for (size_t i = 0; i < textIn.size(); ++i) {
        const char ch = textIn[i];
        if (ch == '\n') {
            if (i + 1 < textIn.size() && textIn[i + 1] == '+') ++i;
            continue;
        }
        // The blank left by a carriage return keeps tokens apart: "A=1\r\n+B=2" becomes "A=1 B=2".
        text += ch == '\r' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    CStrArray tokens{};
    int code = tokens.Split(text.c_str(), 0);
    if (!code) {
        if (std::string(tokens.Field(0)) == ".FUNC") {
            code = ParseDefineStatement(tables, text.c_str(), scope, origin, originKind, kKeywordFunc) ? kMsgReported : 0;
        } else {
            std::string expected;
            code = ParseParamAssignments(tables, tokens, scope, origin, originKind, &expected);
            // kMsgReported passes through untouched, so an error is not shown twice.
            if (code == kMsgExpecting) code = ReportInScope(tables, scope, text, kMsgExpecting, expected.c_str());
        }
    }
    tokens.Free();
    return code;
}

}  // namespace ob7
