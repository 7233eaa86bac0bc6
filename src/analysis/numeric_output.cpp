#include "analysis/numeric_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string_view>

#include "analysis/curve_rows.h"
#include "analysis/output_points.h"
#include "circuit/active_circuit.h"
#include "foundation/fixed_decimal.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/scientific_decimal.h"
#include "sim/devices/mosfet_preparation.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

namespace {

constexpr int kOptionOperatingPoint = 0x40, kOptionOperatingPointOnly = 0x80;
constexpr int kFlagMonteCarloOn = 0x1000;

const char* const kRunOptions[] = {"Normal", "Save", "Retrieve", "Normal"};
const char* const kStateVariables[] = {"Zero", "Read", "Leave", "Auto"};
const char* const kStepMethods[] = {"Auto", "Linear", "Log", "List"};
const char* const kSecondMethods[] = {"None", "Linear", "Log", "List"};
const char* const kDistributions[] = {"", "Gauss", "Uniform", "Worst Case"};

// The labels of the limit fields, as the limits dialog shows them.
const char* const kTransientLabels[] = {"Time Range", "Maximum Time Step", "Number of Points", "Temperature"};
const char* const kAcLabels[] = {"Frequency Range", "Number of Points", "Temperature",
                                 "Maximum Change %", "Noise Input",      "Noise Output"};

const char* OnOff(bool on) { return on ? "On" : "Off"; }

std::string WithoutBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

std::string TrimTrailing(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// floor(log10(a)) of a > 0, as the library's log10 gives it: found by comparisons with the
// powers of ten, the logarithm deciding only close to them, where its rounding could tell.
int DecimalExponent(double a) {
    static constexpr double kPowers[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
                                         1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                                         1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,
                                         1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16};
    constexpr int kLowest = -20, kLast = static_cast<int>(std::size(kPowers)) - 1;
    const auto logarithm = [a] { return static_cast<int>(std::floor(std::log10(a))); };
    if (!(a >= kPowers[0] && a < kPowers[kLast])) return logarithm();
    // The binary exponent of the (normal) number times log10(2), rounded down, is the
    // decimal one or one less.
    const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(a) >> 52) - 1023;
    int i = std::clamp(((binary * 1233) >> 12) - kLowest, 0, kLast - 1);
    while (a < kPowers[i]) --i;
    while (a >= kPowers[i + 1]) ++i;
    if (a < kPowers[i] * (1 + 1e-9) || a > kPowers[i + 1] * (1 - 1e-9)) return logarithm();
    return i + kLowest;
}

// The engineering suffix step (0 femto to 9 tera, 5 unity) of a magnitude.
int EngineeringStepOf(double a) {
    if (a == 0) return 5;
    const int leading = DecimalExponent(a);
    return std::clamp((leading >= 0 ? leading / 3 : (leading - 2) / 3) + 5, 0, 9);
}

// The engineering step of a table value (its exponent, a multiple of 3, of the leading
// digit; 5 unity), the value scaled by it, and the exponent's text.
constexpr double kTablePowers[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9, 1e12};
constexpr char kTableExponents[][5] = {"E-15", "E-12", "E-9", "E-6", "E-3", "", "E3", "E6", "E9", "E12"};
constexpr int kTableExponentSizes[] = {4, 4, 3, 3, 3, 0, 2, 2, 2, 3};
int EngineeringTableStep(double magnitude) {
    return magnitude >= EngineeringScaleFloor ? EngineeringStepOf(magnitude) : 5;
}
double EngineeringTableScaled(double value, int step) { return step == 5 ? value : value / kTablePowers[step]; }
// 10^-digits for 0 to 16 digits.
constexpr double kTenths[] = {1,     1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7, 1e-8,
                              1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16};

// A value of a curve table: the column's precision and style, padded with zeros. The
// engineering style writes its step as an exponent instead of a suffix letter, so that
// 0.5m reads 500.000E-3 and not 0.001: the table keeps its digits and stays plain numbers.
// Written into `out` (kCellSize bytes); returns the length.
constexpr int kCellSize = 40;
int FormatTableValue(double value, const NumberFormatSpec& spec, char* out) {
    const int digits = std::clamp<int>(spec.digits, 0, 16);
    if (spec.style == 'G' || spec.style == 'g') return std::snprintf(out, kCellSize, "%.*G", digits, value);
    const double a = std::fabs(value);
    if (spec.style == 'E' || spec.style == 'e' || (value != 0 && (a < 1e-15 || a >= 1e15))) {
        char* end = WriteScientificDecimal(out, out + kCellSize - 8, value, digits);
        *end = 0;
        return static_cast<int>(end - out);
    }
    const int step = EngineeringTableStep(a);
    char* end = WriteFixedDecimal(out, out + kCellSize - 8, EngineeringTableScaled(value, step), digits);
    // Four bytes copied whole, the room behind the digits holds them.
    std::memcpy(end, kTableExponents[step], 4);
    end += kTableExponentSizes[step];
    *end = 0;
    return static_cast<int>(end - out);
}

// The length of FormatTableValue's text. Most are known without writing them: a table's
// column widths take a pass of their own over every cell.
int TableValueLength(double value, const NumberFormatSpec& spec, char* scratch) {
    const int digits = std::clamp<int>(spec.digits, 0, 16);
    const int sign = std::signbit(value) ? 1 : 0;
    const double a = std::fabs(value);
    if (spec.style == 'E' || spec.style == 'e') {
        // While the exponent has two digits whatever the rounding.
        if (a == 0 || (a >= 2e-99 && a < 9e99)) return sign + 1 + (digits > 0 ? digits + 1 : 0) + 4;
    } else if (spec.style != 'G' && spec.style != 'g' && (value == 0 || (a >= 1e-15 && a < 1e15))) {
        // The whole part's digits, one more when the rounding carries into them; a
        // magnitude too near where it carries is written out.
        const int step = EngineeringTableStep(a);
        const double scaled = std::fabs(EngineeringTableScaled(value, step));
        if (scaled < 1000) {
            int whole = scaled < 10 ? 1 : scaled < 100 ? 2 : 3;
            const double carries = (whole == 1 ? 10.0 : whole == 2 ? 100.0 : 1000.0) - 0.5 * kTenths[digits];
            if (std::fabs(scaled - carries) > carries * 1e-12) {
                if (scaled > carries) ++whole;
                return sign + whole + (digits > 0 ? digits + 1 : 0) + kTableExponentSizes[step];
            }
        }
    }
    return FormatTableValue(value, spec, scratch);
}

// The text a table gathers before it is written: a few of a device table's blocks. The
// report is written at the run's peak of memory, beside the whole circuit, so the text
// stays small; the file's own buffer gathers the writes.
constexpr size_t kTableWriteSize = size_t{1} << 12;
// The devices a piece of a device table holds while the value width is measured: a few,
// as the report is made at the run's peak.
constexpr size_t kWidthPieceDevices = 16;

// printf's "%-*.*s" (left) and "%*.*s" (right) of `text` cut to `precision`, appended.
void AppendField(std::string& out, std::string_view text, int width, int precision, bool left) {
    if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text = text.substr(0, static_cast<size_t>(precision));
    const size_t pad = width > 0 && text.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - text.size() : 0;
    // One growth filled with blanks, the text copied into its place: a table has thousands
    // of cells.
    const size_t at = out.size();
    out.resize(at + pad + text.size(), ' ');
    if (!text.empty()) std::memcpy(out.data() + at + (left ? 0 : pad), text.data(), text.size());
}

// A device table's value cell, "  %c%*s " of the separator and `text` in `width`, appended
// in one growth: a large circuit's tables have thousands.
void AppendValueCell(std::string& out, char separator, std::string_view text, size_t width) {
    const size_t pad = text.size() < width ? width - text.size() : 0;
    const size_t at = out.size();
    out.resize(at + 3 + pad + text.size() + 1, ' ');
    char* cell = out.data() + at;
    cell[2] = separator;
    std::memcpy(cell + 3 + pad, text.data(), text.size());
}

}  // namespace

// The stored values of a column's points the sampling read last, by point (direct-mapped,
// the first two apart: every sample asks them). A table samples each of its cells twice
// and its sampling moves forward a point or two a row, and each read locates the point in
// the store anew.
class StoredPointMemo {
public:
    template <class Read>
    double Get(int i, Read read) {
        Entry& e = static_cast<unsigned>(i) < 2 ? first_[i] : ring_[i & (kRing - 1)];
        if (e.index != i) {
            e.index = i;
            e.value = read(i);
        }
        return e.value;
    }

private:
    static constexpr int kRing = 8;
    struct Entry {
        int index = -1;
        double value = 0;
    };
    Entry first_[2], ring_[kRing];
};

// One printed column of a curve table.
// The logarithms a log sampling took of its last interval's ends (interval < 0: none):
// the rows move forward through the points, each interval's start the last one's end.
struct SampledLogs {
    int interval = -1;
    double start = 0, end = 0;
};

struct TableColumn {
    int curve = 0;
    int axis = kAxisX;
    std::string heading;
    std::string units;  // "(V)", "(Sec)" ...; empty when the expression has no unit
    NumberFormatSpec format;
    bool digital = false;  // a digital curve's column: X shows the row's x, Y the state text
    size_t width = 0;
    int position = 0;  // where the sampling searches next
    int points = 0;     // the run's stored points of its curve
    int available = 0;  // rows from the first on that have a value; the others show "N/A"
    AnalysisPlot::RunPoints xPoints, yPoints;  // of the run being written
    StoredPointMemo xs, ys;                    // their values read last (ordinary tables)
    SampledLogs logs;                          // a log sampling's last interval
};

namespace {

// The units line's text of an expression's unit bits: its first unit that has a name.
std::string UnitsText(const CompiledExpression* e) {
    static constexpr struct {
        int32_t bit;
        const char* name;
    } kUnits[] = {{0x1, "V"},          {0x2, "A"},         {0x4, "C"},          {0x8, "F"},
                  {0x10, "W"},         {0x20, "H"},        {0x40, "Ohms"},      {0x80, "Degrees"},
                  {0x100, "Radians"},  {0x200, "Gauss"},   {0x400, "Oersteds"}, {0x800, "Sec"},
                  {0x2000, "Hz"}};
    if (!e || e->unit == 0xffff) return {};
    for (const auto& u : kUnits)
        if (e->unit & u.bit) return std::string("(") + u.name + ")";
    return {};
}

// A digital curve's stored value as its state letter, or a bus's value in its radix.
int FormatStateCell(const AnalysisCurve& c, double value, char* out) {
    uint32_t stored = 0;
    if (c.busRadix)
        stored = value >= 0 ? static_cast<uint32_t>(std::min(value, 4294967295.0)) : 0;
    else
        stored = value >= 0 && value <= 511 ? static_cast<uint32_t>(value) : 57;  // X when unknown
    const std::string text = FormatDigitalValue(static_cast<uint32_t>(c.busRadix), stored, c.busWidth);
    const size_t n = std::min<size_t>(text.size(), kCellSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

// The sampling over any two accessors of stored values (arrays, or the point store).
// The logarithm a log sampling takes of a value.
double LogOfMagnitude(double v) { return v == 0 ? 0.0 : std::log10(std::fabs(v)); }

// With `logs`, the logarithms of the interval's ends are taken once for the rows that fall
// in it or the next, and `logX` is that of x.
template <class XAt, class YAt>
int FindValueAt(double x, XAt xAt, YAt yAt, int count, int start, int flags, double* value,
                SampledLogs* logs = nullptr, double logX = 0) {
    if (count <= 0) {
        *value = 0;
        return 0;
    }
    if (count == 1) {
        *value = yAt(0);
        return 0;
    }
    start = std::clamp(start, 0, count - 2);
    // Below the first interval the first is used; no pair enclosing x ends at the last point.
    // Both are told before searching, so that sampling a whole table stays linear.
    const double first = xAt(0), second = xAt(1);
    const bool below = second >= first ? x < first : x > first;
    int i = below ? 0 : start;
    // Each point's X is read once: the search moves on to the next pair.
    double x0 = below ? first : xAt(i), x1 = below ? second : xAt(i + 1);
    while (!below && !((x >= x0 && x <= x1) || (x <= x0 && x >= x1))) {
        if (++i == count - 1) {
            *value = yAt(count - 1);
            return count - 1;
        }
        x0 = x1;
        x1 = xAt(i + 1);
    }
    const double y0 = yAt(i), y1 = yAt(i + 1);
    if (x == x1) {
        *value = y1;
        return i + 1;
    }
    if (flags & kSampleDigital) {
        // A state changes at its point: a row time that misses the point by rounding alone
        // (the rows are multiples of the step, the changes of the tick) shows the new state.
        *value = std::fabs(x1 - x) <= 1e-12 * std::max(std::fabs(x), std::fabs(x1)) ? y1 : y0;
        return i + 1;
    }
    auto lg = LogOfMagnitude;
    const bool logY = flags & kSampleLogY;
    double u = x, u0 = x0, u1 = x1;
    if (flags & kSampleLogX) {
        if (!logs) {
            u = lg(x), u0 = lg(x0), u1 = lg(x1);
        } else {
            u = logX;
            // A memo of no interval (-1) must not pass for the one before the first.
            const bool same = logs->interval == i, previous = logs->interval >= 0 && logs->interval == i - 1;
            u0 = same ? logs->start : previous ? logs->end : lg(x0);
            u1 = same ? logs->end : lg(x1);
            *logs = {i, u0, u1};
        }
    }
    const double y = InterpolateLinear(u, u0, u1, logY ? lg(y0) : y0, logY ? lg(y1) : y1);
    *value = logY ? std::pow(10.0, y) : y;
    return i + 1;
}

}  // namespace

const std::vector<DeviceTableLayout>& DeviceTableLayouts() {
    using V = std::vector<const char*>;
    static const V kSourcePower{"PG"}, kSourcePins{"ISource"};
    static const std::vector<DeviceTableLayout> layouts = {
        {"Diodes", true, V{"ID", "VD", "REQ", "CAP"}, V{"PD", "PS"}, V{"Id"}, 1},
        {"Bipolar Junction Transistors", true,
         V{"IB", "IC", "VBE", "VBC", "VCE", "BETADC", "GM", "RPI", "RX", "RO", "CPI", "CMU", "CBX", "CJS", "BETAAC",
           "FT"},
         V{"PD", "PS"}, V{"Ib", "Ic", "Ie", "Is"}, 1},
        {"JFET Devices", true, V{"ID", "VGS", "VDS", "GM", "GDS", "CGS", "CGD"}, V{"PD", "PS"}, V{"Ig", "Id", "Is"}, 1},
        {"MOSFET Devices", true,
         V{"ID", "VGS", "VDS", "VBS", "VTH", "VDSAT", "GM", "GDS", "GMB", "CBD", "CBS", "CGSOVL", "CGDOVL", "CGBOVL",
           "CGS", "CGD", "CGB"},
         V{"PD", "PS"}, V{"Ig", "Id", "Is", "Ib"}, 1},
        {"GaAsFET Devices", true, V{"ID", "VGS", "VDS", "GM", "GDS", "CGS", "CGD", "CDS"}, V{"PD", "PS"},
         V{"Ig", "Id", "Is"}, 1},
        {"Resistor Devices", true, V{}, V{"PD"}, V{"Ir"}, 0},
        {"TransmissionLine Devices", true, V{}, V{"PG"}, V{"Input", "Output"}, 0},
        {"Ltra Devices", true, V{}, V{"PG"}, V{"Input", "Output"}, 0},
        {"Inductor Devices", true, V{}, V{"PS"}, V{"Il"}, 0},
        {"Capacitor Devices", true, V{}, V{"PS"}, V{"Ic"}, 0},
        {"Opamp Devices", true, V{}, V{}, V{}, 2},
        {"Sample and Hold Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Switch Devices", true, V{}, V{"PD"}, kSourcePins, 1},
        {"W Devices", true, V{}, V{"PD"}, kSourcePins, 1},
        {"S Devices", true, V{}, V{"PD"}, kSourcePins, 1},
        {"Sine Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Pulse Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"User Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Dependent Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Function Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Laplace Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"SPICE Poly Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"SPICE Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"Table Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
        {"CTable3 Source Devices", true, V{}, kSourcePower, kSourcePins, 0},
    };
    return layouts;
}

int DeviceTableIndex(const char* title) {
    const auto& layouts = DeviceTableLayouts();
    for (size_t i = 0; i < layouts.size(); ++i)
        if (std::strcmp(layouts[i].title, title) == 0) return static_cast<int>(i);
    return -1;
}

std::string NumericOutputPath(const std::string& circuitPath, int kind) {
    std::string path = BuildAnalysisFileName(circuitPath, kind, "NO", false);
    if (path.find_first_of("/\\") == std::string::npos) PrefixDefaultFolder(path, kDataPath);
    return path;
}

NumericOutputWriter::NumericOutputWriter(int kind, const AnalysisSetup& setup, AnalysisPlot& plot)
    : kind_(kind), setup_(setup), plot_(plot) {}

NumericOutputWriter::~NumericOutputWriter() { Close(); }

int NumericOutputWriter::Open(const std::string& path) {
    Close();
    path_ = path;
    headWritten_ = false;
    outputFlag_ = false;
    for (const CurveRowRecord& row : setup_.rows) outputFlag_ = outputFlag_ || (row.options & CO_OUTPUT);
    // A report of the run, made again by running again: not waited onto the disk.
    const int code = file_.OpenForWrite(path.c_str(), "w", SaveKind::kRunOutput);
    if (code) {
        file_.Close();
        return code;
    }
    // Long reports go out in large writes.
    if (!writeBuffer_) writeBuffer_ = std::make_unique<char[]>(kWriteBufferSize);
    std::setvbuf(file_.file, writeBuffer_.get(), _IOFBF, kWriteBufferSize);
    // Model checks during the run write their warnings into this report.
    NumericOutput = &file_;
    return 0;
}

int NumericOutputWriter::Close() {
    if (NumericOutput == &file_) NumericOutput = nullptr;
    if (!file_.IsOpen()) return 0;
    AccountedScope timed(&RunAccountingRecord::output_seconds);
    const int error = file_.error;
    const int closed = file_.Close();
    return error ? error : closed;
}

bool NumericOutputWriter::HasWritten() const {
    return file_.IsOpen() && file_.file && std::ftell(file_.file) > 0;
}

void NumericOutputWriter::Discard() {
    if (NumericOutput == &file_) NumericOutput = nullptr;
    file_.Discard();
}

std::string NumericOutputWriter::CaseCaption(int run) const {
    if (run < 0 || run >= plot_.runs.runCount) return {};
    const RunRecord& r = plot_.runs.records[run];
    std::string caption;
    // Every case names its temperature, even the only one: an IMPORT of this report finds
    // the blocks of a case by their "Temperature=" lines.
    caption += "Temperature=" + TrimTrailing(FormatNumberText(r.temperature, -1, 0, 0)) + " ";
    if (kind_ == kCurvesDc && !dcSource2Name.empty()) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", r.secondSweepValue);
        caption += dcSource2Name + " = " + text + " ";
    }
    if (monteCarloOn) {
        caption += "Case= " + std::to_string(r.caseNumber);
    } else {
        std::string stepping;
        for (int n = kStepRecords - 1; n >= 0; --n) {
            const StepRecord& s = setup_.steps[n];
            if (!(s.flags & SF_ENABLED) || s.texts[0].empty()) continue;
            std::string name = s.texts[0];
            if (!s.texts[1].empty() && s.texts[1] != "Value") name += "." + s.texts[1];
            char value[64];
            std::snprintf(value, sizeof value, "%g", r.stepValues[n]);
            if (!stepping.empty()) stepping += " ";
            stepping += name + "=" + value;
        }
        caption += stepping;
    }
    return TrimTrailing(caption);
}

void NumericOutputWriter::WriteNumericOutput(bool opFlag, int run) {
    if (quiet || !file_.IsOpen() || file_.error) return;
    AccountedScope timed(&RunAccountingRecord::output_seconds);
    const bool reportWhen = !setup_.monteCarloPerformance.empty() && monteCarloOn;
    if (!outputFlag_ && !opFlag && modelWarnings.empty() && !reportWhen) return;
    if (!headWritten_) {
        headWritten_ = true;
        if (writeHeader && writeHeader(file_, width)) {
            outputFlag_ = false;
            return;
        }
        WriteLimits();
        if (!modelWarnings.empty()) {
            file_.WriteText("\n");
            for (const std::string& w : modelWarnings) file_.Printf("%s\n", w.c_str());
            file_.WriteText("\n");
        }
    }
    if (plot_.runs.runCount > 0) {
        file_.WriteText("\n");
        const std::string caption = CaseCaption(run);
        if (!caption.empty()) file_.PrintCentered(width, "%s", caption.c_str());
        file_.WriteText("\n");
    }
    if (opFlag && operatingPoint) WriteOperatingPoint();
}

void NumericOutputWriter::WriteLimits() {
    const int count = kind_ == kCurvesTransient ? 4 : kind_ == kCurvesAc ? 6 : 0;
    const char* const* labels = kind_ == kCurvesTransient ? kTransientLabels : kAcLabels;
    const char* extra = kind_ == kCurvesTransient ? "Operating Point Only"
                        : kind_ == kCurvesAc      ? "State Variables"
                                                  : "Variable 1 Method";
    int L = static_cast<int>(std::strlen(extra));
    if (kind_ == kCurvesDc) L = std::max(L, static_cast<int>(std::strlen("Maximum Change %")));
    for (int i = 0; i < count; ++i) L = std::max(L, static_cast<int>(std::strlen(labels[i])));
    const int temperatureField = kind_ == kCurvesTransient ? 3 : kind_ == kCurvesAc ? 2 : 5;
    const char* temperatureMethod = setup_.temperatureList ? "List " : "Linear ";
    const int options = setup_.options;
    if (kind_ != kCurvesDc) {
        for (int i = 0; i < count; ++i)
            file_.Printf("%-*s %s%s\n", L, labels[i], i == temperatureField ? temperatureMethod : "",
                         setup_.limits[i].c_str());
    } else {
        file_.Printf("%-*s %s\n", L, "Variable 1 Method", kStepMethods[(setup_.sweep[0] >> 12) & 3]);
        file_.Printf("%-*s %s\n", L, "Variable 1 Name", setup_.limits[3].c_str());
        file_.Printf("%-*s %s\n", L, "Variable 1 Range", setup_.limits[2].c_str());
        file_.Printf("%-*s %s\n", L, "Variable 2 Method", kSecondMethods[(setup_.sweep[1] >> 12) & 3]);
        file_.Printf("%-*s %s\n", L, "Variable 2 Name", setup_.limits[1].c_str());
        file_.Printf("%-*s %s\n", L, "Variable 2 Range", setup_.limits[0].c_str());
        file_.Printf("%-*s %s%s\n", L, "Temperature", temperatureMethod, setup_.limits[5].c_str());
        file_.Printf("%-*s %s\n", L, "Number of Points", setup_.limits[4].c_str());
        file_.Printf("%-*s %s\n", L, "Maximum Change %", setup_.limits[6].c_str());
    }
    file_.Printf("%-*s %s\n", L, "Run Options", kRunOptions[(options >> 8) & 3]);
    if (kind_ != kCurvesDc) {
        file_.Printf("%-*s %s\n", L, "State Variables", kStateVariables[(options >> 10) & 3]);
        if (kind_ == kCurvesAc) file_.Printf("%-*s %s\n", L, "Frequency Step", kStepMethods[(options >> 12) & 3]);
        file_.Printf("%-*s %s\n", L, "Operating Point", OnOff(options & kOptionOperatingPoint));
        if (kind_ == kCurvesTransient)
            file_.Printf("%-*s %s\n", L, "Operating Point Only", OnOff(options & kOptionOperatingPointOnly));
    }
    if (setup_.monteCarloFlags & kFlagMonteCarloOn) {
        file_.WriteText("\nMonte Carlo Options\n");
        file_.Printf("Distribution to Use: %s\n", kDistributions[setup_.monteCarloFlags & 3]);
        file_.Printf("Number of Runs       %s\n", setup_.monteCarloRuns.empty() ? "10" : setup_.monteCarloRuns.c_str());
        if (!setup_.monteCarloPerformance.empty())
            file_.Printf("Report When          %s\n", setup_.monteCarloPerformance.c_str());
    }
    bool first = true;
    for (const StepRecord& s : setup_.steps) {
        if (!(s.flags & SF_ENABLED)) continue;
        if (first) {
            first = false;
            file_.WriteText("\nStepping Options\n");
            file_.Printf("Stepping is %s\n\n", setup_.simultaneous ? "Simultaneous" : "Nested");
        }
        file_.Printf("Step What  %s %s\n", s.texts[0].c_str(), s.texts[1].c_str());
        file_.Printf("From       %s\n", s.texts[2].c_str());
        if (!(s.flags & SF_LIST)) {
            file_.Printf("To         %s\n", s.texts[3].c_str());
            file_.Printf("Step Value %s\n", s.texts[4].c_str());
        }
        file_.Printf("Method     %s\n\n", (s.flags & SF_LINEAR) ? "Linear" : (s.flags & SF_LOG) ? "Log" : "List");
    }
}

// An operating-point value: a leading blank, the engineering form padded to its digits with
// its suffix (a blank for unity); large circuits print thousands, so it avoids printf. The
// text is in `memo`, until the next call with it.
std::string_view NumericOutputWriter::OperatingText(double value, OperatingTextMemo& memo) const {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    constexpr int kSlotBits = std::countr_zero(OperatingTextMemo::kSlots);
    static_assert(OperatingTextMemo::kSlots == size_t{1} << kSlotBits);
    OperatingTextMemo::Slot& slot = memo.slots[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
    if (slot.size && slot.bits == bits) return {slot.text, slot.size};
    if (memo.set && memo.bits == bits) return memo.text;
    const NumberFormatSpec& spec = operatingPointFormat;
    const double a = std::fabs(value);
    const bool plain = value == 0 || (a >= EngineeringScaleFloor && a < 1e15);
    char text[kCellSize];
    char* end = text;
    if (spec.style || !plain || spec.digits < 0 || spec.digits > 15) {
        const std::string made = FormatNumberText(value, spec.digits, spec.style, kNumLeadingBlank | kNumPadZeros);
        if (made.empty() || made.size() > OperatingTextMemo::kSlotText) {
            memo.set = true;
            memo.bits = bits;
            return memo.text = made;
        }
        end = std::copy(made.begin(), made.end(), text);
    } else {
        const int step = EngineeringStepOf(a);
        text[0] = ' ';
        end = WriteFixedDecimal(text + 1, text + kCellSize - 4, value / EngineeringSuffixTable[step].factor, spec.digits);
        // The suffix (at most "MEG") fits in the room kept behind the digits.
        for (const char* u = EngineeringSuffixTable[step].upper; *u; ++u) *end++ = *u;
    }
    const size_t size = static_cast<size_t>(end - text);
    if (size > OperatingTextMemo::kSlotText) {
        memo.set = true;
        memo.bits = bits;
        memo.text.assign(text, end);
        return memo.text;
    }
    slot.bits = bits;
    slot.size = static_cast<uint8_t>(size);
    std::memcpy(slot.text, text, size);
    return {slot.text, size};
}

size_t NumericOutputWriter::OperatingTextWidthBound(double value) const {
    const NumberFormatSpec& spec = operatingPointFormat;
    const double a = std::fabs(value);
    const bool plain = value == 0 || (a >= EngineeringScaleFloor && a < 1e15);
    if (spec.style || !plain || spec.digits < 0 || spec.digits > 15) return SIZE_MAX;
    // The scaled value lies below 1000, so it rounds to at most four whole digits. The
    // suffix is one letter (unity a blank) but MEG's three; close to the ends of MEG's
    // range the step's logarithm decides, so they count as MEG.
    const bool mega = a >= 1e6 * (1 - 1e-9) && a < 1e9 * (1 + 1e-9);
    return 1 + (std::signbit(value) ? 1 : 0) + 4 + 1 + static_cast<size_t>(spec.digits) + (mega ? 3 : 1);
}

size_t NumericOutputWriter::OperatingTextWidth(double value, OperatingTextMemo& memo) const {
    const NumberFormatSpec& spec = operatingPointFormat;
    const double a = std::fabs(value);
    const bool plain = value == 0 || (a >= EngineeringScaleFloor && a < 1e15);
    if (!spec.style && plain && spec.digits >= 0 && spec.digits <= 15) {
        // The whole part's digits, one more when the rounding carries into them, as
        // TableValueLength counts them; a magnitude too near where it carries is written.
        const int step = EngineeringStepOf(a);
        const double scaled = std::fabs(value / EngineeringSuffixTable[step].factor);
        if (scaled < 1000) {
            size_t whole = scaled < 10 ? 1 : scaled < 100 ? 2 : 3;
            const double carries = (whole == 1 ? 10.0 : whole == 2 ? 100.0 : 1000.0) - 0.5 * kTenths[spec.digits];
            if (std::fabs(scaled - carries) > carries * 1e-12) {
                if (scaled > carries) ++whole;
                const size_t fraction = spec.digits > 0 ? static_cast<size_t>(spec.digits) + 1 : 0;
                return 1 + (std::signbit(value) ? 1 : 0) + whole + fraction +
                       std::strlen(EngineeringSuffixTable[step].upper);
            }
        }
    }
    return OperatingText(value, memo).size();
}

void NumericOutputWriter::WriteOperatingPoint() {
    const OperatingPointReport op = operatingPoint();
    const char S = separator;
    file_.WriteText("\n");
    file_.PrintCentered(width, "DC Operating Point Values");
    file_.WriteText("\n");
    // Node voltages and inductor currents share one layout.
    OperatingTextMemo scratch;
    int N = 8, V = 0;
    for (const auto* list : {&op.nodes, &op.inductors})
        for (const NamedValue& v : *list) {
            N = std::max(N, static_cast<int>(v.name.size()));
            if (OperatingTextWidthBound(v.value) > static_cast<size_t>(V))
                V = std::max(V, static_cast<int>(OperatingTextWidth(v.value, scratch)));
        }
    if (V <= 10) V = 11;
    const int C = std::max(1, width / (N + V + 3));
    // Each list is made as its cells' formats ("%-*.*s%c%*s " and the like) would make it,
    // and written a large piece at a time.
    auto writeList = [&](const std::vector<NamedValue>& list, const char* title, std::string_view nameHeading,
                         bool nameLeft, std::string_view valueHeading) {
        if (list.empty()) return;
        file_.PrintCentered(width, "%s", title);
        std::string text;
        const int heading = std::min(static_cast<int>(list.size()), C);
        for (int i = 0; i < heading; ++i) {
            if (i) text += S;
            AppendField(text, nameHeading, N, N, nameLeft);
            text += S;
            AppendField(text, valueHeading, V, V, false);
            text += ' ';
        }
        text += '\n';
        for (size_t i = 0; i < list.size(); ++i) {
            if (i % C) text += S;
            AppendField(text, list[i].name, N, N, true);
            text += S;
            AppendField(text, OperatingText(list[i].value, scratch), V, -1, false);
            text += ' ';
            if ((i + 1) % C == 0) text += '\n';
            if (text.size() >= kTableWriteSize) {
                file_.PutText(text.data(), text.size());
                text.clear();
            }
        }
        if (list.size() % C) text += '\n';
        file_.PutText(text.data(), text.size());
    };
    writeList(op.nodes, "DC Operating Point Voltages", "Node", true, "Voltage");
    writeList(op.inductors, "DC Operating Point Inductor Current", "Inductor", false, "Current");
    if (!op.digital.empty()) {
        int D = 8;
        for (const auto& d : op.digital) D = std::max(D, static_cast<int>(d.first.size()));
        const int CD = std::max(1, width / (D + 8));
        file_.PrintCentered(width, "DC Operating Point Digital States");
        const int heading = std::min(static_cast<int>(op.digital.size()), CD);
        // Cells after the first of a line are preceded by the separator, so that "State"
        // stands apart from the next "Node" and the rows keep under their headings.
        for (int i = 0; i < heading; ++i) {
            if (i) file_.Printf("%c", S);
            file_.Printf("%-*.*s%c%*.*s", D, D, "Node", S, 5, 5, "State");
        }
        file_.WriteText("\n");
        // Each row made whole, as "%-*.*s%c%-*.*s" with D and 5 makes its cells, and written
        // at once: a large network has thousands of nodes, and a formatted write a cell took
        // most of a millisecond.
        std::string row;
        for (size_t i = 0; S != 0 && i < op.digital.size(); ++i) {
            if (i % CD) row += S;
            const char* name = op.digital[i].first.c_str();
            const size_t shown = strnlen(name, static_cast<size_t>(D));
            row.append(name, shown);
            row.append(static_cast<size_t>(D) - shown, ' ');
            row += S;
            const char state = op.digital[i].second;
            if (state) row += state;
            row.append(state ? 4 : 5, ' ');
            if ((i + 1) % CD == 0) {
                row += '\n';
                file_.WriteText(row.c_str());
                row.clear();
            }
        }
        if (!row.empty()) file_.WriteText(row.c_str());
        // A NUL separator (the text writes above end at it) takes the formatted cells.
        for (size_t i = 0; S == 0 && i < op.digital.size(); ++i) {
            const char state[2] = {op.digital[i].second, 0};
            if (i % CD) file_.Printf("%c", S);
            file_.Printf("%-*.*s%c%-*.*s", D, D, op.digital[i].first.c_str(), S, 5, 5, state);
            if ((i + 1) % CD == 0) file_.WriteText("\n");
        }
        if (op.digital.size() % CD) file_.WriteText("\n");
    }
    // One memo for all the tables: made once, and values repeat across them.
    const int valueWidth = DeviceValueWidth(op, scratch);
    for (const DeviceTableSource& source : op.tables) WriteDeviceTable(source, valueWidth, scratch);
}

int NumericOutputWriter::DeviceValueWidth(const OperatingPointReport& op, OperatingTextMemo& scratch) const {
    size_t V = 10;
    for (const DeviceTableSource& source : op.tables)
        source.make(kWidthPieceDevices, [&](const DeviceTable& table) {
            for (const DeviceColumn& d : table.devices) V = std::max({V, size_t{d.part_size}, size_t{d.model_size}});
            for (double v : table.values)
                if (OperatingTextWidthBound(v) > V) V = std::max(V, OperatingTextWidth(v, scratch));
        });
    return static_cast<int>(V);
}

void NumericOutputWriter::WriteDeviceTable(const DeviceTableSource& source, int V, OperatingTextMemo& scratch) {
    const DeviceTableLayout& layout = *source.layout;
    const char S = separator;
    const int C = std::max(1, (width - 6) / (V + 4));
    const bool earlyTable = DeviceTableIndex(layout.title) < 5;
    // The blocks are made as their cells' formats ("%c%*.*s", "  %c%*s " and the like) would
    // make them, and written a large piece at a time. The table is made a block at a time.
    std::string text;
    bool titled = false;
    source.make(static_cast<size_t>(C), [&](const DeviceTable& table) {
        if (!titled) {
            file_.WriteText("\n");
            file_.PrintCentered(width, "%s", layout.title);
            titled = true;
        }
        const auto& devices = table.devices;
        const size_t start = 0, end = devices.size();
        // A name is printed in at most its field's width.
        const auto cell = [&](size_t d, int w, std::string_view name) {
            text += d == start ? ' ' : S;
            AppendField(text, name, w, w, false);
        };
        for (size_t d = start; d < end; ++d) cell(d, d == start ? V + 9 : V + 3, table.Part(d));
        bool anyModel = false;
        for (size_t d = start; d < end; ++d) anyModel = anyModel || devices[d].model_size != 0;
        if (layout.hasModels && anyModel) {
            text += "\nModel ";
            for (size_t d = start; d < end; ++d)
                cell(d, V + 3, devices[d].model_size ? table.Model(d) : std::string_view("N\\A"));
        }
        size_t row = 0;
        auto valueRow = [&](const char* label) {
            text += '\n';
            AppendField(text, label, 7, -1, true);
            for (size_t d = start; d < end; ++d) AppendValueCell(text, S, OperatingText(table.Value(d, row), scratch), V);
            ++row;
        };
        for (const char* label : layout.values) valueRow(label);
        if (!layout.power.empty()) {
            text += earlyTable ? "\n\nPower Terms:" : "\nPower Terms:";
            for (const char* label : layout.power) valueRow(label);
        }
        if (!layout.pins.empty()) {
            text += "\n\nPin Currents:";
            for (const char* label : layout.pins) valueRow(label);
        }
        if (layout.stateRow) {
            if (layout.stateRow == 1) text += '\n';
            text += "\nCondition:\nState  ";
            for (size_t d = start; d < end; ++d) {
                text += "  ";
                text += S;
                AppendField(text, devices[d].state, V, V, false);
                text += ' ';
            }
        }
        text += "\n\n";
        if (text.size() >= kTableWriteSize) {
            file_.PutText(text.data(), text.size());
            text.clear();
        }
    });
    if (titled) file_.PutText(text.data(), text.size());
}

void NumericOutputWriter::WriteNumericTables(int n, int run, double start) {
    if (quiet || !file_.IsOpen() || !outputFlag_ || file_.error) return;
    AccountedScope timed(&RunAccountingRecord::output_seconds);
    if (run < 0 || run >= plot_.runs.runCount) return;
    // The listed curves' columns, each expression once: curves whose DSP functions moved
    // them into the other domain (X = F in a transient, X = T in AC) go to a table of their own.
    std::vector<TableColumn> ordinary, transformed;
    std::set<std::string> listed;
    const char otherDomain = kind_ == kCurvesAc ? 'T' : 'F';
    for (size_t k = 0; k < plot_.curves.size(); ++k) {
        const AnalysisCurve& c = plot_.curves[k];
        if (!(c.flags & kCurveListed)) continue;
        const bool isTransformed = c.dsp && c.mark[kAxisX] == otherDomain;
        for (int axis : {kAxisX, kAxisY}) {
            if (!listed.insert(c.text[axis]).second) continue;
            TableColumn col;
            col.curve = static_cast<int>(k);
            col.axis = axis;
            col.heading = WithoutBlanks(c.text[axis]);
            col.units = UnitsText(c.expression[axis].get());
            const CurveRowRecord* row =
                c.row >= 0 && c.row < static_cast<int>(setup_.rows.size()) ? &setup_.rows[c.row] : nullptr;
            if (row && !row->valueFormat[axis].empty()) col.format.Set(row->valueFormat[axis].c_str());
            col.digital = c.digital;
            (isTransformed ? transformed : ordinary).push_back(std::move(col));
        }
    }
    // The ordinary table samples every column at n evenly spaced values of the analysis'
    // own variable (the store's column 0); values are read from the store as the sampling
    // moves forward through each run.
    if (!ordinary.empty()) {
        const int firstCurve = ordinary.front().curve;
        const int count0 = plot_.RunPointCount(firstCurve, run);
        // A DC sweep of one point prints it; other tables need two points for their step.
        if (count0 >= 2 || (kind_ == kCurvesDc && count0 == 1)) {
            double low = plot_.RunPointValue(firstCurve, run, 0, -1), high = low;
            for (int i = 1; i < count0; ++i) {
                const double x = plot_.RunPointValue(firstCurve, run, i, -1);
                low = std::min(low, x), high = std::max(high, x);
            }
            // A transient without an operating point keeps no point at its start time: its
            // rows still fall on the print times from there, the first sampled from the
            // first step.
            if (kind_ == kCurvesTransient && start < low) low = start;
            const bool acLog = kind_ == kCurvesAc && ((setup_.options >> 12) & 3) == 2;
            // A DC sweep whose points are not evenly spaced (a LIST, a decade or octave
            // sweep) or fewer than the rows (a short sweep raised to the fewest rows) prints
            // its own points: evenly spaced rows would show values interpolated between
            // them, which the circuit never had, and skip a log sweep's lower decades.
            const int method = setup_.sweep[0];
            const bool ownPoints =
                kind_ == kCurvesDc && (count0 < n || method == kDcSweepList || method == kDcSweepLog);
            double step = 0;
            bool rows = true;
            if (acLog) {
                const double f0 = plot_.RunPointValue(firstCurve, run, 0, -1);
                rows = f0 > 0;
                if (rows) step = plot_.RunPointValue(firstCurve, run, 1, -1) / f0;
            } else if (n > 1) {
                step = (high - low) / (n - 1);
            }
            // A downward DC sweep is sampled in its own order, from its high end.
            const bool downward = plot_.RunPointValue(firstCurve, run, count0 - 1, -1) < plot_.RunPointValue(firstCurve, run, 0, -1);
            const double from = downward ? high : low;
            if (downward) step = -step;
            const int flagsLog = acLog ? kSampleLogX : 0;
            for (TableColumn& col : ordinary) {
                col.points = plot_.RunPointCount(col.curve, run);
                col.available = col.points > 0 ? (ownPoints ? count0 : n) : 0;
                col.xPoints = plot_.RunPointsOf(col.curve, run, -1);
                col.yPoints = plot_.RunPointsOf(col.curve, run, col.axis);
                col.logs = {};
            }
            // A log sweep's row frequencies, taken once for every column and both passes;
            // the logarithm of the row last asked for (kept for every row, they were one
            // more copy of a long sweep's frequencies, which a table's writing added to the
            // run's peak).
            std::vector<double> rowX;
            int logRow = -1;
            double rowLog = 0;
            auto rowLogAt = [&](int k) {
                if (logRow != k) logRow = k, rowLog = LogOfMagnitude(rowX[k]);
                return rowLog;
            };
            auto sampled = [&](TableColumn& col, int k) {
                const double x = ownPoints ? plot_.RunPointValue(firstCurve, run, k, -1)
                                 : acLog   ? rowX[k]
                                           : from + k * step;
                // A time column is the row's own time: sampled, the start row of a run
                // without an operating point would be extrapolated from the first two
                // steps, with its rounding.
                if (col.axis == kAxisX && (col.digital || plot_.storeCurves[col.curve].xIsSweep)) return x;
                // So is an AC frequency column: the stored X is the plot's, which a log axis
                // floors (0 Hz would print as 1E-50).
                if (col.axis == kAxisX && kind_ == kCurvesAc &&
                    (plot_.curves[col.curve].mark[kAxisX] == 'F' || plot_.curves[col.curve].mark[kAxisX] == 'T'))
                    return x;
                double value = 0;
                const int found = FindValueAt(
                    x, [&](int i) { return col.xs.Get(i, [&](int j) { return col.xPoints[j]; }); },
                    [&](int i) { return col.ys.Get(i, [&](int j) { return col.yPoints[j]; }); }, col.points,
                    col.position, flagsLog | (col.digital ? kSampleDigital : 0), &value, acLog ? &col.logs : nullptr,
                    acLog ? rowLogAt(k) : 0.0);
                col.position = std::max(0, found - 1);
                return value;
            };
            // Frequencies past the last one computed (a run stopped early, or fewer
            // frequencies than rows) get no rows: sampled, they would all repeat the last
            // point under its frequency.
            int rowCount = n;
            if (ownPoints) {
                rowCount = count0;
            } else if (acLog && step > 1) {
                const double last = high * (1 + 1e-9);
                rowX.reserve(std::min(n, count0));
                for (rowCount = 0; rowCount < n; ++rowCount) {
                    const double x = low * std::pow(step, rowCount);
                    if (!(x <= last)) break;
                    rowX.push_back(x);
                }
            }
            if (acLog && rows) {
                rowX.reserve(rowCount);
                for (int k = int(rowX.size()); k < rowCount; ++k) rowX.push_back(low * std::pow(step, k));
            }
            if (rows && !WriteTable(ordinary, rowCount, sampled)) return;
        }
    }
    // The transformed table prints the stored points of the run as they are.
    if (!transformed.empty() && plot_.RunPointCount(transformed.front().curve, run) >= 2) {
        const int rows = std::min(n, plot_.RunPointCount(transformed.front().curve, run));
        for (TableColumn& col : transformed) {
            col.available = std::min(rows, plot_.RunPointCount(col.curve, run));
            col.yPoints = plot_.RunPointsOf(col.curve, run, col.axis);
        }
        auto stored = [](TableColumn& col, int k) { return col.yPoints[k]; };
        WriteTable(transformed, rows, stored);
    }
}

int NumericOutputWriter::FormatTableCell(const TableColumn& col, double value, char* out) const {
    if (col.digital && col.axis == kAxisY) return FormatStateCell(plot_.curves[col.curve], value, out);
    return FormatTableValue(value, col.format, out);
}

int NumericOutputWriter::TableCellLength(const TableColumn& col, double value, char* scratch) const {
    if (col.digital && col.axis == kAxisY) return FormatStateCell(plot_.curves[col.curve], value, scratch);
    return TableValueLength(value, col.format, scratch);
}

template <class Sample>
bool NumericOutputWriter::WriteTable(std::vector<TableColumn>& columns, int rows, Sample& sample) {
    // Each cell is sampled and formatted twice, first for the column widths, then for its
    // line: kept from the first pass, a long table's texts (or even its values) took more
    // memory than the run's stored points. Each column's sampling moves forward through it
    // in both passes.
    const size_t count = columns.size();
    char cell[kCellSize];
    for (size_t c = 0; c < count; ++c) {
        TableColumn& col = columns[c];
        col.width = std::max(col.heading.size(), col.units.size());
        col.position = 0;
        const int available = std::min(col.available, rows);
        if (available < rows) col.width = std::max<size_t>(col.width, 3);  // "N/A"
        for (int k = 0; k < available; ++k) {
            col.width = std::max(col.width, static_cast<size_t>(TableCellLength(col, sample(col, k), cell)));
        }
        col.width += 1;
        col.position = 0;
    }
    // Every line is as long: a blank, each cell's separator and width, the line end. A line
    // starts as blanks, and each cell's text goes to the right end of its place.
    size_t lineSize = 2;
    for (const TableColumn& col : columns) lineSize += 1 + col.width;
    const char S = separator;
    std::string text;
    text.reserve(kTableWriteSize + lineSize);
    auto line = [&](auto cellText) {
        const size_t at = text.size();
        text.resize(at + lineSize, ' ');
        char* p = text.data() + at + 1;
        for (size_t c = 0; c < count; ++c) {
            *p = c == 0 ? ' ' : S;
            p += 1 + columns[c].width;
            const std::string_view t = cellText(c);
            std::memcpy(p - t.size(), t.data(), t.size());
        }
        *p = '\n';
    };
    auto flush = [&] {
        const bool failed = file_.PutText(text.data(), text.size()) != 0;
        text.clear();
        return failed;
    };
    line([&](size_t c) { return std::string_view(columns[c].heading); });
    line([&](size_t c) { return std::string_view(columns[c].units); });
    for (int k = 0; k < rows; ++k) {
        line([&](size_t c) {
            TableColumn& col = columns[c];
            if (k >= col.available) return std::string_view("N/A");
            return std::string_view(cell, static_cast<size_t>(FormatTableCell(col, sample(col, k), cell)));
        });
        if (text.size() >= kTableWriteSize && flush()) {
            outputFlag_ = false;
            return false;
        }
    }
    if (flush() && rows > 0) {
        outputFlag_ = false;
        return false;
    }
    return true;
}

void NumericOutputWriter::WriteTemperatureWarnings() {
    if (quiet || !file_.IsOpen() || file_.error || !temperatureWarnings) return;
    const std::vector<NamedValue> warnings = temperatureWarnings();
    if (warnings.empty()) return;
    file_.WriteText("\n");
    for (const NamedValue& w : warnings)
        file_.Printf("Warning %s temperature adjusted PHI (or PB, VJ, VJE, or VJC) went negative at temperature=%f.\n",
                     w.name.c_str(), w.value);
    file_.WriteText("Check model parameter value and or the operating temperature.\n");
}

void NumericOutputWriter::WriteCaseText(const std::string& text) {
    if (quiet || !file_.IsOpen() || file_.error || text.empty()) return;
    file_.WriteText(text.c_str());
}

void DeleteEmptyNumericOutput(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error)
        std::filesystem::remove(path, error);
}

double InterpolateLinear(double x, double x0, double x1, double y0, double y1) {
    if (x0 == x1) return 0.5 * (y0 + y1);
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

int FindCurveValueAtX(double x, const double* xs, const double* ys, int count, int start, int flags, double* value) {
    return FindValueAt(x, [xs](int i) { return xs[i]; }, [ys](int i) { return ys[i]; }, count, start, flags, value);
}

}  // namespace ob7
