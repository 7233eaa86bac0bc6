/*
 * Turns the text of a value file into a list of values and rounds computed values to the nearest
 * of them. Load reads the file named by path and hands its text to Parse, which replaces the list;
 * Round then searches it. The exact flag switches both off: Load returns at once and Round gives
 * its argument back.
 */
#include "filters/standard_values.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/textfile.h"

namespace ob7::filters {

namespace {

enum Section { kNone, kTolerance, kDigits, kMultipliers, kAdd, kRemove };

// The names stand in the order of the enum, so index i is section i + 1. kNone is 0, which lets
// Parse use the result as a condition.
Section SectionOfLine(const std::string& line) {
    static const char* const names[] = {"Tolerance", "Digits", "Multipliers", "Add", "Remove"};
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(line.c_str(), names[i]) == 0) return static_cast<Section>(i + 1);
    return kNone;
}

}  // namespace

void StandardValueFile::Parse(const std::string& text) {
    std::vector<double> digits, multipliers, added, removed;
    Section section = kNone;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, std::min<size_t>(end - start, 200));
        start = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        if (Section s = SectionOfLine(line)) {
            section = s;
            continue;
        }
        switch (section) {
        case kNone: break;
        case kTolerance: tolerance = line; break;
        case kDigits: digits.push_back(EvalNumberOrExpressionNoErr(line.c_str())); break;
        case kMultipliers: multipliers.push_back(EvalNumberOrExpressionNoErr(line.c_str())); break;
        case kAdd: added.push_back(EvalNumberOrExpressionNoErr(line.c_str())); break;
        case kRemove: removed.push_back(EvalNumberOrExpressionNoErr(line.c_str())); break;
        }
    }
    // Without multipliers the digits are taken as they stand; otherwise the product below would be
    // empty.
    if (multipliers.empty()) multipliers.push_back(1);
    values.clear();
    for (double d : digits)
        for (double m : multipliers) {
            double v = d * m;
            bool gone = false;
            // "equal" up to the rounding of the product (4.7 x 100 is not exactly 470)
            for (double r : removed) gone = gone || std::fabs(r - v) <= 1e-12 * std::fabs(r);
            if (!gone) values.push_back(v);
        }
    // The added values are appended after the removal, so a value named in both sections stays in
    // the list.
    values.insert(values.end(), added.begin(), added.end());
}

void StandardValueFile::Load() {
    if (exact) return;
    if (path.empty()) {
        exact = 1;
        return;
    }
    TextFile file;
    if (file.OpenReadPreferWindow(path.c_str()) != 0) return;
    std::string text, line;
    while (file.ReadLine(line) == 0) {
        text += line;
        text += '\n';
    }
    Parse(text);
}

RoundResult StandardValueFile::Round(double x) const {
    if (exact || x >= 1e50 || x <= 1e-50) return {0, x};
    double best = x;
    double distance = HUGE_VAL;
    // On a tie the earlier value of the list wins. An empty list leaves best at x, so x comes back
    // with status 0.
    for (double v : values)
        if (std::fabs(v - x) < distance) {
            distance = std::fabs(v - x);
            best = v;
        }
    // More than 10% off is reported, but the nearest value is still returned. For x = 100 and a
    // nearest value of 120, the distance 20 exceeds 10, so the result is 15055 with 120.
    if (std::fabs(best - x) > 0.1 * x) {
        ReportMessage("AE", 13649, path.c_str(), kindName.c_str(), x, best);
        return {15055, best};
    }
    return {0, best};
}

}  // namespace ob7::filters
