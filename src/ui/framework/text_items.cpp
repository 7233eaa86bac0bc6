/*
 * Splits texts into lines and paints them at a box in one of three modes. Normal writes straight
 * to the target and Erase only fills the grown box. XOR first draws the letters on an image of
 * their own, the size of the box, and then combines that with the target.
 */
#include "ui/framework/text_items.h"

#include <algorithm>

#include "platform/image.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

// There is at least one line, even for an empty text, and a break at the end adds an empty line.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

namespace {

void WriteLines(platform::DrawContext& dc, Point at, const std::string& text) {
    const int height = dc.GetTextMetrics().height;
    for (const std::string& line : TextLines(text)) {
        dc.TextOut(at, line);
        at.y += height;
    }
}

}  // namespace

void DrawTextItem(platform::DrawContext& dc, const Rect& box, const std::string& text, TextPaint mode,
                  int eraseMargin) {
    // The corners may come in either order; the sizes and margins below need left before right and
    // top before bottom.
    const Rect r{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                 std::max(box.top, box.bottom)};
    if (mode == TextPaint::Erase) {
        const int grow = 3 + eraseMargin;
        dc.Rectangle(Rect{r.left - grow, r.top - grow, r.right + grow + 1, r.bottom + grow + 1});
        return;
    }
    if (mode == TextPaint::Normal) {
        WriteLines(dc, Point{r.left, r.top}, text);
        return;
    }
    // The letters in white on black, laid over the picture in XOR.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    platform::Image letters(r.Width(), r.Height(), platform::Rgb(0, 0, 0));
    {
        platform::DrawContext mask(letters);
        mask.SetFont(dc.GetFont());
        mask.SetTextColor(platform::Rgb(255, 255, 255));
        mask.SetBkOpaque(false);
        mask.SetSmoothing(false);
        WriteLines(mask, Point{0, 0}, text);
    }
    // Black leaves the target's pixels alone and white inverts them, so the same call again
    // restores the picture.
    dc.BitBlt(Point{r.left, r.top}, letters, Rect{0, 0, r.Width(), r.Height()}, platform::RasterOp::Xor);
}

}  // namespace ob7
