#pragma once
// Texts of several lines in a box, as the drawing windows paint them: drawn, drawn in
// XOR for an image that follows the mouse (drawn again at the same place it is gone), or
// erased, their box filled before they move.

#include <string>
#include <vector>

#include "platform/draw_context.h"

namespace ob7 {

enum class TextPaint { Normal = 0, Xor = 2, Erase = 4 };

// The lines of a text: CR, LF or CR LF between them.
std::vector<std::string> TextLines(const std::string& text);

// The text from the box's top left corner, each line below the last, in the selected
// font and text colour. XOR inverts the pixels under the letters. Erase fills the box,
// grown by 3 pixels and the margin on every side, with the selected pen and brush.
void DrawTextItem(platform::DrawContext& dc, const platform::Rect& box, const std::string& text, TextPaint mode,
                  int eraseMargin = 0);

}  // namespace ob7
