// Packs the filter designer's stage templates into FILTER.BIN. Each template is a circuit
// file drawn from its readable description (data/filters/templates/NAME.txt) by the
// schematic writer; this reads them back through the circuit-file reader and writes
// their parts, wires and labels as template records:
//     filtergen [--data <folder with the libraries>] <FILTER.BIN> NAME=<circuit.cir>...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "filters/filter_templates.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/shape.h"

using namespace ob7;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--data") {
        ::setenv("OB7_HOME", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: filtergen [--data <folder>] <FILTER.BIN> NAME=<circuit.cir>...\n");
        return 2;
    }
    GetModuleFolder();
    SetDefaultFolders();
    DefaultShape();
    InitMissingComponentPlaceholder();
    LoadShapeLibraries();
    LoadComponentLibraries();
    filters::FilterTemplateFile file;
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0 || eq > 8) {
            std::fprintf(stderr, "filtergen: not NAME=file: %s\n", args[i].c_str());
            return 2;
        }
        CircuitDocument doc;
        if (int code = LoadCircuitDocument(doc, args[i].substr(eq + 1), kLoadNoNumbering)) {
            std::fprintf(stderr, "filtergen: cannot read %s (%d)\n", args[i].c_str() + eq + 1, code);
            return 1;
        }
        filters::AddTemplateFromDocument(file, args[i].substr(0, eq), doc);
    }
    if (int code = filters::WriteFilterTemplates(args[0].c_str(), file)) {
        std::fprintf(stderr, "filtergen: cannot write %s (%d)\n", args[0].c_str(), code);
        return 1;
    }
    return 0;
}
