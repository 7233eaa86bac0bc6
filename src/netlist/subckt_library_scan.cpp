#include "netlist/subckt_library_scan.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "libraries/component_types.h"
#include "netlist/spice_logical_lines.h"

namespace ob7 {

namespace {

bool IsKeyword(const std::string& word) {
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
            // The called name: the last word before a keyword, the first word not counted.
            std::string word, name;
            while (in >> word && !IsKeyword(word)) name = word;
            if (!name.empty() && std::find(scan.called.begin(), scan.called.end(), name) == scan.called.end())
                scan.called.push_back(name);
        } else if (first == ".ENDS") {
            if (--depth < 0) scan.endsOutside = true;
        } else if (first == ".SUBCKT") {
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
