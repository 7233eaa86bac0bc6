#pragma once
// CDrawContext: the small wrapper every window draws through. It knows whether the
// device is monochrome, what kind of device it is and whether colours go through the
// program palette, and selects the pens and brushes of the colour slots in the form
// that suits the device.

#include <string>

#include "platform/draw_context.h"

namespace ob7 {

class CDrawContext {
public:
    CDrawContext() = default;
    explicit CDrawContext(platform::DrawContext* dc) { Attach(dc); }

    // Binds to a platform context (which stays the caller's); null leaves the flags 0.
    void Attach(platform::DrawContext* dc);
    platform::DrawContext* Dc() const { return dc_; }

    platform::DeviceKind technology = platform::DeviceKind::Memory;
    int monochrome = 0;     // the device shows two colours
    int paletteDevice = 0;  // user colours are resolved through the program palette

    void SelectSlotBrush(int slot);
    platform::Brush GetBrushEntry(int slot) const;

private:
    platform::DrawContext* dc_ = nullptr;
};

// A pen width for the device: a printed page of more pixels to the inch than the screen
// gets pens as wide as they show on the screen, unless it maps its own units (those
// scale their pens themselves). A width of 1 or less stays one pixel, the finest line.
int ScalePenWidthForDevice(const CDrawContext& dc, int width);

}  // namespace ob7
