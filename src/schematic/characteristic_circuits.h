#pragma once
// The test circuits of a part's characteristic plot: one copy of the part, with the model
// as the attribute dialog holds it, wired to the sources that measure one curve (a
// diode's forward current, a transistor's output curves, a source's waveform), with the
// analysis that sweeps them and the curve rows that plot the result. The circuit is an
// ordinary schematic document, so it is compiled and run like any other.

#include "circuit/circuit_document.h"

#include <memory>
#include <string>
#include <vector>

namespace ob7 {

// The plot types the part type offers, in the order of the dialog's combo; empty for
// a type without a characteristic plot.
std::vector<std::string> CharacteristicPlotTypes(int componentType);

struct CharacteristicRequest {
    const CircuitObject* part = nullptr;  // the dialog's working copy
    int plotType = 0;                     // index into CharacteristicPlotTypes
    std::string modelName;                // the name the dialog's model grid shows
    std::string modelText;                // its ".MODEL" statement; empty when none
    // Parameter texts of that model (those of the grid), for limits read from them.
    std::vector<std::string> modelTexts;
    // Set: the plot type's default limits are written (each run unless the user keeps
    // his own); clear: only the curve rows.
    bool firstRun = true;
    int plotWidthPixels = 400;
    // The edited circuit's transient Time Range and Maximum Time Step, which the plots of
    // function sources and digital parts run over.
    std::string circuitTimeRange, circuitMaxStep;
};

struct CharacteristicCircuit {
    std::unique_ptr<CircuitDocument> doc;  // the test circuit; its analyses hold the set-up
    int analysisKind = -1;                 // 0 transient, 1 AC, 2 DC; -1 nothing to run
    std::string title;                     // the plot type's title
};

// Builds the test circuit of the plot type. analysisKind -1 when the type has no
// builder or the builder needs a model text and there is none.
CharacteristicCircuit BuildCharacteristicCircuit(const CharacteristicRequest& request);

// The time a source's waveform is shown over: DC only 100 s; PULSE twice the period;
// SIN and SFFM two periods; EXP the delays plus five time constants; PWL its last time;
// 1e-6 s for anything not above 0.
double SourcePlotTimeRange(const std::string& value);

}  // namespace ob7
