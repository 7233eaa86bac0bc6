#include "ui/framework/draw_context.h"

#include <algorithm>
#include <cmath>

#include "foundation/font_record.h"
#include "ui/framework/colour_slots.h"

namespace ob7 {

using platform::DeviceKind;

void CDrawContext::Attach(platform::DrawContext* dc) {
    dc_ = dc;
    paletteDevice = 0;
    monochrome = 0;
    technology = DeviceKind::Memory;
    if (!dc) return;
    technology = dc->Kind();
    monochrome = dc->IsMonochrome() ? 1 : 0;
    // Windows resolve user colours through the palette, so that a changed user colour
    // shows in every window once it repaints; images, pictures and pages get RGB.
    paletteDevice = technology == DeviceKind::Display ? 1 : 0;
}

platform::Brush CDrawContext::GetBrushEntry(int slot) const { return SlotBrush(*this, slot); }

void CDrawContext::SelectSlotBrush(int slot) {
    if (dc_) dc_->SetBrush(GetBrushEntry(slot));
}

int ScalePenWidthForDevice(const CDrawContext& dc, int width) {
    if (width <= 1) return 1;
    const platform::DrawContext* d = dc.Dc();
    if (dc.technology != DeviceKind::Printer || !d) return width;
    const platform::Point origin = d->LogicalToDevice(platform::Point{0, 0});
    const platform::Point unit = d->LogicalToDevice(platform::Point{1000, 1000});
    if (unit.x - origin.x != 1000 || unit.y - origin.y != 1000) return width;
    return static_cast<int>(std::ceil(static_cast<double>(width) * d->DpiX() / std::max(ScreenPixelsPerInch, 1)));
}

}  // namespace ob7
