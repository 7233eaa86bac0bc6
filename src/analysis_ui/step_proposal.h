#pragma once
// The range the Stepping dialog proposes around the present value of what is stepped:
// linear from half to one and a half times the value in quarters (five cases), log a
// decade either side by decades (three cases), a list of the linear range's ends and
// the value. Nothing for 0, whose multiples give no range.

#include <array>
#include <string>

namespace ob7 {

// From (or the list), To and Step texts for the method (SF_LINEAR, SF_LOG or SF_LIST);
// all empty when the value is 0 or not finite.
std::array<std::string, 3> ProposeStepRange(double present, int method);

}  // namespace ob7
