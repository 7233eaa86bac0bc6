/*
 * Keeps face names in one append-only table and converts between small font records and full
 * logical fonts through it. A record carries only a 16-bit index, so the conversion to a logical
 * font looks the name up, while the conversion back adds a name the table lacks. The default size,
 * keyboard type and screen resolution are read at each call, so a change affects later conversions
 * only.
 */
#include "foundation/font_record.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ob7 {

int16_t DefaultFontSize = 0;
int SystemKeyboardType = 0;
int ScreenPixelsPerInch = 96;

namespace {

// Indices stay valid for the whole run: names are only ever appended.
std::vector<std::string>& FaceNameTable() {
    // Built on first use, so a call made during another file's static initialisation still finds a
    // constructed table.
    static std::vector<std::string> table;
    return table;
}

}  // namespace

int FontFaceIndex(const char* faceName) {
    std::string name(faceName ? faceName : "");
    if (name.size() > kMaxFaceName) name.resize(kMaxFaceName);
    // Settings lines are trimmed when read, so a name cut before an inner blank must lose
    // its trailing blanks here, or it would read back as another face after a save.
    while (!name.empty() && name.back() == ' ') name.pop_back();
    auto& table = FaceNameTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (::strcasecmp(table[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    // An index must fit the record's 16-bit face: once 65536 names are held, a new one falls back
    // to index 0.
    if (table.size() > 0xFFFF) return 0;
    try {
        table.push_back(name);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int>(table.size() - 1);
}

const char* FaceName(int index) {
    auto& table = FaceNameTable();
    if (index < 0 || index >= static_cast<int>(table.size())) return "";
    // Points into the table's own string; appending a name may move the strings, so copy the text
    // before a FontFaceIndex call that could add one.
    return table[index].c_str();
}

int FaceNameCount() { return static_cast<int>(FaceNameTable().size()); }

void DefaultFontRecord(FontRecord& record) {
    record.height = DefaultFontSize;
    record.style = 0;
    record.color = 0;
    record.face = static_cast<uint16_t>(FontFaceIndex("Arial"));
}

void FontRecordToLogFont(const FontRecord& record, LogicalFont& font) {
    font = LogicalFont{};
    font.weight = (record.style & kFontBold) ? 700 : 400;
    font.italic = (record.style & kFontItalic) ? 1 : 0;
    font.underline = (record.style & kFontUnderline) ? 1 : 0;
    font.strikeOut = (record.style & kFontStrikeOut) ? 1 : 0;
    // With several rotation bits set the last test wins: 180 degrees over 270 over 90.
    if (record.style & kFontRotate90) font.escapement = 900;
    if (record.style & kFontRotate270) font.escapement = 2700;
    if (record.style & kFontRotate180) font.escapement = 1800;
    font.faceName = FaceName(record.face);
    font.height = record.height ? record.height : (DefaultFontSize ? DefaultFontSize : 12);
    font.charSet = SystemKeyboardType == 7 ? 128 : 1;
}

void LogFontToRecord(FontRecord& record, const LogicalFont& font) {
    uint8_t style = font.weight == 700 ? kFontBold : 0;
    if (font.underline) style |= kFontUnderline;
    if (font.italic) style |= kFontItalic;
    if (font.strikeOut) style |= kFontStrikeOut;
    if (font.escapement == 900) style |= kFontRotate90;
    if (font.escapement == 2700) style |= kFontRotate270;
    record.style = style;
    record.height = static_cast<int16_t>(font.height);
    record.face = static_cast<uint16_t>(FontFaceIndex(font.faceName.c_str()));
}

int PointsToLogicalHeight(int points) {
    // At 96 pixels per inch, 12 points give 12 * 96 / 72 = 16, returned as -16.
    return -static_cast<int>(std::lround(static_cast<double>(points) * ScreenPixelsPerInch / 72.0));
}

int LogicalHeightToPoints(int height) {
    // The resolution test also keeps the division below from dividing by zero.
    if (height > 0 || ScreenPixelsPerInch <= 0) return height;
    return static_cast<int>(std::lround(-static_cast<double>(height) * 72.0 / ScreenPixelsPerInch));
}

}  // namespace ob7
