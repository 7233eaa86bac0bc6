/*
 * Builds and rewrites the text of waveform files. Saving reads the old file whole, lets
 * RemoveWaveformFromText rebuild it without the waveform of the same label, appends the new
 * section and writes the result in one go; removing does the same without the append. All changes
 * are made on text in memory, so an error before the final write leaves the file as it was. The
 * header and section texts also serve the conversion of older layouts.
 */
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "analysis/user_source_file.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"

namespace ob7 {

namespace {

// The three entries under "[Main]" have to pass the header checks of the parser and of
// RemoveWaveformFromText. The lines with ';' are comments to both.
const char kFileHeader[] =
    "[Main]\nFileType=USR\nVersion=2.00\nProgram=Ombrelic\n\n[Menu]\n"
    ";Simple    = T,X,Y\n;SimpleNoX = T,Y\n;Complex   = F,Xr,Xi,Yr,Yi\n;ComplexNoX= F,Yr,Yi\n"
    ";FormatType = Simple | Complex | SimpleNoX | ComplexNoX\n;Format=FormatType\n";

// The order is that of the written section, and flush relies on "Label" being at index 0.
const char* const kSectionKeys[] = {"Label", "MainX", "LabelX", "LabelY", "Format", "Data Point Count"};
constexpr int kSectionKeyCount = 6;

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool SameNoCase(const std::string& a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The lines of a text that reading sees: no blank lines, no comments.
std::vector<std::string> EntryLines(const std::string& text) {
    // Comments are lost when a file is rewritten, apart from those in kFileHeader, which are
    // written anew.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (!t.empty() && t[0] != ';')
            lines.push_back(t);
    }
    return lines;
}

int KeyIndex(const std::string& key) {
    for (int i = 0; i < kSectionKeyCount; ++i)
        if (SameNoCase(key, kSectionKeys[i]))
            return i;
    return -1;
}

bool SplitEntry(const std::string& line, std::string& key, std::string& value) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

}  // namespace

// Any failure of SaveFileBytes becomes the one code kMsgWriteError.
int ReplaceUserSourceFileText(const std::string& fileName, const std::string& text) {
    return SaveFileBytes(fileName, text) ? kMsgWriteError : 0;
}

std::string UserSourceFileHeaderText() { return kFileHeader; }

namespace {

// ok tells whether the file could be opened. When it could not, the text is empty, which an empty
// file would give as well.
std::string ReadWholeFile(const std::string& fileName, bool* ok) {
    std::ifstream in(fileName, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// An existing file in another case is used under its own spelling, so saving to "wave.USR"
// rewrites "wave.usr" and does not create a second file beside it.
std::string UsrName(std::string fileName) {
    ReplaceFileExtension(fileName, "USR");
    std::string existing = FindExistingPathNoCase(fileName);
    return existing.empty() ? fileName : existing;
}

}  // namespace

// Writes the keys that the parser's Section::Ready asks for, with the count last so that the rows
// follow it directly. The number of main X values decides the number of rows.
std::string WaveformSectionText(const UserWaveformSave& w) {
    std::string s = "\n[Waveform]\nLabel=" + w.label + "\nMainX=" + w.mainX + "\nLabelX=" + w.labelX +
                    "\nLabelY=" + w.labelY + "\nFormat=" + (w.complex ? "Complex" : "Simple") +
                    "\nData Point Count=" + std::to_string(w.mainXValues.size()) + "\n";
    // Large enough for the longest row: "%.10G" takes at most 17 characters (sign, 10 digits,
    // point, and an exponent like E-308), so five numbers with commas, line end and terminator
    // need 91.
    char row[160];
    for (std::size_t i = 0; i < w.mainXValues.size(); ++i) {
        // A shorter or empty column is filled up with 0, so callers may leave out parts they do
        // not have.
        auto at = [](const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; };
        if (w.complex)
            std::snprintf(row, sizeof row, "%.10G,%.10G,%.10G,%.10G,%.10G\n", w.mainXValues[i], at(w.xRe, i),
                          at(w.xIm, i), at(w.yRe, i), at(w.yIm, i));
        else
            std::snprintf(row, sizeof row, "%.10G,%.10G,%.10G\n", w.mainXValues[i], at(w.xRe, i), at(w.yRe, i));
        s += row;
    }
    return s;
}

std::string NewUserSourceFileText(const UserWaveformSave& w) {
    return kFileHeader + std::string("WaveformMenu=") + w.label + "\n" + WaveformSectionText(w);
}

int RemoveWaveformFromText(const std::string& text, const std::string& label, bool add, std::string& out) {
    std::vector<std::string> lines = EntryLines(text);
    std::string key, value;
    // The header as reading checks it.
    std::size_t i = 0;
    // The header is checked as in ReadHeader, so a text the parser would refuse is not rewritten.
    if (lines.empty() || !SameNoCase(lines[0], "[Main]"))
        return kMsgBadFileFormat;
    bool type = false, version = false, program = false, menu = false;
    for (i = 1; i < lines.size(); ++i) {
        if (SameNoCase(lines[i], "[Menu]")) {
            menu = true;
            ++i;
            break;
        }
        if (!SplitEntry(lines[i], key, value))
            return kMsgBadFileFormat;
        if (SameNoCase(key, "FileType"))
            type = SameNoCase(value, "USR");
        else if (SameNoCase(key, "Version"))
            version = value == "2.00";
        else if (SameNoCase(key, "Program"))
            program = value == "Ombrelic" || value == "Ombrelic V";
    }
    if (!(menu && type && version && program))
        return kMsgBadFileFormat;
    // The first line after "[Menu]". Both passes below start here.
    const std::size_t body = i;

    // The old header is replaced by kFileHeader, not copied.
    out = kFileHeader;
    // The first pass builds the menu from the "Label" entries of the sections; the old
    // "WaveformMenu" lines are not used. With sections A and B, removing A with add set lists B,
    // then A. The comparison is exact, so "a" and "A" are two waveforms.
    for (std::size_t k = body; k < lines.size(); ++k)
        if (SplitEntry(lines[k], key, value) && SameNoCase(key, "Label") && value != label)
            out += "WaveformMenu=" + value + "\n";
    if (add)
        out += "WaveformMenu=" + label + "\n";

    // Sections are collected key by key and written out again at their first row (or when
    // the next section or the end comes), except the one of the label.
    std::string keys[kSectionKeyCount];
    bool inSection = false, written = false, dropped = false;
    // Writes the gathered keys once per section; written makes later calls for the same section do
    // nothing. The label can stand anywhere among the keys, so whether to drop the section is
    // decided here, when all of them are known.
    auto flush = [&] {
        if (!inSection || written)
            return;
        written = true;
        dropped = keys[0] == label;
        if (dropped)
            return;
        // All six keys are written in the fixed order, one the section lacked with an empty value.
        out += "\n[Waveform]\n";
        for (int k = 0; k < kSectionKeyCount; ++k)
            out += std::string(kSectionKeys[k]) + "=" + keys[k] + "\n";
    };
    for (std::size_t k = body; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (SameNoCase(line, "[Waveform]")) {
            // A section without rows has not been written yet when the next one begins.
            flush();
            inSection = true;
            written = dropped = false;
            for (std::string& s : keys)
                s.clear();
            continue;
        }
        if (SplitEntry(line, key, value)) {
            // The first pass has already written the menu lines.
            if (SameNoCase(key, "WaveformMenu"))
                continue;
            // Keys are gathered up to the first row of a section; other entries give -1 and are
            // copied as they stand.
            int index = inSection && !written ? KeyIndex(key) : -1;
            if (index >= 0) {
                keys[index] = value;
                continue;
            }
        } else if (inSection) {
            flush();  // the first row of the section
            if (dropped)
                continue;
        }
        out += line + "\n";
    }
    // Writes a last section that had no rows after its keys.
    flush();
    return 0;
}

int SaveUserSourceWaveform(std::string fileName, const UserWaveformSave& w) {
    fileName = UsrName(fileName);
    // An older layout has to be converted before the old text is read, since
    // RemoveWaveformFromText accepts the sectioned layout alone.
    if (int check = CheckUserSourceFileFormat(fileName))
        return check == 1 ? 0 : check;  // declined: nothing saved
    bool ok = false;
    std::string old = ReadWholeFile(fileName, &ok);
    std::string text;
    // A file that cannot be opened is treated as a new one.
    if (!ok) {
        text = NewUserSourceFileText(w);
    } else {
        // Taking out the old waveform first keeps the label from standing twice in the file, where
        // the parser would find the earlier one. The label goes last in the menu to match the
        // section appended below.
        int code = RemoveWaveformFromText(old, w.label, true, text);
        if (code) {
            ReportMessage("EM", code, "File", fileName.c_str());
            return kMsgReported;
        }
        text += WaveformSectionText(w);
    }
    if (int code = ReplaceUserSourceFileText(fileName, text)) {
        ReportMessage("E", code, fileName.c_str());
        return kMsgReported;
    }
    return 0;
}

// No conversion is offered here, so a file of an older layout ends in kMsgBadFileFormat. A label
// the file does not hold is no error: the file is rewritten and 0 returned.
int RemoveUserSourceWaveform(std::string fileName, const std::string& label) {
    fileName = UsrName(fileName);
    bool ok = false;
    std::string old = ReadWholeFile(fileName, &ok);
    if (!ok) {
        ReportMessage("E", kMsgFileNotFound, fileName.c_str());
        return kMsgReported;
    }
    std::string text;
    // code carries the error of either step to the messages below, and the file is written just
    // when the removal gave 0.
    int code = RemoveWaveformFromText(old, label, false, text);
    if (!code)
        code = ReplaceUserSourceFileText(fileName, text);
    if (code == kMsgBadFileFormat)
        ReportMessage("EM", code, "File", fileName.c_str());
    else if (code)
        ReportMessage("E", code, fileName.c_str());
    return code ? kMsgReported : 0;
}

}  // namespace ob7
