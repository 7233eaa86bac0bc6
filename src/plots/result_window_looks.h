#pragma once
// The looks new 3-D and Monte Carlo histogram windows start with: the program's defaults
// for them (the Default Properties sheet, the settings profile), installed by the program
// once it has them. Until then a new window keeps its own.

#include "foundation/font_record.h"
#include "foundation/number_format.h"

namespace ob7 {

class CG3DDraw;
class CMCDraw;

// Colours are colour slots; the fonts carry the colours of their texts.
struct SurfaceLook {
    int windowBackground = 0, select = 0, selectBox = 0, grid = 0, planes[3] = {}, wireGrid = 0;
    FontRecord font, objectFont;
    int patchColour = 0;  // PatchColour
    NumberFormatSpec scale[3], value[3];
    int slopeMethod = 0;
};

struct HistogramLook {
    int windowBackground = 0, select = 0, selectBox = 0, grid = 0, graphBackground = 0, barFront = 0, barSide = 0;
    FontRecord font, objectFont;
};

void InstallResultWindowLooks(const SurfaceLook& surface, const HistogramLook& histogram);
// A new window takes the installed look, when there is one.
void TakeInstalledLook(CG3DDraw& view);
void TakeInstalledLook(CMCDraw& view);

}  // namespace ob7
