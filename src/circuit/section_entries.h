#pragma once
// Typed records of the circuit file's window sections, with the entries a section holds
// that this program does not know: those stay in the record, each after the known key it
// followed, so that a newer file loses nothing when saved again.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ob7 {

// Entry lines of a section that no key of its record names, in file order. Each keeps
// the place (in the section's key order) of the known key before it; -1 at the start.
struct UnknownEntries {
    std::vector<std::pair<int, std::string>> lines;
    bool operator==(const UnknownEntries&) const = default;
};

// Puts known entries (place, line) and the unknown ones in the file's order: an unknown
// line comes after the known entry of its place, lines of one place in their order.
std::vector<std::string> MergeEntries(std::vector<std::pair<int, std::string>> known, const UnknownEntries& unknown);

// The 2-D plot of one analysis: its [Transient], [AC] or [DC] section.
struct AnalysisPlotSettings {
    bool present = false;           // the circuit has the section (read, or set by the window)
    std::string title;
    int32_t autoTitle = 1;
    int32_t gridWeight = 1;         // 1..20
    int32_t gridPattern = 0;        // line pattern code
    int32_t staticGrids = 0;
    UnknownEntries unknown;
    bool operator==(const AnalysisPlotSettings&) const = default;
};

// A window's tool bar: its [Tools] section. "Pos" puts the bar along the top or the left;
// each further entry is a button's key name with "Yes" or "No" for shown, in the bar's
// order. A name this program has no button for stays with the record as it is.
struct ToolBarSettings {
    bool present = false;           // the circuit has the section (read, or set by the bar)
    int32_t top = 1;
    std::vector<std::pair<std::string, int32_t>> buttons;  // name, shown
    bool operator==(const ToolBarSettings&) const = default;
};

// A [Tools] section's entry lines and back.
ToolBarSettings ReadToolBarLines(const std::vector<std::string>& lines);
std::vector<std::string> ToolBarLines(const ToolBarSettings& tools);

// The section's keys in their order; the place of a key (any case), -1 for none of them.
int AnalysisPlotKeyPlace(const std::string& key);

}  // namespace ob7
