#pragma once
// Font records made into drawing fonts, and the font dialog run on a record.

#include "foundation/font_record.h"
#include "platform/draw_context.h"

namespace platform {
class Window;
}

namespace ob7 {

// The drawing font of a record (size in points, face, style bits, rotation).
platform::Font CreateFontFromRecord(const FontRecord& record);
// The record of a drawing font; the colour stays.
void FontToRecord(const platform::Font& font, FontRecord& record);
// A new record of a drawing font with the given colour.
FontRecord FontRecordOf(const platform::Font& font, int colour);
// The font dialog on a record; true on OK with the record changed (colour kept).
bool RunFontDialogOnRecord(platform::Window* parent, FontRecord& record);

// The program's font sheet on a record: what = 1 the font, 2 the colour (the record's
// colour byte), 3 both. 1 on OK, else 0.
enum : int { kEditFont = 1, kEditColour = 2 };
int RunFontSheet(platform::Window* parent, FontRecord& record, int what);

}  // namespace ob7
