/*
 * Helpers around an analysis run: they cut limit texts at top-level commas and evaluate the items,
 * print digital values, bring a step into line with its range, and put run errors and long-run
 * questions to the user. The list parsers share one splitter, and two of them leave their results
 * in the global NumberList, so a caller must take its values out before the next such parse.
 * Prompts and errors reach the views through the RunView hooks, each tested before its call, while
 * RunControl.error_shown keeps the limits dialog to a run's first error.
 */
#include "sim/engine/run_helpers.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/report_sink.h"
#include "foundation/string_table.h"
#include "sim/engine/run_control.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

double NumberList[kNumberListSize];

namespace {

// Indexed by the low three bits of a digital value.
constexpr char kStateLetters[] = "0RF1XZ?";
constexpr uint32_t kStrengthBits = 0x1F8;
constexpr int kFirstRunningPrompt = 13986;
constexpr int kStopOnSpice3Command = 18406;

bool IsBlank(const std::string& item) {
    for (char c : item)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The top-level comma items of a text.
std::vector<std::string> SplitItems(const char* text) {
    // A private copy, since the splitter writes terminators into the text it is given.
    std::string copy = text ? text : "";
    std::vector<std::string> items;
    char* at = copy.data();
    for (;;) {
        char* rest = SplitAtTopLevelComma(at);
        items.emplace_back(at);
        // After a cut the rest lies one past the new terminator, so the two are equal only when no
        // comma was left. An empty text thus still gives one empty item, and "a," gives "a" and an
        // empty one.
        if (rest == at + std::strlen(at)) break;
        at = rest;
    }
    return items;
}

// Clears the whole array first, so a blank or absent item reads as 0 when not strict: "5,,7" with
// n = 3 gives 5, 0, 7. Strict returns kMsgMissingParameter at the blank. Items past n are ignored
// unevaluated, and an error leaves the values before it in place.
int FillNumberList(const char* text, int n, bool strict) {
    for (double& slot : NumberList) slot = 0;
    if (n > kNumberListSize) n = kNumberListSize;
    const std::vector<std::string> items = SplitItems(text);
    int filled = 0;
    for (const std::string& item : items) {
        if (filled == n) break;
        if (IsBlank(item)) {
            if (strict) return kMsgMissingParameter;
        } else {
            int code = 0;
            NumberList[filled] = EvalNumberOrExpression(item.c_str(), &code);
            if (code) return code;
        }
        ++filled;
    }
    return strict && filled < n ? kMsgMissingParameter : 0;
}

}  // namespace

// Cuts the text in place: "f(1,2),3" becomes "f(1,2)" and the result points at "3". An unmatched
// closing parenthesis is passed over, so it cannot hide later commas. Without a comma the result
// is the text's terminator.
char* SplitAtTopLevelComma(char* text) {
    int depth = 0;
    for (char* p = text; *p; ++p) {
        if (*p == '(') ++depth;
        else if (*p == ')' && depth > 0) --depth;
        else if (*p == ',' && depth == 0) {
            *p = '\0';
            return p + 1;
        }
    }
    return text + std::strlen(text);
}

int ParseTwoNumbers(const char* text, double* a, double* b) {
    const std::vector<std::string> items = SplitItems(text);
    int code = 0;
    *a = EvalNumberOrExpression(items[0].c_str(), &code);
    *b = 0;
    if (code || items.size() < 2 || IsBlank(items[1])) return code;
    *b = EvalNumberOrExpression(items[1].c_str(), &code);
    return code;
}

int ParseNumberList(const char* text, int n) { return FillNumberList(text, n, false); }
int ParseNumberListOpt(const char* text, int n) { return FillNumberList(text, n, true); }

// Blank items are dropped, not read as 0, so "1,,3" gives two values and positions shift. An error
// discards the values already read.
std::vector<double> ParseNumberArray(const char* text, int* error) {
    std::vector<double> values;
    *error = 0;
    for (const std::string& item : SplitItems(text)) {
        if (IsBlank(item)) continue;
        const double value = EvalNumberOrExpression(item.c_str(), error);
        if (*error) return {};
        values.push_back(value);
    }
    return values;
}

std::string FormatDigitalValue(uint32_t curve_flags, uint32_t value, int bit_width) {
    if (curve_flags & (kRadixBinary | kRadixOctal | kRadixDecimal | kRadixHex))
        return FormatDigitalValueRadix(curve_flags, value, bit_width);
    // A value with none of bits 3 to 8 set shows Z whatever its state bits: 0x00B gives 1, 0x003
    // gives Z.
    const char letter = (value & kStrengthBits) ? kStateLetters[value & 7] : 'Z';
    return std::string(1, letter);
}

std::string FormatDigitalValueRadix(uint32_t radix_flags, uint32_t value, int bit_width) {
    if (bit_width < 1) bit_width = 1;
    if (bit_width > 32) bit_width = 32;
    // Digit counts round up: 8 bits take 3 octal or 2 hex digits. With several radix flags set,
    // the last test that matches wins.
    int base = 10, digits = 1;
    if (radix_flags & kRadixBinary) base = 2, digits = bit_width;
    if (radix_flags & kRadixOctal) base = 8, digits = (bit_width + 2) / 3;
    if (radix_flags & kRadixDecimal) base = 10, digits = 1;
    if (radix_flags & kRadixHex) base = 16, digits = (bit_width + 3) / 4;
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value);
    // The width only pads, it never cuts: 5 at 8 bits is 00000101 in binary and 05 in hex, while a
    // value wider than bit_width keeps its extra digits.
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

int DigitalStateIndex(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; kStateLetters[i]; ++i)
        if (kStateLetters[i] == upper) return i;
    return -1;
}

void ShowRunningPrompt() {
    if (!RunView.show_prompt || AnalysisKind < 0 || AnalysisKind > 2) return;
    if (RunView.update_mode_indicator) RunView.update_mode_indicator();
    char text[128];
    LoadResString(text, kFirstRunningPrompt + AnalysisKind, sizeof text);
    ShowPrompt(text);
}

void ReportRunError2(int field_kind, int index, int column, const char* text, int message,
                     const char* arg1, const char* arg2, const char* arg3) {
    // In dynamic DC mode every error is reported on the main frame; otherwise only the first one
    // of a run opens the limits dialog.
    const bool dynamic_dc = RunView.dynamic_dc_mode && RunView.dynamic_dc_mode();
    if (dynamic_dc) {
        void* frame = RunView.main_frame ? RunView.main_frame() : nullptr;
        ReportMessage("DtE", frame, text, message, arg1, arg2, arg3);
    } else if (!RunControl.error_shown) {
        const bool characteristic = RunView.is_characteristic_plot && RunView.is_characteristic_plot();
        const int state = RunView.limits_dialog_state ? RunView.limits_dialog_state() : 0;
        if (!characteristic && (state == 0 || state == 1)) {
            if (RunView.restore_stepping_backup) RunView.restore_stepping_backup();
            void* dialog = RunView.open_limits_dialog ? RunView.open_limits_dialog() : nullptr;
            ReportMessage("DtE", dialog, text, message, arg1, arg2, arg3);
            if (dialog && RunView.focus_field) RunView.focus_field(dialog, field_kind, index, column);
        }
    }
    // The dialog state is asked for again here, as it may differ once the dialog has been opened
    // above.
    if (!dynamic_dc && RunView.limits_dialog_state && RunView.limits_dialog_state() == 0 && RunView.clear_run_flag)
        RunView.clear_run_flag();
    RunControl.error_shown = 1;
}

void ReportRunError(int field_kind, int index, int column, const char* text, int message) {
    ReportRunError2(field_kind, index, column, text, message, nullptr, nullptr, nullptr);
}

void ReportOutOfMemoryDuringRun() { ReportRunError(3, 0, -1, nullptr, kMsgInsufficientMemory); }

// Returns 0 to go on. With reports going to a log nobody can answer, so the refusal is logged and
// the run is turned down.
int ConfirmLongRun(int question, int refusal, int* warn, double count) {
    if (warn && !*warn) return 0;
    if (ReportsGoToLog()) {
        ReportMessage("E", refusal, count);
        return kMsgReported;
    }
    constexpr int style = kStyleYesNo | kIconQuestion;
    int answer = 0;
    if (warn) {
        int ask = 1;
        answer = ReportMessage("ESC", question, style, &ask, count);
        *warn = ask;
    } else {
        answer = ReportMessage("ES", question, style, count);
    }
    return answer == kButtonYes ? 0 : kMsgStopped;
}

// A linear step gets the direction of the range and at most its length: 0 to -5 with step 10 gives
// -5. A logarithmic step is a ratio, inverted when it points the wrong way and limited to to/from:
// 1000 to 10 with step 10 gives 0.1, and with step 500 gives 0.01.
double NormaliseStep(bool log, double from, double to, double step) {
    if (!log) {
        double d = to - from;
        if (d > 0)
            return std::min(std::fabs(step), d);
        return -std::min(std::fabs(step), std::fabs(d));
    }
    if (step <= 0)
        return step;
    double s = std::fabs(step), a = std::fabs(from), b = std::fabs(to);
    if (a > b) {
        if (s > 1)
            s = 1 / s;
        if (from != 0 && s < to / from)
            s = to / from;
    } else if (a < b) {
        if (s < 1)
            s = 1 / s;
        if (from != 0 && s > to / from)
            s = to / from;
    }
    return s;
}

// The largest constant standing directly before a bus call token, or 0 when there is none; the
// scan starts at 1 because each token is judged with its predecessor.
int MaxCoreIndex(const CompiledExpression& e) {
    // A bus call ends with the bit count the compiler appends as a constant.
    constexpr int16_t kOpBusValue = 121;
    int widest = 0;
    for (size_t i = 1; i < e.tokens.size(); ++i) {
        const ExpressionToken& count = e.tokens[i - 1];
        if (e.tokens[i].opcode == kOpBusValue && count.opcode == kOpConstant)
            widest = std::max(widest, ClampToInt(count.value.number));
    }
    return widest;
}

}  // namespace ob7
