/*
 * Converts between stored font records and the platform's drawing fonts, going through a
 * LogicalFont both ways, and runs the two font dialogs on a record. The plain dialog works on a
 * converted copy that is written back on OK, while the font sheet is given pointers into the
 * record itself.
 */
#include "ui/framework/fonts.h"

#include <algorithm>

#include "platform/file_dialog.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

platform::Font CreateFontFromRecord(const FontRecord& record) {
    LogicalFont logical;
    FontRecordToLogFont(record, logical);
    platform::Font font;
    // An empty face name leaves the face that platform::Font starts with.
    if (!logical.faceName.empty()) font.face = logical.faceName;
    font.height = logical.height;
    font.weight = logical.weight;
    font.italic = logical.italic != 0;
    font.underline = logical.underline != 0;
    font.escapement = logical.escapement;
    return font;
}

void FontToRecord(const platform::Font& font, FontRecord& record) {
    LogicalFont logical;
    FontRecordToLogFont(record, logical);  // keeps what the drawing font does not carry
    logical.faceName = font.face;
    logical.height = font.height;
    logical.weight = font.weight;
    logical.italic = font.italic ? 1 : 0;
    logical.underline = font.underline ? 1 : 0;
    logical.escapement = font.escapement;
    LogFontToRecord(record, logical);
}

FontRecord FontRecordOf(const platform::Font& font, int colour) {
    // Zeroed first, because FontToRecord reads the old record before it overwrites the parts a
    // drawing font has.
    FontRecord record{};
    FontToRecord(font, record);
    record.color = static_cast<uint8_t>(colour);
    return record;
}

bool RunFontDialogOnRecord(platform::Window* parent, FontRecord& record) {
    platform::Font font = CreateFontFromRecord(record);
    if (!platform::RunFontDialog(parent, font)) return false;
    FontToRecord(font, record);
    return true;
}

int RunFontSheet(platform::Window* parent, FontRecord& record, int what) {
    static RememberedPosition position;
    // A null pointer stands for the part that what leaves out: with what = 2 the sheet gets no
    // font record, just the colour byte.
    CFontProp sheet(parent, (what & kEditFont) ? &record : nullptr, 0, (what & kEditColour) ? &record.color : nullptr,
                    &position);
    return sheet.DoModal() == 1 ? 1 : 0;
}

}  // namespace ob7
