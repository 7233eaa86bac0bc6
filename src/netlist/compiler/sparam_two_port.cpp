// S-parameter two-ports (S_PORT parts, pins INA, INB, OUTA, OUTB): the data file's points
// become Y parameters, and the two-port four frequency-table current sources, one per Y
// parameter, each driven by the voltage of its port.

#include "netlist/compiler/sparam_two_port.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libraries/attribute_ids.h"
#include "expression/waveform_operators.h"
#include "foundation/message_codes.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/define_table.h"
#include "netlist/netlist_line_source.h"
#include "netlist/netlist_read_internal.h"
#include "sim/devices/freq_table_source.h"

namespace ob7 {

namespace {

// Turns a file of measured S parameters into four frequency-table current sources.
// BuildSParamTwoPort runs the steps in order: ReadSParamFileText finds and loads the file,
// ReadSParamText parses it into points, SParamToYParam converts each point, and BuildYParamTable
// makes one decibel and phase table per Y parameter. The SParamTwoPort record carries the settings
// between them: the option line sets the pair format and unit factor used for the data rows after
// it, and the reference resistance used in the conversion.
constexpr double kRadiansPerDegree = 0.017453292519943295;

Complex2 Add(Complex2 a, Complex2 b) { return {a.re + b.re, a.im + b.im}; }
Complex2 Subtract(Complex2 a, Complex2 b) { return {a.re - b.re, a.im - b.im}; }
Complex2 Multiply(Complex2 a, Complex2 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex2 Scale(Complex2 a, double k) { return {a.re * k, a.im * k}; }
// A zero divisor gives 0, not a division fault.
Complex2 Divide(Complex2 a, Complex2 b) {
    double m = b.re * b.re + b.im * b.im;
    // With b zero both numerators are zero too, so any nonzero m makes the quotient 0.
    if (m == 0) m = 1e-50;
    return {(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

size_t SkipBlanks(const std::string& t, size_t i) {
    while (i < t.size() && IsBlank(t[i])) ++i;
    return i;
}

// The next blank-separated word from *pos.
std::string NextBlankToken(const std::string& t, size_t* pos) {
    size_t i = SkipBlanks(t, *pos);
    const size_t start = i;
    while (i < t.size() && !IsBlank(t[i])) ++i;
    *pos = i;
    // At the end of the text this is an empty string and *pos stays at the end, so callers may go
    // on asking.
    return t.substr(start, i - start);
}

// A plain decimal number; a missing or malformed one reads as 0.
double NextNumber(const std::string& t, size_t* pos) {
    const std::string word = NextBlankToken(t, pos);
    // strtod stops at the first character it can't use, so "1.5x" reads as 1.5.
    return word.empty() ? 0.0 : std::strtod(word.c_str(), nullptr);
}

Complex2 ReadSParamPair(const SParamTwoPort& record, const std::string& t, size_t* pos) {
    // The two initializers run in this order, so a is the first column of the pair and b the
    // second.
    const double a = NextNumber(t, pos), b = NextNumber(t, pos);
    if (record.pairFormat == kPairRealImag) return {a, b};
    // Decibels are of amplitude: -20 gives 10^(0.05 * -20) = 0.1. A magnitude of 0.5 at 90 degrees
    // then becomes about 0 + 0.5i.
    const double magnitude = record.pairFormat == kPairDecibelAngle ? std::pow(10.0, 0.05 * a) : a;
    return {magnitude * std::cos(b * kRadiansPerDegree), magnitude * std::sin(b * kRadiansPerDegree)};
}

// The format must hold exactly one %c. At the end of the line the found character is '\0', shown
// as a blank so that it doesn't cut the message short.
std::string KeyLineError(const char* format, char found) {
    char text[120];
    std::snprintf(text, sizeof text, format, found ? found : ' ');
    return text;
}

// The word must be given in upper case, as only the text is converted.
bool StartsWithNoCase(const std::string& t, size_t i, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (i + k >= t.size() || std::toupper(static_cast<unsigned char>(t[i + k])) != word[k]) return false;
    return true;
}

}  // namespace

// Reads the fields in fixed order: unit, S, pair format, R with its value. "# GHz S MA R 50" gives
// a factor of 1e9, magnitude and angle pairs, and 50 ohms. The factor and resistance are stored
// only when the whole line is good, while the pair format is set as soon as it is read.
int ParseSParamOptionLine(SParamTwoPort& record, const std::string& line, std::string* error) {
    size_t i = SkipBlanks(line, line.find('#') + 1);
    auto at = [&] { return i < line.size() ? line[i] : '\0'; };
    static const char kUnits[] = "KMGT";
    double factor = 1.0;
    // The test of at() is needed because strchr also finds the terminating '\0': at the end of the
    // line it would return a match past the T.
    if (const char* unit = at() ? std::strchr(kUnits, at()) : nullptr) {
        // The position in kUnits gives the power of 1000: G is at index 2, so the factor is 1000^3
        // = 1e9.
        factor = std::pow(1e3, static_cast<double>(unit - kUnits + 1));
        i = SkipBlanks(line, i + 1);
    }
    if (!StartsWithNoCase(line, i, "HZ")) {
        *error = KeyLineError("Error unknown '%c' found in key line, missing Hz.", at());
        return kMsgReported;
    }
    i = SkipBlanks(line, i + 2);
    if (std::toupper(static_cast<unsigned char>(at())) != 'S') {
        *error = KeyLineError("Error unknown '%c' found in key line, missing S.", at());
        return kMsgReported;
    }
    i = SkipBlanks(line, i + 1);
    if (StartsWithNoCase(line, i, "MA")) record.pairFormat = kPairMagnitudeAngle;
    else if (StartsWithNoCase(line, i, "RI")) record.pairFormat = kPairRealImag;
    else if (StartsWithNoCase(line, i, "DB")) record.pairFormat = kPairDecibelAngle;
    else {
        *error = KeyLineError("Error unknown '%c' found in key line, missing MA or RI.", at());
        return kMsgReported;
    }
    i = SkipBlanks(line, i + 2);
    if (std::toupper(static_cast<unsigned char>(at())) != 'R') {
        *error = KeyLineError("Error unknown '%c' found in key line, missing R.", at());
        return kMsgReported;
    }
    // Reading on directly after the R accepts both "R50" and "R 50".
    size_t pos = i + 1;
    const std::string value = NextBlankToken(line, &pos);
    if (value.empty()) {
        *error = "Error in key line Missing R value.";
        return kMsgReported;
    }
    record.referenceResistance = std::strtod(value.c_str(), nullptr);
    record.unitFactor = factor;
    return 0;
}

int ReadSParamText(SParamTwoPort& record, const std::string& text, std::vector<SParamPoint>* points,
                   std::string* error) {
    // Without an option line frequencies are taken in hertz, and the pair format and resistance
    // stay as the record had them.
    record.unitFactor = 1.0;
    record.pointCount = 0;
    points->clear();
    bool inTable = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // After a last line without a newline this passes text.size(), which ends the loop.
        start = end + 1;
        const size_t i = SkipBlanks(line, 0);
        const char first = i < line.size() ? line[i] : '\0';
        const bool data = std::isdigit(static_cast<unsigned char>(first));
        // Until the first line that starts with a digit, lines other than option lines are
        // skipped, whatever they hold.
        if (!inTable && !data) {
            if (first == '#' && ParseSParamOptionLine(record, line, error)) return kMsgReported;
            continue;
        }
        // Comment lines may stand between rows, but a blank line inside the table ends it, since
        // its first character reads as '\0'.
        if (first == '!') continue;
        if (!data) break;  // the table ends at the first other line
        inTable = true;
        size_t pos = i;
        SParamPoint p;
        p.frequency = NextNumber(line, &pos) * record.unitFactor;
        // Frequencies must rise strictly; the first row that doesn't ends the table, and the
        // points before it are kept. Written as a negation, the test also stops at a NaN.
        if (!points->empty() && !(p.frequency > points->back().frequency)) break;
        // A row at zero frequency is left out but reading goes on, unlike the cases around it that
        // end the table.
        if (p.frequency == 0) continue;
        if (!(p.frequency > 0) || !std::isfinite(p.frequency)) break;  // no measured frequency
        // The columns come in the order 11, 21, 12, 22, so 21 has to be read before 12. Columns
        // missing at the end of a row read as 0.
        p.v11 = ReadSParamPair(record, line, &pos);
        p.v21 = ReadSParamPair(record, line, &pos);
        p.v12 = ReadSParamPair(record, line, &pos);
        p.v22 = ReadSParamPair(record, line, &pos);
        points->push_back(p);
    }
    record.pointCount = static_cast<int>(points->size());
    if (points->empty()) {
        *error = "Can't find the table in the file " + record.path + ".";
        return kMsgReported;
    }
    return 0;
}

// Uses D = (1 + S11)(1 + S22) - S12 S21 as the common divisor and scales by 1/r. With all S at 0
// and r = 50, Y11 and Y22 are 0.02 and Y12 and Y21 are 0, which is a plain 50 ohm load at each
// port.
SParamPoint SParamToYParam(const SParamPoint& s, double r) {
    const Complex2 one{1, 0};
    const double y0 = 1.0 / r;
    const Complex2 s12s21 = Multiply(s.v12, s.v21);
    const Complex2 d = Subtract(Multiply(Add(one, s.v11), Add(one, s.v22)), s12s21);
    SParamPoint y;
    y.frequency = s.frequency;
    y.v11 = Divide(Scale(Add(Multiply(Subtract(one, s.v11), Add(one, s.v22)), s12s21), y0), d);
    y.v22 = Divide(Scale(Add(Multiply(Add(one, s.v11), Subtract(one, s.v22)), s12s21), y0), d);
    y.v12 = Divide(Scale(s.v12, -2 * y0), d);
    y.v21 = Divide(Scale(s.v21, -2 * y0), d);
    return y;
}

// The phase is unwrapped against the previous one, so points must be passed in order of frequency,
// with a separate previousPhase for each curve.
void ComplexToDbPhase(const Complex2& z, double* previousPhase, double* db, double* phase) {
    *phase = UnwrapPhaseDegrees(ComplexValue{z.re, z.im}, *previousPhase, true);
    *previousPhase = *phase;
    // The floor keeps the logarithm finite when z is 0. It applies to the square, so the lowest
    // result is 20 log10(1e-10) = -200 dB.
    const double squared = std::max(z.re * z.re + z.im * z.im, 1e-20);
    *db = 20 * std::log10(std::sqrt(squared));
}

// The index picks Y11, Y12, Y21 or Y22 for 0 to 3. Each interval between points gives ten entries,
// the last point one, and the first and last entries are doubled: two points make 10 + 1 + 2 = 13
// entries.
std::vector<std::array<double, 3>> BuildYParamTable(const std::vector<SParamPoint>& y, int index) {
    auto value = [index](const SParamPoint& p) {
        const Complex2* v[4] = {&p.v11, &p.v12, &p.v21, &p.v22};
        return *v[index];
    };
    std::vector<std::array<double, 3>> table;
    table.reserve(y.size() * 10 + 3);
    table.push_back({});  // the copy of the first entry
    double previous = 0;
    auto add = [&](double f, Complex2 z) {
        std::array<double, 3> e{f, 0, 0};
        ComplexToDbPhase(z, &previous, &e[1], &e[2]);
        table.push_back(e);
    };
    for (size_t k = 0; k + 1 < y.size(); ++k) {
        const Complex2 a = value(y[k]), b = value(y[k + 1]);
        const double fa = y[k].frequency, fb = y[k + 1].frequency;
        // j stops at 9 because u = 1 is the next point, which the next interval or the line after
        // the loop adds; otherwise it would appear twice. From 1e9 to 2e9 this gives 1.0e9, 1.1e9
        // and so on to 1.9e9.
        for (int j = 0; j < 10; ++j) {
            const double u = j * 0.1;
            // Interpolates the real and imaginary parts; the conversion to decibels and phase
            // comes after, for each new entry.
            add(fa + u * (fb - fa), {a.re + u * (b.re - a.re), a.im + u * (b.im - a.im)});
        }
    }
    if (!y.empty()) add(y.back().frequency, value(y.back()));
    // The first entry is known only now, so the placeholder is filled here. With no points it
    // stays zero.
    table.front() = table.size() > 1 ? table[1] : table.front();
    table.push_back(table.back());
    return table;
}

int ReadSParamFileText(const NetlistCircuit& c, const NetlistPart& p, SParamTwoPort& record, std::string* text,
                       std::string* where) {
    // The file is found as a library is: beside the file holding the part, in the working
    // folder, along the library path; circuits saved before look in the data folders too.
    const std::string named = Trimmed(record.path);
    // The record keeps the path that was found, and ReadSParamText names it in its message.
    record.path = FindNamedFile(named, PartFileName(c, p));
    if (CheckFileExists(record.path) != 0) ResolveFilePath(record.path = named, kDataPath);
    TextFile file;
    // For a file that doesn't exist the message gives the name as written and the folders
    // searched; for other errors it gives the resolved path.
    if (int code = file.OpenReadPreferWindow(record.path.c_str())) {
        *where = code == kMsgErrnoBase + ENOENT ? named + " (looked in " + NamedFileFolders(PartFileName(c, p)) + ")"
                                                : record.path;
        return code;
    }
    text->clear();
    // Each line gets its newline back, because ReadSParamText splits the text on it.
    for (std::string line; file.ReadLine(line) == 0;) *text += line + '\n';
    file.Close();
    return 0;
}

int BuildSParamTwoPort(CompileContext& cc, int part) {
    const NetlistPart& p = cc.Part(part);
    if (p.pinNodes.size() < 4) return ReportCompileError(cc, part, 10847, PartAttr(p, ATTR_PART).c_str());
    auto* record = new SParamTwoPort;
    // The record joins the list before the first step that can fail, so the error returns below
    // leave it there and don't drop the pointer.
    AddDevice(kNPortList, record);
    if (SubstituteDefines(cc.c.tables, record->path, p.scope, PartAttr(p, ATTR_FILE), false)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    std::string text, where;
    if (int code = ReadSParamFileText(cc.c, p, *record, &text, &where)) {
        SetPendingMessageText(where.c_str());
        return ReportCompileError(cc, part, code);
    }
    std::vector<SParamPoint> points;
    std::string error;
    if (ReadSParamText(*record, text, &points, &error)) {
        SetPendingMessageText(("%E" + error).c_str());
        return ReportCompileError(cc, part, kMsgPending);
    }
    std::vector<SParamPoint> y;
    y.reserve(points.size());
    // Converted only after the whole text is read, when the reference resistance from the option
    // line is known.
    for (const SParamPoint& s : points) y.push_back(SParamToYParam(s, record->referenceResistance));
    record->port1Plus = p.pinNodes[0], record->port1Minus = p.pinNodes[1];
    record->port2Plus = p.pinNodes[2], record->port2Minus = p.pinNodes[3];
    // Output pair, then controlling pair: Y11 port 1 by port 1, Y12 port 1 by port 2,
    // Y21 port 2 by port 1, Y22 port 2 by port 2.
    const int ports[2][2] = {{record->port1Plus, record->port1Minus}, {record->port2Plus, record->port2Minus}};
    // k / 2 picks the output port and k % 2 the controlling one, in step with the index of
    // BuildYParamTable: k = 1 is Y12, a current at port 1 driven by the voltage of port 2.
    // Changing either order means changing both.
    for (int k = 0; k < 4; ++k) {
        const int* out = ports[k / 2];
        const int* control = ports[k % 2];
        FreqTableSource* s = AddFreqTableSource(kFreqTableG, control[0], control[1], out[0], out[1],
                                                BuildYParamTable(y, k));
        // These kinds must match what ComplexToDbPhase writes: decibels and degrees.
        s->value_kind = kTableDecibels;
        s->phase_kind = kTableDegrees;
        // Only the record is attached to the part below; the four sources point back to it through
        // this field.
        s->owning_part = &cc.Part(part);
        record->sources[k] = s;
    }
    return AttachDeviceToPart(cc, part, record);
}

}  // namespace ob7
