#pragma once
// New 3-D and Monte Carlo histogram windows take the colours and fonts of their display
// items, the 3-D patch colour, number formats and slope method as the settings keep them.

namespace ob7 {

// Installs the present defaults for the windows made from now on.
void PassResultWindowLooksOn();

}  // namespace ob7
