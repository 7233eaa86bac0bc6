// Older user-source file layouts, converted to the sectioned layout before use.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/user_source_file.h"
#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"

namespace ob7 {

namespace {

constexpr int kMsgConvertQuestion = 13549;
constexpr int kDefaultPointCount = 256;

// Both ends of the range stay 0 until SetUserSourceTimeRange is called, and a bare file converted
// with 0..0 gets time 0 at each point.
double TransientTmin = 0.0;
double TransientTmax = 0.0;

// The '\r' is trimmed too, because std::getline leaves it at the end of each line of a CRLF text.
std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool SameNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together, so "Version" does not match "Versions" or "Vers".
    return i == a.size() && !b[i];
}

// The non-empty lines of a text.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The whole token has to be used up, so "12k" fails. strtod also takes "inf" and "nan", which is
// why CountLine tests for NaN itself.
bool ParseNumber(const std::string& token, double& value) {
    if (token.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    return end == token.c_str() + token.size();
}

// The numbers of a line separated by commas or blanks; false when any is not a number.
bool LineNumbers(const std::string& line, std::vector<double>& numbers) {
    numbers.clear();
    std::string token;
    // Stores the token gathered so far. An empty token counts as success, so "1, 2" works: the
    // comma stores 1, the blank finds nothing to store, and the end of the line stores 2.
    auto take = [&] {
        double v;
        if (token.empty())
            return true;
        if (!ParseNumber(token, v))
            return false;
        numbers.push_back(v);
        token.clear();
        return true;
    };
    for (char c : line) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!take())
                return false;
        } else {
            token += c;
        }
    }
    // The last number has no separator after it and is stored here. A line of separators alone
    // gives no numbers and returns false.
    return take() && !numbers.empty();
}

// A count line: a bare number or "key=number". A count that is no number at all (NaN)
// cannot be cast to one and refuses the file.
bool CountLine(const std::string& line, int& count) {
    std::size_t eq = line.find('=');
    double v;
    if (!ParseNumber(Trim(eq == std::string::npos ? line : line.substr(eq + 1)), v) || std::isnan(v))
        return false;
    // The limits are applied before the cast, since casting a double outside the range of int is
    // undefined. 0.4 and -3 become 0, 2e9 and infinity become 10000000.
    count = v < 1.0 ? 0 : v > 1e7 ? 10000000 : static_cast<int>(v);
    return true;
}

// "Version=1" files: point count, waveform count, then per waveform a label line and
// the time/value pairs. A waveform cut short ends where the next label begins.
int ReadVersionOne(const std::vector<std::string>& lines, std::vector<UserWaveformSave>& waves) {
    int points = 0, count = 0;
    // lines[0] is the version line. A waveform count of 0 passes here, but then the loop does not
    // run and the empty result is refused at the end.
    if (lines.size() < 3 || !CountLine(lines[1], points) || !CountLine(lines[2], count))
        return kMsgBadFileFormat;
    if (points < 1)
        points = kDefaultPointCount;
    std::size_t at = 3;
    std::vector<double> numbers;
    // A file that holds fewer waveforms than it announces is accepted with those it has.
    for (int w = 0; w < count && at < lines.size(); ++w) {
        UserWaveformSave save;
        save.label = lines[at++];
        // Holds values not yet paired, so a pair may be split over two lines: "0,1,2" then "3"
        // gives (0,1), keeps 2, and then gives (2,3).
        std::vector<double> pending;
        // The point limit is tested first, so after a full waveform a label such as "5" is not
        // taken as data. A line that is not all numbers is left in place and becomes the next
        // label.
        while (static_cast<int>(save.mainXValues.size()) < points && at < lines.size() &&
               LineNumbers(lines[at], numbers)) {
            ++at;
            pending.insert(pending.end(), numbers.begin(), numbers.end());
            std::size_t k = 0;
            for (; k + 1 < pending.size() && static_cast<int>(save.mainXValues.size()) < points; k += 2) {
                save.mainXValues.push_back(pending[k]);
                save.yRe.push_back(pending[k + 1]);
            }
            // Drops the k values just paired and keeps an odd one for the next line.
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(k));
        }
        // One label without a single pair refuses the whole file, even if earlier waveforms were
        // read.
        if (save.mainXValues.empty())
            return kMsgBadFileFormat;
        waves.push_back(std::move(save));
    }
    return waves.empty() ? kMsgBadFileFormat : 0;
}

// Bare files: the values of one waveform over the transient range.
int ReadBare(const std::vector<std::string>& lines, double tmin, double tmax, std::vector<UserWaveformSave>& waves) {
    int points = 0;
    std::size_t at = 0;
    // The caller has made sure there is a first line. "0.5" is already a value, so reading starts
    // at that line; "100" is a count, so reading starts at the next one.
    if (lines[0].find('.') != std::string::npos) {
        points = kDefaultPointCount;
    } else {
        if (!CountLine(lines[0], points))
            return kMsgBadFileFormat;
        if (points < 1)
            points = kDefaultPointCount;
        at = 1;
    }
    UserWaveformSave save;
    // A source without a label asks for this one, which is what these files served.
    save.label = "Label vs T";
    std::vector<double> numbers;
    for (; at < lines.size() && static_cast<int>(save.yRe.size()) < points; ++at) {
        // Unlike in ReadVersionOne, a line that is not all numbers refuses the file, since no
        // label can follow here.
        if (!LineNumbers(lines[at], numbers))
            return kMsgBadFileFormat;
        for (double v : numbers)
            if (static_cast<int>(save.yRe.size()) < points)
                save.yRe.push_back(v);
    }
    if (save.yRe.empty())
        return kMsgBadFileFormat;
    // The step comes from the announced count, not from the values found: 5 points over 0..1 give
    // 0.25, and if just 3 values follow they end at 0.5. A single point would divide by zero,
    // hence the test.
    const double step = points > 1 ? (tmax - tmin) / (points - 1) : 0.0;
    for (std::size_t i = 0; i < save.yRe.size(); ++i)
        save.mainXValues.push_back(tmin + static_cast<double>(i) * step);
    waves.push_back(std::move(save));
    return 0;
}

}  // namespace

// Has to be called before CheckUserSourceFileFormat meets a bare file, because the conversion
// there takes its range from these two values.
void SetUserSourceTimeRange(double tmin, double tmax) {
    TransientTmin = tmin;
    TransientTmax = tmax;
}

int ConvertOldUserSourceText(const std::string& text, double tmin, double tmax, std::string& out) {
    std::vector<std::string> lines = TextLines(text);
    if (lines.empty())
        return kMsgBadFileFormat;
    std::vector<UserWaveformSave> waves;
    // Without '=' find gives npos and the whole line becomes the key, so a bare number falls
    // through to ReadBare.
    std::string key = lines[0].substr(0, lines[0].find('='));
    int code = SameNoCase(Trim(key), "Version") ? ReadVersionOne(lines, waves) : ReadBare(lines, tmin, tmax, waves);
    if (code)
        return code;
    // out is first touched here, after the old text has been read without error. The menu lines
    // for all waveforms come before the first section.
    out = UserSourceFileHeaderText();
    for (const UserWaveformSave& w : waves)
        out += "WaveformMenu=" + w.label + "\n";
    for (UserWaveformSave& w : waves) {
        // The main X name "T" is what UserSourceMainXName gives for a transient run, so the
        // converted waveform can be found there.
        w.mainX = w.labelX = "T";
        w.labelY = w.label;
        w.xRe = w.mainXValues;  // rows: time, time, value
        out += WaveformSectionText(w);
    }
    return 0;
}

// The new text is complete before anything is written, so a text that cannot be converted leaves
// the file as it was.
int ConvertOldUserSourceFile(const std::string& fileName, double tmin, double tmax) {
    std::string old;
    if (ReadTextFileWhole(fileName, old))
        return kMsgFileNotFound;
    std::string text;
    if (int code = ConvertOldUserSourceText(old, tmin, tmax, text))
        return code;
    return ReplaceUserSourceFileText(fileName, text);
}

int CheckUserSourceFileFormat(const std::string& fileName) {
    std::string text;
    if (ReadTextFileWhole(fileName, text))
        return 0;  // the reader reports a missing or unreadable file
    std::istringstream in(text);
    std::string line;
    // Stops at the first line that is not blank. An empty file leaves line empty, so the question
    // is asked for it too, and agreeing ends in kMsgBadFileFormat.
    while (std::getline(in, line) && Trim(line).empty()) {
    }
    if (SameNoCase(Trim(line), "[Main]"))
        return 0;
    // Callers treat the 1 differently: LoadUserSourceWaveform turns it into kMsgReported,
    // SaveUserSourceWaveform returns 0 without saving.
    if (ReportMessage("SEM", kStyleYesNo | kIconExclamation, kMsgConvertQuestion, "File:", fileName.c_str()) !=
        kButtonYes)
        return 1;
    if (int code = ConvertOldUserSourceFile(fileName, TransientTmin, TransientTmax)) {
        if (code == kMsgBadFileFormat)
            ReportMessage("EM", code, "File", fileName.c_str());
        else
            ReportMessage("E", code, fileName.c_str());
        // The message has been shown by now, and kMsgReported tells the caller so in place of the
        // original code.
        return kMsgReported;
    }
    return 0;
}

}  // namespace ob7
