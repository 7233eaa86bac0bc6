#pragma once
// Z-domain transfer functions are s-domain ones with each standalone Z standing for
// EXP(S/clock): the compiler builds them so, and the SPICE export writes them so.

#include <string>

namespace ob7 {

// The text with every Z that stands alone (not part of a name) replaced by
// (EXP(S/(clock))).
std::string ZToLaplaceText(const std::string& text, const std::string& clock);

}  // namespace ob7
