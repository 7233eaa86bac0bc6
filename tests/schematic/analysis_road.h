#pragma once
// The road of the schematic analysis tests: a main frame whose active window, a schematic
// or a deck, is analysed from the Analysis menu and run, and the numbers it printed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/numeric_output.h"
#include "plots/analysis_window.h"
#include "schematic_drawing.h"
#include "schematic_frame.h"

namespace ob7 {

// The rows of numbers of a numeric output: every line that holds only numbers.
inline std::vector<std::vector<double>> Rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<double> row;
        std::string word;
        bool numbers = true;
        while (words >> word) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end) {
                numbers = false;
                break;
            }
            row.push_back(v);
        }
        if (numbers && row.size() >= 2) rows.push_back(row);
    }
    return rows;
}

// Which columns of the numeric output's first table are phases, by their headings (PH,
// PHASE or P of a value); column 0 is the sweep.
inline std::vector<bool> PhaseColumns(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<bool> phases;
        bool any = false;
        for (std::string word; words >> word;) {
            const bool phase = word.rfind("PH(", 0) == 0 || word.rfind("PHASE(", 0) == 0 || word.rfind("P(", 0) == 0;
            any = any || phase;
            phases.push_back(phase);
        }
        if (any) return phases;
    }
    return {};
}

// How far a printed value lies from a reference simulator's. A phase differs by whole
// turns where this program unwraps it through the sweep and the reference folds it into
// +-180 degrees: only the rest counts.
inline double FromReference(double value, double reference, bool phase) {
    const double d = value - reference;
    return phase ? std::remainder(d, 360.0) : d;
}

struct SchematicAnalysisRoad : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schemrun");
        frame.Show(true);
    }
    // The analysis from the Analysis menu, run once; the numeric output it wrote.
    std::string RunFromMenu(int kind, const std::string& circuit) {
        const std::filesystem::path output = NumericOutputPath(circuit, kind);
        std::filesystem::remove(output);
        EXPECT_TRUE(frame.ExecuteCommand(17600 + kind));
        CG2DFrame* window = ActiveAnalysisWindow();
        EXPECT_NE(window, nullptr);
        if (!window) return {};
        EXPECT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        const std::string text = schematic_test::ReadAll(output);
        EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
        platform::Application::PumpMessages();
        return text;
    }
};

}  // namespace ob7
