#pragma once
// The road of the schematic analysis tests: a main frame whose active window, a schematic
// or a deck, is analysed from the Analysis menu and run, and the numbers it printed.

#include <gtest/gtest.h>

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
