/*
 * Works out what text each attribute of a part displays and where that text stands beside the
 * symbol. LayoutAttrTexts takes each node's text from AttrDisplayText, measures it in the node's
 * own font, stores an offset in the node and moves down by the line height. Temporary attributes
 * are removed by a separate call, which the layout does not make itself.
 */
#include "schematic/attribute_layout.h"

#include "libraries/component_def.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/fonts.h"

#include <algorithm>

namespace ob7 {

std::string AttrDisplayText(const AttrNode& node)
{
    const uint16_t flags = node.flags ? node.flags : static_cast<uint16_t>(AF_SHOW_VALUE);
    const bool name = (flags & AF_SHOW_NAME) && (node.id != 0 || !node.userName.empty());
    const bool value = flags & AF_SHOW_VALUE;
    std::string text = name ? node.Name() : std::string();
    if (name && value)
        text += "=";
    if (value)
        text += node.value;
    return text;
}

void LayoutAttrTexts(CircuitObject& part)
{
    if (!part.def)
        return;
    const int16_t* label = part.def->labelOffsets;
    const bool odd = part.rotation & 1;
    const int32_t x = odd ? label[2] : label[0];
    int32_t lines[2] = {label[1], label[3]};
    // Odd rotations use the second pair of label offsets, even ones the first.
    int32_t& y = lines[odd ? 1 : 0];
    platform::Image scratch(1, 1);
    platform::DrawContext dc(scratch);
    for (AttrNode& node : part.attrs) {
        const std::string text = AttrDisplayText(node);
        // A node with nothing to show takes up no line.
        if (text.empty()) {
            node.SetOffset(0, 0);
            continue;
        }
        dc.SetFont(CreateFontFromRecord(ToFontRecord(node.font)));
        const platform::TextMetrics metrics = dc.GetTextMetrics();
        const int32_t h = metrics.height + metrics.externalLeading;
        const int32_t w = dc.TextExtent(text).cx;
        int32_t ox = 0, oy = 0;
        // Mirrored directions subtract the text's own size: with x = 10, y = 5, w = 40 and h = 12,
        // rotation 2 gives (-50, -17).
        switch (part.rotation) {
        case 0: case 1: ox = x; oy = y; break;
        case 2: case 3: ox = -x - w; oy = -(y + h); break;
        case 4: case 5: ox = x; oy = -(y + h); break;
        case 6: case 7: ox = -x - w; oy = y; break;
        default: break;
        }
        node.SetOffset(ox, oy);
        lines[0] += h;
        lines[1] += h;
    }
    part.attrsChanged = 1;
}

void DropHiddenAttrs(CircuitObject& part)
{
    if (part.kind == OK_COMPONENT)
        std::erase_if(part.attrs, [](const AttrNode& a) { return a.flags & kAttrTemporary; });
}

}  // namespace ob7
