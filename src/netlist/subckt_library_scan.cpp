/*
 * Reads a library line by line, collecting the names that X lines call and the outermost .SUBCKT
 * definitions, which ComponentDef parses. One depth counter pairs .SUBCKT with .ENDS. Comparisons
 * are with capitals and the scan converts no case itself, so it depends on SpiceLogicalLines
 * delivering upper-cased lines; IsCalled raises its argument to match the stored names.
 */
#include "netlist/subckt_library_scan.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "libraries/component_types.h"
#include "netlist/spice_logical_lines.h"

namespace ob7 {

namespace {

bool IsKeyword(const std::string& word) {
    // A matching prefix is enough, so PARAMS:GAIN=3 written without a blank also ends the words of
    // a call.
    for (const char* keyword : {"OPTIONAL:", "PARAMS:", "TEXT:"})
        if (word.rfind(keyword, 0) == 0) return true;
    return false;
}

}  // namespace

bool LibraryScan::IsCalled(const std::string& name) const {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(called.begin(), called.end(), upper) != called.end();
}

LibraryScan ScanSpiceLibrary(const std::string& text) {
    LibraryScan scan;
    SpiceLogicalLines lines(text);
    std::string line;
    int depth = 0;
    while (lines.Next(line)) {
        std::istringstream in(line);
        std::string first;
        if (!(in >> first)) continue;
        if (first[0] == 'X') {
            // The called name: the last word before a keyword or the first "name=value"
            // (parameters without PARAMS:), the first word not counted.
            std::vector<std::string> words;
            for (std::string word; in >> word && !IsKeyword(word);) words.push_back(word);
            size_t end = 0;
            while (end < words.size() && words[end].find('=') == std::string::npos) ++end;
            // "GAIN = 3" splits the assignment's name from its '='.
            if (end < words.size() && words[end][0] == '=' && end > 0) --end;
            // For "X1 IN OUT AMP GAIN = 3" end stops at "=" (index 4), steps back to GAIN (3), and
            // words[2] gives AMP. With no word left the name is empty and nothing is recorded.
            const std::string name = end > 0 ? words[end - 1] : std::string();
            if (!name.empty() && std::find(scan.called.begin(), scan.called.end(), name) == scan.called.end())
                scan.called.push_back(name);
        } else if (first == ".ENDS") {
            if (--depth < 0) scan.endsOutside = true;
        } else if (first == ".SUBCKT") {
            // A definition inside another reaches depth 2, so it is counted but not listed.
            if (++depth != 1) continue;
            ComponentDef sub;
            sub.type = CT_SUBCKT;
            // A line without a name cannot give a component.
            if (sub.ParseDefinitionText(line) == 0) scan.subckts.push_back(std::move(sub));
        }
    }
    scan.missingEnd = depth > 0;
    return scan;
}

}  // namespace ob7
