/*
 * Looks up and changes entries in a section held as plain key=value lines, and ranks the known
 * keys. The vector of lines is the only state: a lookup scans it from the top, and a change edits
 * it in place without regard to the ranks. Keys match in any letter case.
 */
#include "circuit/analysis_window_keys.h"

#include <iterator>

#include "circuit/circuit_document.h"
#include "circuit/file_values.h"

namespace ob7 {

namespace {

// The [Analysis] keys in the order they are written.
const char* const kAnalysisWindowKeys[] = {
    "Window Placement", "Window Placement in Probe", "Num Out Header Left", "Num Out Header Center",
    "Num Out Header Right", "Num Out Delimiter", "Title", "AutoTitle", "Analysis Text", "Analysis Grid Color",
    "Analysis Graph Background", "Object Default", "Analysis Window Background", "NumOut", "ScaleColor",
    "Select Color", "Select Box Color", "Cursor Select Color Primary", "Cursor Select Color Secondary",
    "Tracker Intercept", "Tracker Mouse", "Tracker Cursor", "Tracker Foreground", "Tracker Background",
    "Baseline color", "Data Point Labels Color Fore", "Data Point Labels Color Back", "AnimateWait",
    "AnimateWaitTime", "Same Y Scales", "ThumbNail", "T.Save_For_Future", "A.Save_For_Future",
    "D.Save_For_Future", "T.Reduce_Display", "T.Reduce_Save", "A.Reduce_Display", "A.Reduce_Save",
    "D.Reduce_Display", "D.Reduce_Save", "T.PrintPreview", "A.PrintPreview", "D.PrintPreview"};

// With no '=' in the line, find gives npos and substr returns the whole line, so a bare line
// counts as a key.
std::string KeyOf(const std::string& line) { return file_values::Trim(line.substr(0, line.find('='))); }

}  // namespace

int AnalysisWindowKeyOrder(const std::string& key)
{
    // The rank is the table index: "Num Out Header Left" gives 2.
    for (size_t i = 0; i < std::size(kAnalysisWindowKeys); ++i)
        if (EqualNoCase(key, kAnalysisWindowKeys[i]))
            return static_cast<int>(i);
    return -1;
}

std::optional<std::string> FindAnalysisWindowEntry(const std::vector<std::string>& lines, const char* key)
{
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && EqualNoCase(KeyOf(line), key))
            return file_values::Trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

void SetAnalysisWindowEntry(std::vector<std::string>& lines, const char* key, const std::string& value)
{
    const std::string line = std::string(key) + "=" + value;
    // Only the first match is replaced. Later duplicates stay in the vector, but a lookup stops
    // before reaching them.
    for (std::string& l : lines)
        if (EqualNoCase(KeyOf(l), key)) {
            l = line;
            return;
        }
    lines.push_back(line);
}

bool AnalysisLookUnset(const AnalysisWindowLook& look)
{
    // Default member values are the reference, so changing one changes which circuits count as
    // unset.
    const AnalysisWindowLook blank;
    return look.text == blank.text && look.gridColour == blank.gridColour &&
           look.graphBackground == blank.graphBackground && look.object == blank.object &&
           look.windowBackground == blank.windowBackground && look.numericOutput == blank.numericOutput;
}

}  // namespace ob7
