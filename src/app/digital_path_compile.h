#pragma once
// The compile the schematic's Path dialog asks for, installed into the schematic view.

namespace ob7 {

void InstallDigitalPathCompile();

}  // namespace ob7
