/*
 * Proposes the from, to and step texts for stepping a value around its present one; zero, infinity
 * and NaN give three empty strings.
 */
#include "analysis_ui/step_proposal.h"

#include <cmath>

#include "circuit/analysis_setup.h"
#include "foundation/numbers.h"

namespace ob7 {

namespace {

// Engineering form as parts show values ("1.5K", "500M", "10MEG"), without the unity blank.
std::string Text(double value) {
    std::string s = FormatNumberText(value, -1, 0, 0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::array<std::string, 3> ProposeStepRange(double present, int method) {
    if (present == 0 || !std::isfinite(present)) return {};
    // Log wins over list. For 20, log gives 2, 200 and 10; list gives "10,20,30".
    if (method & SF_LOG) return {Text(present / 10), Text(present * 10), "10"};
    const double from = present * 0.5, to = present * 1.5;
    if (method & SF_LIST) return {Text(from) + "," + Text(present) + "," + Text(to), Text(to), Text(std::fabs(present) * 0.25)};
    return {Text(from), Text(to), Text(std::fabs(present) * 0.25)};
}

}  // namespace ob7
