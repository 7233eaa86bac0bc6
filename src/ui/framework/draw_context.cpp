#include "ui/framework/draw_context.h"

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

}  // namespace ob7
