/*
 * Holds one surface look and one histogram look for the whole program and copies them into views
 * on request. Installing replaces both looks but touches no view, so a view shows a new look only
 * after its TakeInstalledLook overload runs again. Each overload reads its own store and leaves
 * the view as it was while that store is empty.
 */
#include "plots/result_window_looks.h"

#include <algorithm>
#include <optional>

#include "plots/histogram_window.h"
#include "plots/surface_window.h"

namespace ob7 {

namespace {

// Empty means nothing was installed, which a look full of zeros could not express.
std::optional<SurfaceLook>& SurfaceStore() {
    static std::optional<SurfaceLook> look;
    return look;
}

std::optional<HistogramLook>& HistogramStore() {
    static std::optional<HistogramLook> look;
    return look;
}

// What a 3-D window and a histogram take alike: the window's background, fonts,
// selection and grid colours.
template <class View, class Look>
void TakeWindowLook(View& view, const Look& look) {
    // Going through the base reaches the window's own backgroundColour even where the view class
    // has a member of that name, which the histogram overload sets to the graph background.
    CDraw& window = view;
    window.backgroundColour = look.windowBackground;
    view.windowFont = look.font;
    view.objectFont = look.objectFont;
    view.selectionColour = look.select;
    view.selectBoxColour = look.selectBox;
    view.gridColour = look.grid;
}

}  // namespace

void InstallResultWindowLooks(const SurfaceLook& surface, const HistogramLook& histogram) {
    SurfaceStore() = surface;
    HistogramStore() = histogram;
}

void TakeInstalledLook(CG3DDraw& view) {
    if (!SurfaceStore()) return;
    const SurfaceLook& look = *SurfaceStore();
    TakeWindowLook(view, look);
    view.backgroundX = look.planes[0];
    view.backgroundY = look.planes[1];
    view.backgroundZ = look.planes[2];
    view.wireGridColour = look.wireGrid;
    // Out-of-range settings go to the nearest end: 7 becomes 5, -1 becomes 0.
    view.patchColour = std::clamp(look.patchColour, 0, 5);
    for (int axis = 0; axis < 3; ++axis) {
        view.scaleFormat[axis].spec = look.scale[axis];
        view.valueFormat[axis].spec = look.value[axis];
    }
    view.slopeMethod = std::clamp(look.slopeMethod, 0, 2);
}

void TakeInstalledLook(CMCDraw& view) {
    if (!HistogramStore()) return;
    const HistogramLook& look = *HistogramStore();
    TakeWindowLook(view, look);
    view.backgroundColour = look.graphBackground;
    view.foreColour = look.barFront;
    view.shadowColour = look.barSide;
}

}  // namespace ob7
