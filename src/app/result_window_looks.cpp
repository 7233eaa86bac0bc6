/*
 * Copies the present display items and plot settings into one look for surface windows and one for
 * histogram windows, then installs both together. Colours and fonts are found by their position in
 * DisplayFontTable, so the enum has to follow the table's order.
 */
#include "app/result_window_looks.h"

#include "app/display_fonts.h"
#include "app/settings_profile.h"
#include "plots/result_window_looks.h"

namespace ob7 {

namespace {

// The display items of the two windows, in the table's order.
enum : int {
    // The first name takes its value from the table and the rest count up from it, so inserting
    // one shifts every slot after it.
    kMcWindowBackground = kFontFirstMonteCarlo, kMcFont, kMcObject, kMcSelect, kMcSelectBox, kMcGrid,
    kMcGraphBackground, kMcBarFront, kMcBarSide,
    k3DWindowBackground, k3DFont, k3DObject, k3DSelect, k3DSelectBox, k3DGridLines, k3DPlaneX, k3DPlaneY, k3DPlaneZ,
    k3DWireGrid
};
static_assert(k3DFont == int{kFont3D} && kMcFont == int{kFontMonteCarlo} && k3DWireGrid + 1 == int{kFontFirstText});

int ColourOf(int slot) { return DisplayFontTable[static_cast<size_t>(slot)].color; }

}  // namespace

void PassResultWindowLooksOn() {
    SurfaceLook s;
    s.windowBackground = ColourOf(k3DWindowBackground);
    s.font = DisplayFontTable[k3DFont];
    s.objectFont = DisplayFontTable[k3DObject];
    s.select = ColourOf(k3DSelect);
    s.selectBox = ColourOf(k3DSelectBox);
    s.grid = ColourOf(k3DGridLines);
    // Index 2 holds the 3-D formats. k3DPlaneX + 1 has to be k3DPlaneY, so the three planes must
    // stay consecutive.
    for (int axis = 0; axis < 3; ++axis) {
        s.planes[axis] = ColourOf(k3DPlaneX + axis);
        s.scale[axis] = PlotFormats.scale[2][axis];
        s.value[axis] = PlotFormats.value[2][axis];
    }
    s.wireGrid = ColourOf(k3DWireGrid);
    s.patchColour = PlotFormats.patchColour;
    s.slopeMethod = PlotFormats.slope[1];
    HistogramLook h;
    h.windowBackground = ColourOf(kMcWindowBackground);
    h.font = DisplayFontTable[kMcFont];
    h.objectFont = DisplayFontTable[kMcObject];
    h.select = ColourOf(kMcSelect);
    h.selectBox = ColourOf(kMcSelectBox);
    h.grid = ColourOf(kMcGrid);
    h.graphBackground = ColourOf(kMcGraphBackground);
    h.barFront = ColourOf(kMcBarFront);
    h.barSide = ColourOf(kMcBarSide);
    InstallResultWindowLooks(s, h);
}

}  // namespace ob7
