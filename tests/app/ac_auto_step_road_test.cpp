// The AC sweep's "Auto" frequency step, the step a new circuit starts with, through the
// batch: a circuit file whose AC analysis sets no step method runs with the step grown
// while the curve moves little and cut where it bends, so that a sweep over decades takes
// hundreds of points rather than a fixed step of a tenth of the low limit, and the curve
// stays exact where it matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include <unistd.h>

#include "analysis/text_circuit_analysis.h"
#include "app/batch_circuit_host.h"
#include "app/startup_libraries.h"
#include "foundation/paths.h"
#include "schematic_drawing.h"
#include "shipped_libraries_fixture.h"

namespace fs = std::filesystem;
using namespace ob7;

namespace {

struct AcAutoStepRoad : ShippedLibraries {};

// An RC low-pass of 1 kohm and 1 uF (corner 1/(2 pi R C) = 159.155 Hz) swept by the
// "Auto" step over four and five decades with the new circuit's Maximum Change of 5 %.
TEST_F(AcAutoStepRoad, RcLowPassTakesHundredsOfPointsAndKeepsItsCorner) {
    const double corner = 1 / (2 * std::numbers::pi * 1e3 * 1e-6);
    for (const char* range : {"100K,10", "100K,1"}) {
        SCOPED_TRACE(range);
        std::ofstream(folder / "rc.txt") << "part \"Voltage Source\" 10 10 PART=V1 VALUE=\"AC 1\"\n"
                                            "part Ground 10 16\nwire 10 10 10 8 14 8\n"
                                            "part Resistor 14 8 PART=R1 VALUE=1k\nwire 20 8 24 8\n"
                                            "part Capacitor 24 8 rot=1 PART=C1 VALUE=1u\nwire 24 8 30 8\n"
                                            "part Ground 24 12\nlabel IN 12 8\nlabel OUT 30 8\n"
                                         << "analysis AC FRange=" << range << " NPts=51 Temp=27 MaxChng=5\n"
                                         << "curve AC y=DB(V(OUT)) plot=1 output lineary\n";
        const std::string command = std::string("cd '") + folder.string() + "' && '" + OB7_SCHEMATICGEN_EXE +
                                    "' --data '" + OB7_SHIPPED_DATA + "' rc.txt rc.cir";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ofstream(folder / "run.cmd") << "rc.cir /A\n";
        DocumentBatchHost host;
        std::vector<double> f, db;
        int result = -1;
        host.afterRun = [&](int, int code, TextCircuitAnalysis& circuit) {
            result = code;
            AnalysisPlot& plot = circuit.LastRun()->plot;
            for (int i = 0; i < plot.RunPointCount(0, 0); ++i) {
                f.push_back(plot.RunPointValue(0, 0, i, -1));
                db.push_back(plot.RunPointValue(0, 0, i, kAxisY));
            }
        };
        BatchSettings settings;
        settings.commandFile = (folder / "run.cmd").string();
        ASSERT_EQ(RunBatchFile(settings, host), 0) << schematic_test::ReadAll(folder / "run.DOC");
        ASSERT_EQ(result, 0);
        EXPECT_GE(f.size(), 100u);
        EXPECT_LE(f.size(), 1000u);
        EXPECT_EQ(f.back(), 1e5);
        // Every point is the closed form's, and the -3 dB point, read off the curve as the
        // plot draws it (straight between points on the log axis), is the corner's.
        double crossing = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            const double x = f[i] / corner;
            EXPECT_NEAR(db[i], -10 * std::log10(1 + x * x), 1e-9) << f[i];
            const double half = -10 * std::log10(2.0);
            if (i > 0 && db[i - 1] > half && db[i] <= half) {
                const double a = std::log10(f[i - 1]), b = std::log10(f[i]);
                crossing = std::pow(10, a + (b - a) * (half - db[i - 1]) / (db[i] - db[i - 1]));
            }
        }
        EXPECT_NEAR(crossing, corner, 1e-3 * corner);
    }
}

}  // namespace
