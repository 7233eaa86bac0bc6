// Where each pane of each page stood: a file's scroll positions and zooms open as the
// pane's view; panes the file says nothing about have none (the window fits them); files
// before 7.0 give every pane the schematic's one zoom; only panes with a view are written.

#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "circuit_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ob7;
using namespace ob7::test;

namespace {

struct PaneCase {
    const char* name;
    const char* file;
    int page;
    double zoom[4];
    int scrollX[4], scrollY[4];
    bool hasView[4];
    double schematicScale;
};

const PaneCase kCases[] = {
    {"7.0: each pane its own",
     "[Main]\nFileType=CIR\nVersion=7.0\n[Schematic]\nScale=1\n[Page]\nIndex=0\nName=A\n"
     "[Page]\nIndex=1\nName=B\nSB 1=96,40\nScale 1=2\nScale 3=0.5\nSB 4=8,8\nScale 12=4\n",
     1, {1, 2, 1, 0.5}, {0, 96, 0, 0}, {0, 40, 0, 0}, {false, true, false, true}, 1},
    {"7.0 without page keys: no view",
     "[Main]\nFileType=CIR\nVersion=7.0\n[Schematic]\nScale=2\n[Page]\nName=A\nGrid=10,10\n",
     0, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {false, false, false, false}, 2},
    {"6.0: the schematic zoom everywhere",
     "[Main]\nFileType=CIR\nVersion=6.0\n[Schematic]\nScale=2.66\n[Page]\nName=A\nSB 3=16,24\n",
     0, {8.0 / 3, 8.0 / 3, 8.0 / 3, 8.0 / 3}, {0, 0, 0, 16}, {0, 0, 0, 24}, {true, true, true, true}, 8.0 / 3},
};

TEST(PaneViews, FileKeysOpenAsPaneViews)
{
    ScratchFolder folder;
    const std::string path = folder.File("views.cir");
    for (const PaneCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.file;
        CircuitDocument doc;
        ASSERT_EQ(LoadCircuitDocument(doc, path, kLoadQuiet | kLoadNoNumbering), 0);
        ASSERT_GT(doc.pages.size(), static_cast<size_t>(c.page));
        const PageRecord& p = doc.pages[static_cast<size_t>(c.page)];
        for (int pane = 0; pane < 4; ++pane) {
            SCOPED_TRACE(pane);
            EXPECT_EQ(p.zoom[pane], c.zoom[pane]);
            EXPECT_EQ(p.scrollX[pane], c.scrollX[pane]);
            EXPECT_EQ(p.scrollY[pane], c.scrollY[pane]);
            EXPECT_EQ(p.hasView[pane], c.hasView[pane]);
        }
        // The schematic's own zoom stays as the file gives it.
        EXPECT_EQ(doc.schematic.scale, c.schematicScale);
    }
}

TEST(PaneViews, OnlyPanesWithAViewAreWritten)
{
    CircuitDocument doc;
    doc.pages.resize(2);
    doc.pages[0].name = "A";
    doc.pages[1].name = "B";
    doc.pages[1].hasView[2] = true;
    doc.pages[1].zoom[2] = 4.0 / 3;
    doc.pages[1].scrollX[2] = 800;
    doc.pages[1].hasView[3] = true;  // at the origin, zoom 1
    doc.pages[0].zoom[0] = 2;        // no view: not written
    std::string text;
    CircuitFile stream;
    ASSERT_EQ(stream.Compose(doc, kCircuitVersion70, text), 0);
    const std::string pageA = text.substr(text.find("[Page]"), text.find("[Page]", text.find("[Page]") + 1) - text.find("[Page]"));
    const std::string pageB = text.substr(text.find("Name=B"));
    EXPECT_EQ(pageA.find("Scale"), std::string::npos) << pageA;
    EXPECT_EQ(pageA.find("SB "), std::string::npos) << pageA;
    EXPECT_NE(pageB.find("\nSB 2=800,0\nScale 2=1.333333333333333\nScale 3=1\nGrid="), std::string::npos) << pageB;
    // And back: the two panes have their views, the others none.
    CircuitDocument back;
    CircuitFile reader;
    ASSERT_EQ(reader.Parse(text, back, kLoadQuiet), 0);
    ASSERT_EQ(back.pages.size(), 2u);
    const PageRecord& b = back.pages[1];
    EXPECT_EQ(b.zoom[2], 4.0 / 3);
    EXPECT_EQ(b.scrollX[2], 800);
    EXPECT_TRUE(b.hasView[2] && b.hasView[3]);
    EXPECT_FALSE(b.hasView[0] || b.hasView[1] || back.pages[0].hasView[0]);
    EXPECT_EQ(back.pages[0].zoom[0], 1.0);
}

}  // namespace
