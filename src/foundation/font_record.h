#pragma once
// FontRecord: the six-byte font of every text the program draws. Its face is an index
// into the one FaceNameTable, so records stay small and files store face names.

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace ob7 {

// Style bits of a FontRecord.
enum FontStyle : uint8_t {
    kFontUnderline = 0x1, kFontItalic = 0x2, kFontBold = 0x4, kFontStrikeOut = 0x8,
    kFontRotate90 = 0x10, kFontRotate270 = 0x20, kFontRotate180 = 0x40,
};

struct FontRecord {
    int16_t height = 0;  // font size; 0 means DefaultFontSize
    uint16_t face = 0;   // index into FaceNameTable
    uint8_t style = 0;   // FontStyle bits
    uint8_t color = 0;   // colour slot
    bool operator==(const FontRecord&) const = default;
};
static_assert(sizeof(FontRecord) == 6);

// Longest face name kept (longer names are cut).
inline constexpr int kMaxFaceName = 31;

// The index of a face name, compared without regard to case; a new name is appended.
int FontFaceIndex(const char* faceName);
// The face name of an index ("" for an index not in the table).
const char* FaceName(int index);
// Number of names in the table.
int FaceNameCount();

// The size used for records of height 0 (12 when it is 0 too).
extern int16_t DefaultFontSize;
// The keyboard type the system reported at start-up; 7 (Japanese) selects SHIFTJIS.
extern int SystemKeyboardType;
// Vertical pixels per inch of the screen, set by the platform layer (96 headless).
extern int ScreenPixelsPerInch;

// Height DefaultFontSize, style 0, colour 0, face "Arial".
void DefaultFontRecord(FontRecord& record);

// The system-neutral description of a font to be created.
struct LogicalFont {
    int32_t height = 0;
    int32_t escapement = 0;  // tenths of a degree
    int32_t weight = 0;      // 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;     // 1 default, 128 SHIFTJIS
    uint8_t pitchAndFamily = 0;
    std::string faceName;
};

void FontRecordToLogFont(const FontRecord& record, LogicalFont& font);
// The colour of `record` is left as it was.
void LogFontToRecord(FontRecord& record, const LogicalFont& font);

// -(points * ScreenPixelsPerInch / 72), rounded; and back (a positive height is
// returned unchanged).
int PointsToLogicalHeight(int points);
int LogicalHeightToPoints(int height);

}  // namespace ob7
