// Zoom factors read from circuit files: a value that is no zoom step, however large or
// not a number at all, opens as 1 (a sanitizer build once saw it cast out of range).

#include "circuit/document_files.h"
#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ob7;
using namespace ob7::test;

namespace {

TEST(ZoomValues, HostileScalesOpenAsOne)
{
    ScratchFolder folder;
    const std::string path = folder.File("zoom.cir");
    for (const char* value : {"1e300", "-1e300", "nan", "inf", "4"}) {
        SCOPED_TRACE(value);
        std::ofstream(path, std::ios::binary) << "[Main]\nFileType=CIR\nVersion=7.0\n[Schematic]\nScale=" << value
                                              << "\n[Page]\nName=Main\nScale 0=" << value << "\nScale 3=" << value
                                              << "\n";
        CircuitDocument doc;
        ASSERT_EQ(LoadCircuitDocument(doc, path, kLoadQuiet | kLoadNoNumbering), 0);
        const double expected = std::string(value) == "4" ? 4.0 : 1.0;
        EXPECT_EQ(doc.schematic.scale, expected);
        ASSERT_EQ(doc.pages.size(), 1u);
        EXPECT_EQ(doc.pages[0].zoom[0], expected);
        EXPECT_EQ(doc.pages[0].zoom[3], expected);
    }
}

}  // namespace
