// Whether the two programs of scripts/bench-vs-ngspice gave the same answers for a row:
//
//   answers_agree CHECK[:N] OURS NGSPICE_LOG
//
// reads the printed columns of ngspice's .print listing (Index, the axis, the columns) and
// of our numeric output (OURS: the curve table of as many columns; numbers may carry the
// scale suffixes), pairs them in order and compares them (the first N) by CHECK:
//   curve      each column within 1e-3 of its span (ngspice's)
//   crossings  every crossing of a column's mid level within 0.1 % of its time, or of a
//              hundredth of the listing's step there (a column that does not switch has
//              none); both from the points of the sparser listing
//   period     the settled period (rising crossings of the later half) within 0.1 %; a
//              column without two such crossings in ngspice's run by its crossings
//   decibels   every frequency within 0.01 dB (values below 1e-280 left out); listings of
//              the same points paired by index
// Prints "agree <worst>" or "differ <what>" and exits 0 or 1 (2: a file unread).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Curves {
    std::vector<double> axis;
    std::vector<std::vector<double>> columns;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A number as either program prints it: 1.5e-3, 1.5m, 2.2MEG, 10.00N.
bool Number(const std::string& text, double& value) {
    const char* s = text.c_str();
    char* end = nullptr;
    value = std::strtod(s, &end);
    if (end == s) return false;
    std::string rest(end);
    for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (rest.empty()) return true;
    static const struct {
        const char* suffix;
        double scale;
    } kScales[] = {{"MEG", 1e6}, {"MIL", 25.4e-6}, {"F", 1e-15}, {"P", 1e-12}, {"N", 1e-9}, {"U", 1e-6},
                   {"M", 1e-3},  {"K", 1e3},       {"G", 1e9},   {"T", 1e12}};
    for (const auto& s : kScales)
        if (rest == s.suffix) {
            value *= s.scale;
            return true;
        }
    return false;
}

bool AllNumbers(const std::vector<std::string>& words, std::vector<double>& values) {
    values.clear();
    for (const std::string& w : words) {
        double v = 0;
        if (!Number(w, v)) return false;
        values.push_back(v);
    }
    return !values.empty();
}

std::vector<std::string> Lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ours: the rows of numbers under a heading of the axis and `columns` more words (the
// report's curve table; of several, the last).
Curves ReadOurs(const char* path, size_t columns) {
    const std::vector<std::string> lines = Lines(path);
    Curves best;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> heading = Words(lines[i]);
        std::vector<double> values;
        if (heading.size() != columns + 1 || AllNumbers(heading, values)) continue;
        size_t r = i + 1;
        while (r < lines.size() && r <= i + 2 && Words(lines[r]).size() != heading.size()) ++r;
        Curves table;
        table.columns.assign(heading.size() - 1, {});
        for (; r < lines.size(); ++r) {
            const std::vector<std::string> cells = Words(lines[r]);
            if (cells.size() != heading.size() || !AllNumbers(cells, values)) break;
            table.axis.push_back(values[0]);
            for (size_t c = 1; c < values.size(); ++c) table.columns[c - 1].push_back(values[c]);
        }
        if (table.axis.size() > 1) best = std::move(table);
    }
    return best;
}

// ngspice's listing: "Index axis col..." pages; a row's index first. Rows repeat on no page.
Curves ReadNgspice(const char* path) {
    Curves curves;
    long next = 0;
    std::vector<double> values;
    for (const std::string& line : Lines(path)) {
        const std::vector<std::string> cells = Words(line);
        if (cells.size() < 3 || !AllNumbers(cells, values) || values[0] != next) continue;
        if (curves.columns.empty()) curves.columns.assign(values.size() - 2, {});
        if (values.size() - 2 != curves.columns.size()) continue;
        ++next;
        curves.axis.push_back(values[1]);
        for (size_t c = 2; c < values.size(); ++c) curves.columns[c - 2].push_back(values[c]);
    }
    return curves;
}

// A sweep run downward (.DC VIN 3 0 -0.001) is listed with its axis falling: the listing
// is turned round so that every check below reads an ascending axis. An axis that falls
// and rises again (nested sweeps) is left as it is.
void Ascending(Curves& curves) {
    const std::vector<double>& axis = curves.axis;
    if (axis.size() < 2 || !(axis.front() > axis.back())) return;
    for (size_t k = 1; k < axis.size(); ++k)
        if (axis[k] > axis[k - 1]) return;
    std::reverse(curves.axis.begin(), curves.axis.end());
    for (std::vector<double>& column : curves.columns) std::reverse(column.begin(), column.end());
}

// The column's value at x, straight between the printed points (the ends held).
double At(const std::vector<double>& axis, const std::vector<double>& y, double x) {
    if (x <= axis.front()) return y.front();
    if (x >= axis.back()) return y.back();
    const size_t k = std::upper_bound(axis.begin(), axis.end(), x) - axis.begin();
    const double x0 = axis[k - 1], x1 = axis[k];
    return x1 > x0 ? y[k - 1] + (y[k] - y[k - 1]) * (x - x0) / (x1 - x0) : y[k];
}

// Whether both list the same points: as many, each axis value alike to the digits we print
// (four or five). Our frequency column is rounded so, and on a narrow linear sweep
// neighbouring points print alike, so that reading our column at ngspice's frequencies
// would take the wrong rows; such listings are paired by index.
bool SamePoints(const std::vector<double>& ours, const std::vector<double>& theirs) {
    if (ours.size() != theirs.size()) return false;
    for (size_t k = 0; k < ours.size(); ++k)
        if (std::fabs(ours[k] - theirs[k]) > 1e-3 * std::fabs(theirs[k])) return false;
    return true;
}

// A column that moves less than this (a microvolt) does not switch: it has no crossings.
constexpr double kStill = 1e-6;

// The times where the column crosses the middle of [lo, hi], rising (+1), falling (-1) or
// either (0): a crossing counts once the column has gone on past a quarter of the swing,
// so that a wobble about the middle is not taken for edges.
std::vector<double> Crossings(const std::vector<double>& axis, const std::vector<double>& y, double lo, double hi,
                              int way) {
    std::vector<double> times;
    if (hi - lo < kStill) return times;
    const double level = (lo + hi) / 2, band = (hi - lo) / 4;
    int side = y.front() > level ? 1 : -1;
    double last = axis.front();
    for (size_t k = 1; k < y.size(); ++k) {
        const double a = y[k - 1] - level, b = y[k] - level;
        if ((a < 0) != (b < 0)) last = axis[k - 1] + (axis[k] - axis[k - 1]) * a / (a - b);
        const int now = b > band ? 1 : b < -band ? -1 : side;
        if (now != side && (way == 0 || way == now)) times.push_back(last);
        side = now;
    }
    return times;
}

std::pair<double, double> Range(const std::vector<double>& y) {
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    return {*lo, *hi};
}

// The mean period of the rising crossings in the later half of the run; 0 without two.
double Period(const std::vector<double>& axis, const std::vector<double>& y) {
    const double half = (axis.front() + axis.back()) / 2;
    std::vector<double> later;
    const auto [lo, hi] = Range(y);
    for (double t : Crossings(axis, y, lo, hi, 1))
        if (t >= half) later.push_back(t);
    return later.size() < 2 ? 0 : (later.back() - later.front()) / (later.size() - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: answers_agree curve|crossings|period|decibels[:N] OURS NGSPICE_LOG\n");
        return 2;
    }
    // CHECK:N compares the first N columns only.
    std::string check = argv[1];
    size_t compared = SIZE_MAX;
    if (const size_t colon = check.find(':'); colon != std::string::npos) {
        compared = std::strtoul(check.c_str() + colon + 1, nullptr, 10);
        check.resize(colon);
    }
    Curves ng = ReadNgspice(argv[3]);
    Curves ours = ReadOurs(argv[2], ng.columns.size());
    Ascending(ng);
    Ascending(ours);
    if (ours.axis.empty() || ng.axis.empty() || ours.columns.size() != ng.columns.size()) {
        std::printf("differ unread (ours %zu columns, ngspice %zu)\n", ours.columns.size(), ng.columns.size());
        return 2;
    }
    double worst = 0;  // in the check's unit: fraction of the span, of the time, or dB
    std::string what;
    for (size_t c = 0; c < std::min(compared, ng.columns.size()); ++c) {
        const std::vector<double>& a = ours.columns[c];
        const std::vector<double>& b = ng.columns[c];
        char note[160] = "";
        double dev = 0;
        if (check == "curve") {
            // At the points of the sparser listing, the denser one taken straight between
            // its points: the other way round a straight line across a sparse listing's
            // wide steps would count as a difference.
            const auto [lo, hi] = Range(b);
            const double span = std::max(hi - lo, 1e-30);
            const bool atOurs = ours.axis.size() <= ng.axis.size();
            const std::vector<double>& axis = atOurs ? ours.axis : ng.axis;
            for (size_t k = 0; k < axis.size(); ++k) {
                const double x = axis[k];
                const double d = std::fabs((atOurs ? a[k] : At(ours.axis, a, x)) - (atOurs ? At(ng.axis, b, x) : b[k])) / span;
                if (d > dev) {
                    dev = d;
                    std::snprintf(note, sizeof note, "column %zu at %g: %.3g of the span", c + 1, x, d);
                }
            }
        } else if (check == "crossings" || (check == "period" && Period(ng.axis, b) == 0)) {
            // A period longer than the later half of the run: its crossings instead.
            // Both at ngspice's levels, and both from the points of the sparser listing (the
            // denser one taken there): a crossing found straight across a sparse listing's
            // wide step lies elsewhere than one among dense points, by as much as a tenth of
            // a ring's first edge.
            const auto [lo, hi] = Range(b);
            const bool atOurs = ours.axis.size() <= ng.axis.size();
            const std::vector<double>& axis = atOurs ? ours.axis : ng.axis;
            std::vector<double> sa = a, sb = b;
            for (size_t k = 0; k < axis.size(); ++k) {
                if (atOurs)
                    sb[k] = At(ng.axis, b, axis[k]);
                else
                    sa[k] = At(ours.axis, a, axis[k]);
            }
            sa.resize(axis.size());
            sb.resize(axis.size());
            const std::vector<double> ta = Crossings(axis, sa, lo, hi, 0), tb = Crossings(axis, sb, lo, hi, 0);
            if (ta.size() != tb.size()) {
                std::printf("differ column %zu crosses %zu times, ngspice's %zu\n", c + 1, ta.size(), tb.size());
                return 1;
            }
            // Within 0.1 % of its time, and never closer than a hundredth of the listing's
            // step there: between two points, each listing's own curve stands in for the
            // straight line, which puts a crossing near the start (a ring's first edge, at
            // tens of picoseconds) off by more than 0.1 % of its time.
            for (size_t k = 0; k < tb.size(); ++k) {
                const size_t at = std::min<size_t>(std::max<size_t>(std::upper_bound(axis.begin(), axis.end(), tb[k]) - axis.begin(), 1),
                                                   axis.size() - 1);
                const double allowed = std::max(1e-3 * std::fabs(tb[k]), 1e-2 * (axis[at] - axis[at - 1]));
                const double d = std::fabs(ta[k] - tb[k]) / std::max(allowed, 1e-300);
                if (d > dev) {
                    dev = d;
                    std::snprintf(note, sizeof note, "column %zu crossing at %g, ngspice's %g: %.3g %%", c + 1, ta[k],
                                  tb[k], 100 * std::fabs(ta[k] - tb[k]) / std::max(std::fabs(tb[k]), 1e-30));
                }
            }
        } else if (check == "period") {
            const double pa = Period(ours.axis, a), pb = Period(ng.axis, b);
            dev = pb > 0 ? std::fabs(pa - pb) / pb * 1e3 : 1e9;
            std::snprintf(note, sizeof note, "column %zu period %.5g, ngspice's %.5g", c + 1, pa, pb);
        } else if (check == "decibels") {
            const bool paired = SamePoints(ours.axis, ng.axis);
            for (size_t k = 0; k < ng.axis.size(); ++k) {
                const double x = paired ? a[k] : At(ours.axis, a, ng.axis[k]);
                if (x < 1e-280 || b[k] < 1e-280) continue;
                const double d = std::fabs(20 * std::log10(x / b[k]));
                if (d > dev) {
                    dev = d;
                    std::snprintf(note, sizeof note, "column %zu at %g: %.3g dB", c + 1, ng.axis[k], d);
                }
            }
            dev *= 100;  // in units of the 0.01 dB allowed
        } else {
            std::fprintf(stderr, "answers_agree: no check %s\n", argv[1]);
            return 2;
        }
        if (check == "curve") dev *= 1e3;  // in units of the 1e-3 allowed
        if (dev >= worst) {
            worst = dev;
            what = note;
        }
    }
    // worst is in units of the tolerance: 1 is the limit.
    std::printf("%s %.2f %s\n", worst <= 1 ? "agree" : "differ", worst, what.c_str());
    return worst <= 1 ? 0 : 1;
}
