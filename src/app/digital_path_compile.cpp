// The compile behind the Path dialog: a copy of the schematic read and compiled as an
// analysis would (without the loop and DC-path checks, which a chain of gates does not
// need), kept until the dialog closes, and made the active circuit meanwhile.
#include "app/digital_path_compile.h"

#include <memory>

#include "analysis/text_circuit_analysis.h"
#include "circuit/active_circuit.h"
#include "circuit/document_files.h"
#include "schematic/schematic_view.h"

namespace ob7 {

namespace {

std::unique_ptr<TextCircuitAnalysis> pathCircuit;

int CompileForPaths(CCirDraw& view, std::vector<int>& drawnNodes)
{
    view.SyncTextToDocument();
    MakeActiveCircuit(*view.document);
    pathCircuit = std::make_unique<TextCircuitAnalysis>();
    pathCircuit->OpenSchematic(view.document->path, MakeShadowDocument(*view.document));
    if (const int code = pathCircuit->WithCompiledCircuit(kTransient, [] { return 0; }))
        return code;
    // Each digital node's node of the drawing.
    const NetlistCircuit& c = *pathCircuit->Circuit();
    drawnNodes.assign(static_cast<size_t>(c.digitalNodeCount) + 1, 0);
    for (size_t n = 1; n < c.drawnNodeEntries.size(); ++n) {
        const int entry = c.drawnNodeEntries[n];
        if (entry < 0 || entry >= static_cast<int>(c.nodes.entries.size()))
            continue;
        const NodeEntry& node = c.nodes.entries[static_cast<size_t>(entry)];
        if (node.kind == 1 && node.number > 0 && node.number < static_cast<int>(drawnNodes.size()) &&
            drawnNodes[static_cast<size_t>(node.number)] == 0)
            drawnNodes[static_cast<size_t>(node.number)] = static_cast<int>(n);
    }
    return 0;
}

}  // namespace

void InstallDigitalPathCompile()
{
    CCirDraw::compileDigitalPaths = CompileForPaths;
    CCirDraw::releaseDigitalPaths = [] {
        pathCircuit.reset();
        ClearActiveCircuit();
    };
}

}  // namespace ob7
