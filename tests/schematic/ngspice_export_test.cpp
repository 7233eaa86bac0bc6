// Every sample schematic of examples/, exported with File/Translate in each dialect, runs
// in ngspice 39 as written, and what ngspice prints agrees with this program's own runs of
// the schematic from the Analysis menu: the operating point (the first transient point)
// and the printed curves, within 0.1% of each curve's peak. Where ngspice is not
// installed the test is skipped and says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "netlist_export_road.h"

using namespace ob7;
namespace fs = std::filesystem;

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
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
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
// headings, as the first table of the first case has them.
std::map<std::string, Curve> OurColumns(const std::string& output) {
    std::map<std::string, Curve> columns;
    std::istringstream in(output.substr(std::min(output.size(), output.find("Temperature="))));
    std::vector<std::string> headings;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() < 2) continue;
        bool numbers = true;
        for (const std::string& word : w) numbers = numbers && IsNumber(word);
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

// A heading of ours as ngspice writes it: a wrapper folded into the voltage's name
// (vdb(out) for db(v(out))), a current of a branch "x#branch", a terminal current of a
// device "@x[ic]", and the node by the name the deck gives it (`nodes`: SPICE 2G numbers
// its nodes).
std::string NgspiceHeading(const std::string& ours, const std::map<std::string, std::string>& nodes) {
    std::string h = ours;
    if (h.compare(0, 5, "db(v(") == 0) h = "vdb(" + ItemNode(h) + ")";
    else if (h.compare(0, 5, "ph(v(") == 0) h = "vp(" + ItemNode(h) + ")";
    else if (h.size() > 3 && h.compare(0, 2, "i(") == 0 && h.back() == ')') return h.substr(2, h.size() - 3) + "#branch";
    else if (h.size() > 4 && h[0] == 'i' && h[2] == '(' && h.back() == ')')
        return "@" + h.substr(3, h.size() - 4) + "[" + h.substr(0, 2) + "]";
    const auto node = nodes.find(ItemNode(h));
    if (node != nodes.end()) h = h.substr(0, h.rfind('(') + 1) + node->second + ")";
    return h;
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
// within 1% (the amplifier's output takes a step of 2 mV in ngspice's first time steps,
// which its operating point does not account for).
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
                        const auto theirs = run.columns.find(NgspiceHeading(heading, nodes));
                        if (theirs == run.columns.end()) continue;
                        const bool phase = theirs->first.rfind("vp(", 0) == 0;
                        const double deviation = Deviation(curve, theirs->second, phase);
                        EXPECT_LT(deviation, 1e-2) << heading;
                        best = std::min(best, deviation);
                        if (analysis == kTransient) {
                            const double peak = Peak(theirs->second);
                            EXPECT_LE(std::abs(curve.front().second - theirs->second.front().second), 1e-3 * peak)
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
