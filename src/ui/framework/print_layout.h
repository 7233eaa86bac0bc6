#pragma once
// The print layout: during an analysis the active circuit's schematic pages and the open
// plot windows share one printer sheet, each in a rectangle kept as fractions of the
// sheet (per analysis). The "Printer Preview" dialog shows the sheet, lets the user pick
// the items, move, resize, stack and tile them, and prints it; a plot window's own Print
// prints the same layout without the dialog.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/geometry.h"

namespace platform {
class Dialog;
class DrawContext;
class Region;
class Window;
}

namespace ob7 {

class CDraw;
class CDrawContext;

// One item of the layout: a window, or one page of the active schematic.
struct PrintLayoutItem {
    int32_t* selected = nullptr;   // the item is printed
    double* place = nullptr;       // left, top, right, bottom: fractions 0..1 of the sheet
    platform::Rect pixels{};       // where it was drawn last (preview or sheet pixels)
    CDraw* view = nullptr;
    int page = 0;
};

// Built when the dialog opens (or a plot window prints) and freed when it closes.
extern std::vector<PrintLayoutItem> PrintLayoutList;
// While the items are drawn: the pixels an inch of the sheet takes (the printer's
// resolution, or less in the preview), so that texts keep their type size on paper.
extern double PrintLayoutPixelsPerInch;

// The analysis the layout rectangles are kept for: the active one, else transient.
int PrintLayoutAnalysis();

// Fills the list from the open windows (ViewList order); an unset rectangle becomes the
// whole sheet. With a dialog its list (155) gets one line an item, selected as the items
// are. The number of items.
int BuildPrintLayoutList(platform::Dialog* dialog);
// Columns and rows for the selected items, column after column (see the .cpp).
void TileLayout(platform::Dialog* dialog);
// Prints the selected items on one sheet: nothing without a selected item, or when the
// print dialog is cancelled. True when a sheet was printed.
bool PrintLayout(platform::Window* owner);
// The clip region of an item being drawn at its pixel rectangle: that rectangle less the
// rectangles of the selected items after it in the list (they are drawn over it).
void BuildClipRegion(platform::Region& region, const CDraw& view, int page);
// File/Print Preview of the drawing windows during an analysis: the "Printer Preview"
// dialog; every view is repainted afterwards.
void ShowPrinterPreview(CDraw* owner);
// A plot window's own print: the layout built with the window selected on it. Whether
// other items are selected too.
bool BuildPrintLayoutFor(CDraw& view);
// File/Print of a plot window: the layout with the window on it, printed; the list is
// freed.
void PrintWindowLayout(CDraw& view);
// Draws into a rectangle of the sheet what `paint` draws into a window of the same size
// in inches on the screen, scaled down (or up) to the rectangle, so that the window's
// texts keep their type size on paper.
void DrawAtScreenSize(CDrawContext& context, const platform::Rect& rect,
                      const std::function<void(platform::DrawContext&, const platform::Rect&)>& paint);

}  // namespace ob7
