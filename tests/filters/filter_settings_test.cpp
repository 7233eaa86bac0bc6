// Settings files: what one designer writes the next one reads back, the keys each sheet
// keeps, the clamps and the stage-circuit lists read through their legend.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filters/filter_settings.h"

using namespace ob7::filters;

namespace {

// Binary mode keeps line ends as they were written, since the searches below look for a plain
// newline.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The prefix keeps these files apart from others in the shared temporary folder; each caller
// passes its own name and removes the file at the end.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("ob7_flt_") + name)).string();
}

}  // namespace

TEST(FilterSettings, WrittenSettingsReadBackWhole) {
    CFilterDesign written(1);
    written.spec.type = kBandpass;
    written.spec.response = kChebyshev;
    written.spec.specMode[kBandpass] = 2;
    // By the checks below, the second figure is the centre, the fourth the order and the last the
    // Q.
    written.spec.bandOrder = {6, 10000, 0.5, 4, 1.7, 5};
    // Only slot 2 is changed; slot 1 is checked later to show that its neighbour keeps its
    // circuit.
    written.spec.stageCircuit[kBandpass][kChebyshev][2] = kMfb;
    written.options.saveAs = 1;
    written.options.macroName = "filters/bp.mac";
    // 777 lies inside the accepted range of 200 to 10000, so the clamp leaves it alone.
    written.options.dataPoints = 777;
    written.stages.f0[3] = 1234.5;
    written.capacitorFile.exact = 0;
    written.capacitorFile.path = "e12.cap";
    std::snprintf(written.spec.opampModel, sizeof written.spec.opampModel, "LF411");
    std::string path = TempPath("Active.flt");
    ASSERT_EQ(WriteFilterSettings(written, path.c_str()), 0);

    // A second designer starts from its defaults, so the changed values found in it can only have
    // come from the file.
    CFilterDesign read(1);
    ReadFilterSettings(read, path.c_str());
    EXPECT_EQ(read.spec.type, kBandpass);
    EXPECT_EQ(read.spec.response, kChebyshev);
    EXPECT_EQ(read.spec.specMode[kBandpass], 2);
    EXPECT_EQ(read.spec.bandOrder.order, 4);
    EXPECT_EQ(read.spec.bandOrder.q, 5);
    EXPECT_EQ(read.spec.bandOrder.centre, 10000);
    EXPECT_EQ(read.spec.stageCircuit[kBandpass][kChebyshev][2], kMfb);
    EXPECT_EQ(read.spec.stageCircuit[kBandpass][kChebyshev][1], kSallenKey);
    EXPECT_EQ(read.options.saveAs, 1);
    EXPECT_EQ(read.options.macroName, "filters/bp.mac");
    EXPECT_EQ(read.options.dataPoints, 777);
    // Exact comparison is possible because 1234.5 has an exact binary form and the file keeps all
    // its digits.
    EXPECT_EQ(read.stages.f0[3], 1234.5);
    EXPECT_EQ(read.capacitorFile.exact, 0);
    EXPECT_EQ(read.capacitorFile.path, "e12.cap");
    EXPECT_STREQ(read.spec.opampModel, "LF411");

    std::string text = ReadAll(path);
    // The file on disk is named ob7_flt_Active.flt, so FileType names the kind of settings and not
    // the path.
    EXPECT_NE(text.find("[Main]\nFileType=Active.flt\n"), std::string::npos) << text.substr(0, 200);
    // This is 10 * log10(2), the half-power loss, written to sixteen digits so that reading it
    // back loses next to nothing.
    EXPECT_NE(text.find("Passband Ripple=3.010299956639812\n"), std::string::npos);
    EXPECT_NE(text.find("Auto Macro Name=True\n"), std::string::npos);
    EXPECT_NE(text.find("[Delay Mode 2]"), std::string::npos);
    EXPECT_NE(text.find("Low-Pass Butterworth Circuits=0,0,"), std::string::npos);
    EXPECT_EQ(text.find("Delay Elliptic Circuits"), std::string::npos);
    // Inductor and source load keys belong to passive designs and must stay out of an active file.
    EXPECT_EQ(text.find("Inductor"), std::string::npos);
    EXPECT_EQ(text.find("Source Load Resistor"), std::string::npos);
    std::remove(path.c_str());
}

TEST(FilterSettings, PassiveFileKeepsOnlyPassiveKeys) {
    CFilterDesign passive(0);
    passive.spec.passiveForm = 1;
    passive.spec.sourceLoad = 600;
    std::string path = TempPath("Passive.flt");
    ASSERT_EQ(WriteFilterSettings(passive, path.c_str()), 0);
    std::string text = ReadAll(path);
    // The reverse check: keys of the active sheet must not appear in a passive file. The message
    // names the key that did.
    for (const char* absent : {"[Delay Mode 2]", "Opamp Model", "Odd Low Pass Stage", "Gain 0=", "Delay mode"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The form is stored as a word, not as the number 1, and the reader below has to turn it back.
    EXPECT_NE(text.find("Circuit=Dual\n"), std::string::npos);
    CFilterDesign read(0);
    ReadFilterSettings(read, path.c_str());
    EXPECT_EQ(read.spec.passiveForm, 1);
    EXPECT_EQ(read.spec.sourceLoad, 600);
    // The text is read over the 600 already loaded, so getting 50 shows that a zero is replaced by
    // the default and does not leave the earlier value standing.
    ReadFilterSettingsText(read, "[Data]\nSource Load Resistor=0\n");  // no termination: the default
    EXPECT_EQ(read.spec.sourceLoad, 50);
    std::remove(path.c_str());
}

TEST(FilterSettings, ClampsNamesAndLegend) {
    CFilterDesign d(1);
    ReadFilterSettingsText(d,
                           "[Data]\n"
                           "Number of Data Points=50\n"
                           "Impedance Scale Factor=-2\n"
                           "Type=Sideways\n"
                           "Response=elliptic\n"
                           "Save To=Elsewhere\n"
                           "Save As=circuit\n"
                           "F0 40=7\n"
                           "FN 2=33\n"
                           "Low-Pass Elliptic Circuits=9,1,0,3\n"  // no legend yet: nothing changes
                           "[Low Pass Mode 1]\n"
                           "Stopband=5000\n");
    // 50 is raised to the lower limit of 200; further down 20000 is cut to the upper limit of
    // 10000.
    EXPECT_EQ(d.options.dataPoints, 200);
    EXPECT_EQ(d.spec.impedanceScale, 1);  // -2 would draw negative parts
    // A name that matches no response ends at low-pass, while the lower-case elliptic below is
    // recognised, so case does not matter.
    EXPECT_EQ(d.spec.type, kLowPass);
    EXPECT_EQ(d.spec.response, kElliptic);
    // An unknown destination ends at 2.
    EXPECT_EQ(d.options.saveTo, 2);
    EXPECT_EQ(d.options.saveAs, 1);
    // The number in the key is the stage index.
    EXPECT_EQ(d.stages.fn[2], 33);
    EXPECT_EQ(d.spec.lowPass.stopband, 5000);
    EXPECT_EQ(d.spec.stageCircuit[kLowPass][kElliptic][1], kSallenKey);

    // With a legend: MFB has no template with zeros and is skipped, the rest move up.
    ReadFilterSettingsText(d,
                           "[Data]\nNumber of Data Points=20000\nSallen-Key=10\nMFB=11\nFleischer-Tow=13\n"
                           "Tow-Thomas 2=17\nLow-Pass Elliptic Circuits=11,13,17,10\n");
    EXPECT_EQ(d.options.dataPoints, 10000);
    // Circuit numbers mean only what the same file's legend says: 11, 13, 17, 10 stand for MFB,
    // Fleischer-Tow, Tow-Thomas 2 and Sallen-Key. With MFB dropped, 13 moves from the second place
    // to slot 0.
    EXPECT_EQ(d.spec.stageCircuit[kLowPass][kElliptic][0], kFleischerTow);
    EXPECT_EQ(d.spec.stageCircuit[kLowPass][kElliptic][1], kTowThomas2);
    EXPECT_EQ(d.spec.stageCircuit[kLowPass][kElliptic][2], kSallenKey);
}
