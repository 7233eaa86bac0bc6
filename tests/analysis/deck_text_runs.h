#pragma once
// Decks written by a test into its home folder and run through the reader, the compiler
// and the analysis, as the batch runs them; the curves of the run read back by name.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "text_circuit_test_home.h"

namespace ob7 {

class DeckTextRuns : public TextCircuitHome {
protected:
    // Writes the deck and runs its analysis (0 transient, 1 AC, 2 DC); the run's result.
    int Run(const std::string& deck, int kind, const std::string& name = "deck") {
        const auto path = home / (name + ".cir");
        std::ofstream(path) << deck;
        deck_.Close();
        if (const int code = OpenDeckFile(deck_, path.string())) return code;
        return deck_.RunAnalysis(kind);
    }
    AnalysisPlot& Plot() { return deck_.LastRun()->plot; }
    // The curve whose Y expression is that text; -1 when none.
    int Curve(const std::string& y) {
        AnalysisPlot& plot = Plot();
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == y) return static_cast<int>(i);
        return -1;
    }
    // X (axis -1) or Y (kAxisY) of every point of the curve's first run.
    std::vector<double> Column(int curve, int axis, int run = 0) {
        std::vector<double> v;
        for (int i = 0; i < Plot().RunPointCount(curve, run); ++i)
            v.push_back(Plot().RunPointValue(curve, run, i, axis));
        return v;
    }
    // The curve's value at x, linear between its points.
    double At(int curve, double x, int run = 0) {
        const std::vector<double> xs = Column(curve, -1, run), ys = Column(curve, kAxisY, run);
        size_t i = 1;
        while (i + 1 < xs.size() && xs[i] < x) ++i;
        if (xs[i] == xs[i - 1]) return ys[i];
        return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

}  // namespace ob7
