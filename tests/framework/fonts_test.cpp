/*
 * Runs the font sheet from a queued script that turns to the colour page, clicks one item and
 * closes with button 1, after which the caller's record must hold the new colour.
 */
#include <gtest/gtest.h>

#include "framework_fixture.h"
#include "platform/automation.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/fonts.h"

using namespace ob7;

TEST(Fonts, FontSheetOnARecordEditsItsColourByte) {
    MainFrame();
    FontRecord record;
    DefaultFontRecord(record);
    record.color = 4;
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        // Unchecked cast: it relies on RunFontSheet showing a CFontProp.
        auto& sheet = static_cast<CFontProp&>(d);
        EXPECT_EQ(sheet.Template().caption, "Font And Color");
        sheet.SetActivePage(1);
        platform::automation::ClickItem(sheet.colourPage, 19812);
        platform::automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(RunFontSheet(nullptr, record, kEditFont | kEditColour), 1);
    EXPECT_EQ(record.color, 12);
}
