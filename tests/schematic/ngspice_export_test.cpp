// Every sample schematic of examples/, exported with File/Translate in each dialect, runs
// in ngspice 39 as written, and what ngspice prints agrees with this program's own runs of
// the schematic from the Analysis menu: the operating point (the first transient point)
// and the printed curves. The mixed sample's digital gates are PSpice's alone, which
// ngspice 39 does not read: its PSpice deck runs in this program instead. Where ngspice
// is not installed the tests that run it are skipped and say so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diode_divider.h"
#include "netlist_export_road.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace ngspice_export {
namespace {

bool NgspiceInstalled() { return std::system("command -v ngspice > /dev/null 2>&1") == 0; }

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool IsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && !*end;
}

using Curve = std::vector<std::pair<double, double>>;

// What ngspice printed in batch mode: its whole text, and the columns of its .PRINT
// tables by their lower-case headings. Phases come in radians and are turned to degrees.
struct NgspiceRun {
    std::string text;
    std::map<std::string, Curve> columns;
};

// ngspice 39 run on the deck in its own folder, with a home of its own there so that no
// start-up file of the user's changes the run.
NgspiceRun RunNgspice(const fs::path& deck) {
    const std::string folder = deck.parent_path().string();
    const fs::path log = deck.string() + ".ngspice";
    const std::string command = "cd '" + folder + "' && HOME='" + folder + "' ngspice -b '" + deck.filename().string() +
                                "' > '" + log.string() + "' 2>&1";
    // ngspice 39 may crash on leaving a deck with .PROBE and .PLOT lines, after it has
    // printed everything: what it printed counts.
    std::system(command.c_str());
    NgspiceRun run;
    run.text = ReadFile(log);
    std::istringstream in(run.text);
    std::vector<std::string> headings;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "Index") {
            headings.clear();
            for (const std::string& h : w) headings.push_back(Lower(h));
            continue;
        }
        if (headings.size() < 3 || w.size() != headings.size() || w[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        const double x = std::strtod(w[1].c_str(), nullptr);
        for (size_t i = 2; i < w.size(); ++i) {
            double y = std::strtod(w[i].c_str(), nullptr);
            if (headings[i].rfind("vp(", 0) == 0 || headings[i].rfind("ip(", 0) == 0) y *= 180 / M_PI;
            run.columns[headings[i]].push_back({x, y});
        }
    }
    return run;
}

// This program's numeric output of one analysis: the printed columns by their lower-case
// headings (the units line under them aside), as the first table of the first case has them.
std::map<std::string, Curve> OurColumns(const std::string& output) {
    std::map<std::string, Curve> columns;
    std::istringstream in(output.substr(std::min(output.size(), output.find("Temperature="))));
    std::vector<std::string> headings;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() < 2) continue;
        bool numbers = true, units = true;
        for (const std::string& word : w) {
            numbers = numbers && IsNumber(word);
            units = units && word.front() == '(' && word.back() == ')';
        }
        if (units) continue;  // the line under the headings: each column's unit
        if (!numbers) {
            if (!columns.empty()) break;
            headings.clear();
            for (const std::string& h : w) headings.push_back(Lower(h));
            continue;
        }
        if (headings.size() != w.size()) continue;
        for (size_t i = 1; i < w.size(); ++i)
            columns[headings[i]].push_back({std::strtod(w[0].c_str(), nullptr), std::strtod(w[i].c_str(), nullptr)});
    }
    return columns;
}

// ngspice's value at x, linear between its printed points.
double At(const Curve& c, double x) {
    if (c.empty()) return NAN;
    if (x <= c.front().first) return c.front().second;
    for (size_t i = 1; i < c.size(); ++i)
        if (x <= c[i].first) {
            const double span = c[i].first - c[i - 1].first;
            const double f = span > 0 ? (x - c[i - 1].first) / span : 1;
            return c[i - 1].second + f * (c[i].second - c[i - 1].second);
        }
    return c.back().second;
}

struct SampleRuns {
    const char* name;
    std::vector<int> analyses;  // kTransient, kAc, kDc
};

const SampleRuns kSampleRuns[] = {
    {"rc_filter", {kTransient, kAc}},         {"diode_rectifier", {kTransient, kAc, kDc}},
    {"bjt_amplifier", {kTransient, kAc, kDc}}, {"cmos_inverters", {kTransient, kDc}},
    {"two_pages", {kTransient, kAc}},          {"macro_subckt", {kTransient, kAc}},
};

int BoxOf(int analysis) { return analysis == kTransient ? kIdExportTransient : analysis == kAc ? kIdExportAc : kIdExportDc; }


// The node named inside a print item's parentheses: "out" of v(out), vdb(out), db(v(out)).
std::string ItemNode(const std::string& item) {
    const size_t open = item.rfind('(');
    const size_t close = item.find(')', open == std::string::npos ? 0 : open);
    return open == std::string::npos || close == std::string::npos ? std::string() : item.substr(open + 1, close - open - 1);
}

// The .PRINT items of a deck, lower case, in the deck's order.
std::vector<std::string> PrintItems(const std::string& deck) {
    std::vector<std::string> items;
    std::istringstream in(deck);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(Lower(line));
        if (w.size() > 2 && w[0] == ".print")
            for (size_t i = 2; i < w.size(); ++i) items.push_back(w[i]);
    }
    return items;
}

// The column of ngspice's that prints a heading of ours: a wrapper folded into the
// voltage's name (vdb(out) for db(v(out))), the node by the name the deck gives it
// (`nodes`: SPICE 2G numbers its nodes), a current by its branch ("x#branch") or as the
// device's parameter ("@x[i]", "@x[id]", "@q1[ic]").
const Curve* NgspiceColumn(const NgspiceRun& run, const std::string& ours, const std::map<std::string, std::string>& nodes) {
    std::string h = ours;
    std::vector<std::string> names;
    if (h.compare(0, 5, "db(v(") == 0) h = "vdb(" + ItemNode(h) + ")";
    else if (h.compare(0, 5, "ph(v(") == 0) h = "vp(" + ItemNode(h) + ")";
    const std::string inner = h.size() > 3 && h.back() == ')' ? h.substr(h.find('(') + 1, h.size() - h.find('(') - 2) : "";
    if (h.compare(0, 2, "i(") == 0) names = {inner + "#branch", "@" + inner + "[i]", "@" + inner + "[id]"};
    else if (h.size() > 4 && h[0] == 'i' && h[2] == '(') names = {"@" + inner + "[" + h.substr(0, 2) + "]"};
    const auto node = nodes.find(ItemNode(h));
    if (node != nodes.end()) h = h.substr(0, h.rfind('(') + 1) + node->second + ")";
    names.push_back(h);
    for (const std::string& name : names) {
        const auto column = run.columns.find(name);
        if (column != run.columns.end()) return &column->second;
    }
    return nullptr;
}

double Peak(const Curve& c) {
    double peak = 0;
    for (const auto& [x, y] : c) peak = std::max(peak, std::abs(y));
    return peak;
}

// How far a curve of ours lies from ngspice's, in parts of the peak of ngspice's.
double Deviation(const Curve& ours, const Curve& theirs, bool phase) {
    const double peak = Peak(theirs);
    double worst = 0;
    for (const auto& [x, y] : ours) worst = std::max(worst, std::abs(FromReference(y, At(theirs, x), phase)));
    return peak > 0 ? worst / peak : worst;
}

}  // namespace

// The decks hold every analysis the sample has, as a user exports them; ngspice 39 in its
// batch mode runs only the first analysis of a deck that saves no more than its .PRINT
// lines name (SPICE 2G has no .PROBE), so each SPICE 2G analysis is exported on its own;
// and ngspice 39 reads no ".DC LIN", PSpice's form of the sweep, which stays as PSpice
// has it and is checked as text. The first transient point is the operating point; it and
// at least one curve of each analysis agree within 0.1% of the peak, every other curve
// within 0.2% (the amplifier's output takes a step of 2 mV in ngspice's first time steps,
// which its operating point does not account for: 0.15%; the rectifier's diode current,
// in spikes: 0.104%).
TEST_F(NetlistExportRoad, EverySampleExportedInEachDialectRunsInNgspiceAndAgreesWithOurRun) {
    if (!NgspiceInstalled()) GTEST_SKIP() << "ngspice is not installed (apt-get install ngspice): the exports are not run";
    for (const SampleRuns& sample : kSampleRuns) {
        SCOPED_TRACE(sample.name);
        CMDIFrame* window = OpenSample(sample.name);
        ASSERT_NE(window, nullptr);
        const std::string path = (folder / "samples" / (std::string(sample.name) + ".cir")).string();
        std::map<int, std::map<std::string, Curve>> ours;
        for (int analysis : sample.analyses) {
            window->Activate();
            ours[analysis] = OurColumns(RunFromMenu(analysis, path));
            ASSERT_FALSE(ours[analysis].empty()) << analysis;
        }
        // The nodes' names in the SPICE 2G deck: its voltage items in the order of the
        // third dialect's.
        std::vector<int> all;
        for (int analysis : sample.analyses) all.push_back(BoxOf(analysis));
        std::vector<std::string> named, numbered;
        for (const std::string& item : PrintItems(ExportSpice(window, sample.name, kIdSpice3, all)))
            if (item[0] == 'v') named.push_back(ItemNode(item));
        for (const std::string& item : PrintItems(ExportSpice(window, sample.name, kIdSpice2G, all)))
            if (item[0] == 'v') numbered.push_back(ItemNode(item));
        ASSERT_EQ(named.size(), numbered.size());
        for (int dialect : {kIdSpice2G, kIdPSpice, kIdSpice3}) {
            SCOPED_TRACE(dialect);
            std::map<std::string, std::string> nodes;
            for (size_t i = 0; dialect == kIdSpice2G && i < named.size(); ++i) nodes[named[i]] = numbered[i];
            std::vector<std::vector<int>> decks;
            std::vector<int> together;
            for (int analysis : sample.analyses) {
                if (dialect == kIdSpice2G) decks.push_back({analysis});
                else if (dialect == kIdPSpice && analysis == kDc) {
                    const std::string deck = ExportSpice(window, sample.name, dialect, {kIdExportDc});
                    EXPECT_NE(deck.find("\n.DC LIN "), std::string::npos) << deck;
                } else {
                    together.push_back(analysis);
                }
            }
            if (!together.empty()) decks.push_back(together);
            for (const std::vector<int>& analyses : decks) {
                std::vector<int> boxes;
                for (int analysis : analyses) boxes.push_back(BoxOf(analysis));
                const std::string deck = ExportSpice(window, sample.name, dialect, boxes);
                ASSERT_FALSE(deck.empty());
                const NgspiceRun run = RunNgspice(folder / (std::string(sample.name) + Fmt(dialect) + ".ckt"));
                EXPECT_EQ(run.text.find("rror"), std::string::npos) << deck << run.text;

                for (int analysis : analyses) {
                    SCOPED_TRACE(analysis);
                    double best = 1;
                    for (const auto& [heading, curve] : ours[analysis]) {
                        const Curve* theirs = NgspiceColumn(run, heading, nodes);
                        if (!theirs) continue;
                        const bool phase = heading.rfind("ph(", 0) == 0 || heading.rfind("vp(", 0) == 0;
                        const double deviation = Deviation(curve, *theirs, phase);
                        EXPECT_LT(deviation, 2e-3) << heading;
                        best = std::min(best, deviation);
                        if (analysis == kTransient) {
                            EXPECT_LE(std::abs(curve.front().second - theirs->front().second), 1e-3 * Peak(*theirs))
                                << heading << " at the operating point";
                        }
                    }
                    std::string names;
                    for (const auto& [heading, curve] : ours[analysis]) names += " " + heading;
                    names += " against";
                    for (const auto& [heading, curve] : run.columns) names += " " + heading;
                    EXPECT_LT(best, 1e-3) << names;
                }
            }
        }
        for (platform::MdiChildFrame* w : frame.Children()) w->Destroy();
        platform::Application::PumpMessages();
    }
}

namespace {

// A transient of 1 us whose curve is V(OUT), printed.
void PrintOutputVoltage(CircuitDocument& doc) {
    AnalysisSetup& tran = doc.analyses[kTransient];
    int count = 0;
    const char* const* names = AnalysisLimitNames(kTransient, &count);
    for (int n = 0; n < count; ++n) {
        const std::string name = names[n];
        tran.limits[n] = name == "TRange" ? "1u" : name == "NPts" ? "11" : name == "Temp" ? "27" : "";
    }
    tran.options = 0x40;  // operating point first
    CurveRowRecord& row = tran.rows.emplace_back();
    row.alias = -1;
    row.yExpression = "V(OUT)";
    row.plotGroup = '1';
    row.options = CO_OUTPUT | CO_LINEARY;
}

// A node's voltage in the operating point ngspice printed before the transient.
double NgspiceOperatingPoint(const NgspiceRun& run, const char* node) {
    const size_t table = run.text.find("Initial Transient Solution");
    std::istringstream in(run.text.substr(std::min(table, run.text.size())));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() == 2 && w[0] == node) return std::strtod(w[1].c_str(), nullptr);
    }
    return NAN;
}

}  // namespace

// A model of the shipped library is written into the deck: no .LIB line names the
// library, which other programs could not read, in any dialect. A diode of level 1 keeps
// only the parameters that act at level 1 (its recombination current ISR acts at level 2
// only): ngspice 39 then finds the node voltage of this program's run.
TEST_F(NetlistExportRoad, ShippedModelsAreWrittenIntoTheDeckAndALevelOneDiodeKeepsWhatActs) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        Part(doc, "Voltage Source", 10, 10, "V1", "5", {"IN", "0"});
        Part(doc, "Resistor", 20, 10, "R1", "1k", {"IN", "OUT"});
        Part(doc, "Diode", 30, 10, "D2", nullptr, {"OUT", "0"}).SetAttr(ATTR_MODEL, "DSIGNAL");  // shipped
        Part(doc, "Diode", 40, 10, "D3", nullptr, {"OUT", "0"}).SetAttr(ATTR_MODEL, "DR");
        doc.text = ".MODEL DR D(IS=1e-15 ISR=1e-9 NR=2)\n";
        PrintOutputVoltage(doc);
    };
    ASSERT_NE(SaveAndOpen("library.cir", draw, &window), nullptr);
    const std::string path = (folder / "library.cir").string();
    const std::vector<std::vector<double>> rows = Rows(RunFromMenu(kTransient, path));
    ASSERT_FALSE(rows.empty());
    const double ours = rows.front()[1];
    for (int dialect : {kIdSpice2G, kIdPSpice, kIdSpice3}) {
        SCOPED_TRACE(dialect);
        const std::string deck = ExportSpice(window, "library", dialect, {kIdExportTransient});
        EXPECT_EQ(Lower(deck).find(".lib"), std::string::npos) << deck;
        EXPECT_NE(Lower(deck).find(".model dsignal d"), std::string::npos) << deck;
        EXPECT_EQ(deck.find("ISR"), std::string::npos) << deck;
        if (!NgspiceInstalled()) continue;
        const NgspiceRun run = RunNgspice(folder / ("library" + Fmt(dialect) + ".ckt"));

        const double theirs = NgspiceOperatingPoint(run, ItemNode(PrintItems(deck).at(0)).c_str());
        EXPECT_NEAR(theirs, ours, 1e-3 * ours) << deck << run.text;
    }
    if (!NgspiceInstalled()) GTEST_SKIP() << "ngspice is not installed (apt-get install ngspice): the decks are not run";
}

// Functions whose meaning differs in the dialect are written in its words: LOG is base
// 10 here and natural in SPICE3 and PSpice, LN is PSpice's LOG. The divider of 1k*LOG(10)
// and 2k*LN(EXP(1)) gives V(OUT) = 5 V * 2/3 in ngspice 39 as in this program. A function
// or operator the dialect has none of refuses the export with a message that names the
// part and the function, and no file is written.
TEST_F(NetlistExportRoad, FunctionsAreWrittenInTheDialectsWordsOrTheExportIsRefused) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        Part(doc, "Voltage Source", 10, 10, "V1", "5", {"IN", "0"});
        Part(doc, "Resistor", 20, 10, "R1", "{1k*LOG(10)}", {"IN", "OUT"});
        Part(doc, "Resistor", 30, 10, "R2", "{RB}", {"OUT", "0"});
        doc.text = ".PARAM RB={2k*LN(EXP(1))}\n";
        PrintOutputVoltage(doc);
    };
    ASSERT_NE(SaveAndOpen("functions.cir", draw, &window), nullptr);
    const std::vector<std::vector<double>> rows = Rows(RunFromMenu(kTransient, (folder / "functions.cir").string()));
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front()[1], 10.0 / 3, 1e-3 * 10 / 3);
    const std::pair<int, const char*> written[] = {{kIdPSpice, "2k*log(exp(1))"}, {kIdSpice3, "2k*ln(exp(1))"}};
    for (const auto& [dialect, param] : written) {
        SCOPED_TRACE(dialect);
        const std::string deck = ExportSpice(window, "functions", dialect, {kIdExportTransient});
        EXPECT_NE(Lower(deck).find("{1k*log10(10)}"), std::string::npos) << deck;
        EXPECT_NE(Lower(deck).find(param), std::string::npos) << deck;
        if (!NgspiceInstalled()) continue;
        const NgspiceRun run = RunNgspice(folder / ("functions" + Fmt(dialect) + ".ckt"));
        EXPECT_NEAR(NgspiceOperatingPoint(run, "out"), 10.0 / 3, 1e-4) << deck << run.text;
    }

    struct Refused {
        const char* value;
        int dialect;
        const char* message;
    } const refused[] = {
        {"{FACT(3)*1k}", kIdSpice3, "The SPICE3 netlist has no equivalent of 'FACT', which R3 uses."},
        {"{(2^3)*1k}", kIdPSpice, "The PSpice netlist has no equivalent of '^', which R3 uses."},
        {"{ASINH(1)*1k}", kIdPSpice, "The PSpice netlist has no equivalent of 'ASINH', which R3 uses."},
    };
    int made = 0;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.value);
        const std::string name = "refused" + std::to_string(++made);
        auto drawRefused = [&r](CircuitDocument& doc) {
            Part(doc, "Voltage Source", 10, 10, "V1", "5", {"IN", "0"});
            Part(doc, "Resistor", 20, 10, "R3", r.value, {"IN", "0"});
        };
        ASSERT_NE(SaveAndOpen(name + ".cir", drawRefused, &window), nullptr);
        reports.texts.clear();
        EXPECT_EQ(ExportSpice(window, name, r.dialect, {kIdExportTransient}), "");
        EXPECT_FALSE(fs::exists(folder / (name + Fmt(r.dialect) + ".ckt")));
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find(r.message), std::string::npos) << reports.texts[0];
    }
    reports.texts.clear();
    if (!NgspiceInstalled()) GTEST_SKIP() << "ngspice is not installed (apt-get install ngspice): the decks are not run";
}

// The mixed sample: PSpice holds its digital gates, and its deck, opened in this program
// (ngspice 39 has no digital primitives of PSpice's), gives the schematic's output
// curve. SPICE 2G and SPICE3 have no digital parts: their decks hold the analog circuit
// without the interfaces the program inserts between analog and digital nodes, the
// gates as comments, and the export names them.
TEST_F(NetlistExportRoad, TheMixedSampleIsHeldByPSpiceAndNamedWhereADialectCannotHoldIt) {
    CMDIFrame* window = OpenSample("mixed_signal");
    ASSERT_NE(window, nullptr);
    const std::map<std::string, Curve> ours =
        OurColumns(RunFromMenu(kTransient, (folder / "samples" / "mixed_signal.cir").string()));
    ASSERT_TRUE(ours.count("v(out)"));
    const std::string deck = ExportSpice(window, "mixed_signal", kIdPSpice, {kIdExportTransient});
    // The interfaces' converters name models of the library: they come with them.
    EXPECT_NE(deck.find("\nU1 INV $G_DPWR $G_DGND "), std::string::npos) << deck;
    EXPECT_NE(deck.find("\n.MODEL DOUT_STD DOUTPUT"), std::string::npos) << deck;
    EXPECT_NE(deck.find("\n.MODEL DIN_STD DINPUT"), std::string::npos) << deck;
    ASSERT_NE(OpenWithFileOpen(folder / "mixed_signal_ps.ckt"), nullptr);
    const std::map<std::string, Curve> read =
        OurColumns(RunFromMenu(kTransient, (folder / "mixed_signal_ps.ckt").string()));
    ASSERT_TRUE(read.count("v(out)")) << deck;
    EXPECT_LT(Deviation(read.at("v(out)"), ours.at("v(out)"), false), 1e-3);

    for (int dialect : {kIdSpice2G, kIdSpice3}) {
        SCOPED_TRACE(dialect);
        window->Activate();
        reports.texts.clear();
        const std::string analog = ExportSpice(window, "mixed_signal", dialect, {kIdExportTransient});
        for (const char* name : {"U1", "U2"})
            EXPECT_NE(Lower(analog).find(std::string("* error: inv ") + Lower(name) + " not supported by spice\n"),
                      std::string::npos) << analog;
        EXPECT_EQ(Lower(analog).find("atoddefault"), std::string::npos) << analog;
        EXPECT_EQ(Lower(analog).find("digifpwr"), std::string::npos) << analog;
        EXPECT_EQ(Lower(analog).find("\nx"), std::string::npos) << analog;
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find(std::string("The ") + (dialect == kIdSpice2G ? "SPICE 2G" : "SPICE3") +
                                        " netlist has no element for U1, U2;"),
                  std::string::npos)
            << reports.texts[0];
    }
    reports.texts.clear();
}

}  // namespace ngspice_export
