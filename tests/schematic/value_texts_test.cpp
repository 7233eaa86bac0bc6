// The text of an operating-point entry: currents without their sign, powers with theirs
// on lines of their own with the region name last, and nothing for what is hidden.
#include <gtest/gtest.h>

#include "schematic/value_texts.h"

using namespace ob7;

// Feeds a table of entries through ValueEntryText and compares the whole returned string, so line
// order, separators and empty results are checked along with the numbers.
TEST(ValueTexts, EntryTextsByKindAndSwitch) {
    struct Case {
        const char* name;
        int flags;
        // The first value is the current or the first power, the second the stored power: 1.5e-3
        // and 2e-6 give "pd=1.5m" and "ps=2u".
        double a, b;
        // In these rows 2 reads ON, 3 OFF and 5 ZENER, while 9 has no name and adds no text.
        int region;
        // Switches for the whole call; an entry's own flag, such as VE_CURRENT_OFF, hides its text
        // even when these are true.
        bool currents, power, conditions;
        const char* text;
    } const cases[] = {
        {"a current of -2 mA without its sign", VE_CURRENT, -2e-3, 0, 0, true, true, true, "2m"},
        {"currents switched off", VE_CURRENT, 1e-3, 0, 0, false, true, true, ""},
        {"the series duplicate", VE_CURRENT | VE_DUPLICATE, 1e-3, 0, 0, true, true, true, ""},
        {"ShowCurrent off", VE_CURRENT | VE_CURRENT_OFF, 1e-3, 0, 0, true, true, true, ""},
        {"a zener diode: three lines", VE_DISSIPATED | VE_STORED | VE_REGION, 1.5e-3, 2e-6, 5, true, true, true,
         "pd=1.5m\r\nps=2u\r\nZENER"},
        {"all powers zero", VE_DISSIPATED | VE_STORED, 0, 0, 0, true, true, true, ""},
        {"a source keeps the sign of its power", VE_GENERATED, -21.5e-3, 0, 0, true, true, true, "pg=-21.5m"},
        {"the region alone with powers off", VE_DISSIPATED | VE_REGION, 1e-3, 0, 2, true, false, true, "ON"},
        {"ShowCondition off", VE_DISSIPATED | VE_REGION | VE_REGION_OFF, 1e-3, 0, 2, true, true, true, "pd=1m"},
        {"ShowPower off", VE_DISSIPATED | VE_REGION | VE_POWER_OFF, 1e-3, 0, 3, true, true, true, "OFF"},
        {"an unknown region", VE_REGION, 0, 0, 9, true, true, true, ""},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ doesn't stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(c.name);
        OperatingPointEntry e;
        e.flags = c.flags;
        e.a = c.a;
        e.b = c.b;
        e.region = c.region;
        EXPECT_EQ(ValueEntryText(e, c.currents, c.power, c.conditions, 3, 0), c.text);
    }
}
