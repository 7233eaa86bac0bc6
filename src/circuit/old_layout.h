#pragma once
// Limits and names of the old line layout (versions 4 and 5.0x) that its reader and its
// writer share: the writer keeps within what the reader takes.

namespace ob7 {

constexpr int kMaxOldFaces = 256;   // font faces
constexpr int kMaxOldRows = 1000;   // curve rows of one analysis
inline constexpr const char* kMonitorTitles[3] = {"Transient Analysis", "AC Analysis", "DC Analysis"};

}  // namespace ob7
