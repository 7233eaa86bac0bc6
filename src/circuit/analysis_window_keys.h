#pragma once
// The 2-D analysis window's entries of the circuit's [Analysis] section, which the
// document keeps as its lines: their order in the file's layout, and an entry looked up
// or set by its key (any case).

#include <optional>
#include <string>
#include <vector>

namespace ob7 {

struct AnalysisWindowLook;

// The place of a key in the section's order; -1 for a key the section does not have.
int AnalysisWindowKeyOrder(const std::string& key);
// The trimmed value of the entry with the key, if there is one.
std::optional<std::string> FindAnalysisWindowEntry(const std::vector<std::string>& lines, const char* key);
// Replaces the value of the entry with the key, or appends the entry (the writer puts
// every entry in its place).
void SetAnalysisWindowEntry(std::vector<std::string>& lines, const char* key, const std::string& value);

// Whether the window's colours and fonts that the document holds are the ones every
// circuit had before the window gave its look back: such a circuit's window keeps the
// look of new plots.
bool AnalysisLookUnset(const AnalysisWindowLook& look);

}  // namespace ob7
