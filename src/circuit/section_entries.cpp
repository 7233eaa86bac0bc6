// The [Transient], [AC] and [DC] sections (the 2-D plot of each analysis), the [Tools]
// section of the schematic's tool bar, and the unknown entries of typed sections kept in
// their places.

#include "circuit/section_entries.h"

#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"

#include <algorithm>

namespace ob7 {

using namespace file_values;

// A known entry of place p sorts at 2p and an unknown one at 2p + 1, so place -1 gives -1 and
// comes before everything. An unknown line of place 0 has rank 1 and stays ahead of place 1 even
// when the known entry of place 0 was not written.
std::vector<std::string> MergeEntries(std::vector<std::pair<int, std::string>> known, const UnknownEntries& unknown)
{
    // Known entries at even ranks, unknown ones just after the known entry of their place.
    std::vector<std::pair<int, std::string>> all;
    for (auto& [place, line] : known)
        all.emplace_back(2 * place, std::move(line));
    for (const auto& [place, line] : unknown.lines)
        all.emplace_back(2 * place + 1, line);
    // The sort has to be stable: unknown lines that share a place have equal ranks, and only their
    // order in the list keeps them as the file had them.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (auto& entry : all)
        lines.push_back(std::move(entry.second));
    return lines;
}

namespace {

// The index is the key's place. The switch in the reader, the add calls in the writer and the
// places stored with unknown entries all rely on this order.
const char* const kPlotKeys[] = {"Title", "AutoTitle", "Grid Weight", "Grid Pattern", "Static Grids"};

}  // namespace

int AnalysisPlotKeyPlace(const std::string& key)
{
    for (int i = 0; i < static_cast<int>(std::size(kPlotKeys)); ++i)
        if (EqualNoCase(key, kPlotKeys[i]))
            return i;
    return -1;
}

// Works in both directions, chosen by writing_. Writing puts out nothing when the section is not
// present or the target version is before 7.0. Known keys come out in table order, whatever order
// they were read in.
int CircuitFile::AnalysisPlotSection(int analysis)
{
    AnalysisPlotSettings& s = doc_->plotSettings[analysis];
    if (writing_) {
        if (!s.present || version < kCircuitVersion70)
            return 0;
        std::vector<std::pair<int, std::string>> known;
        auto add = [&known](int place, const std::string& value) {
            known.emplace_back(place, std::string(kPlotKeys[place]) + "=" + value);
        };
        // The title is written only when it is not automatic, so an automatic one is not kept in
        // the file.
        if (!s.autoTitle)
            add(0, s.title);
        add(1, s.autoTitle ? "Yes" : "No");
        add(2, std::to_string(s.gridWeight));
        if (const char* pattern = PatternName(s.gridPattern))
            add(3, pattern);
        add(4, s.staticGrids ? "True" : "False");
        Header(AnalysisName(analysis));
        for (const std::string& line : MergeEntries(std::move(known), s.unknown)) {
            *out_ += line;
            *out_ += '\n';
        }
        return 0;
    }
    // Starting from fresh defaults means a key the section lacks gets its default, not a value
    // left from before.
    s = AnalysisPlotSettings{};
    s.present = true;
    int place = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        const int at = AnalysisPlotKeyPlace(key);
        switch (at) {
        case 0: s.title = value; break;
        case 1: s.autoTitle = IsYes(value.c_str()) ? 1 : 0; break;
        case 2: s.gridWeight = ParseWidth1to20(value.c_str()); break;
        case 3: s.gridPattern = ParsePatternName(value.c_str()); break;
        case 4: s.staticGrids = IsTrue(value.c_str()) ? 1 : 0; break;
        // The continue skips the update of place, so a run of unknown entries all hang on the last
        // known key. Two of them after "Title" both get place 0.
        default: s.unknown.lines.emplace_back(place, entryLine_); continue;
        }
        place = at;
    }
    return 0;
}

ToolBarSettings ReadToolBarLines(const std::vector<std::string>& lines)
{
    ToolBarSettings tools;
    tools.present = true;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        // Without '=' the whole line becomes the name and the value is empty, so the entry is kept
        // as a hidden button.
        const std::string key = Trim(line.substr(0, eq)), value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        if (EqualNoCase(key, "Pos"))
            tools.top = EqualNoCase(value, "Top") ? 1 : 0;
        else
            tools.buttons.emplace_back(key, IsYes(value.c_str()) ? 1 : 0);
    }
    return tools;
}

// "Pos" always comes first here, wherever it stood when read; the buttons follow in their stored
// order.
std::vector<std::string> ToolBarLines(const ToolBarSettings& tools)
{
    std::vector<std::string> lines = {std::string("Pos=") + (tools.top ? "Top" : "Left")};
    for (const auto& [name, shown] : tools.buttons)
        lines.push_back(name + (shown ? "=Yes" : "=No"));
    return lines;
}

int CircuitFile::ToolsSection(ToolBarSettings& tools)
{
    if (writing_) {
        if (!tools.present || version < kCircuitVersion60)
            return 0;
        Header("Tools");
        for (const std::string& line : ToolBarLines(tools)) {
            *out_ += line;
            *out_ += '\n';
        }
        return 0;
    }
    tools = ReadToolBarLines(SectionLines());
    return 0;
}

}  // namespace ob7
