/*
 * Turns selected grid texts into one string and such a string back into new grid texts. The "+"
 * written after each inner line feed is what lets the splitter join those lines again. Building
 * the grid texts goes through the splitter, then gives each piece the same font and its own row.
 */
#include "schematic/grid_text_clipboard.h"

#include "circuit/circuit_document.h"
#include "foundation/font_record.h"

#include <algorithm>

namespace ob7 {

std::string GridTextsToText(const std::vector<std::unique_ptr<GridText>>& texts)
{
    std::string out;
    for (const auto& t : texts) {
        if (!(t->state & 1))
            continue;
        // The break comes before each text, so the result starts with an empty line, which the
        // splitter skips. Texts "a" and "b\r\nc" give "\r\na\r\nb\r\n+c".
        out += "\r\n";
        for (char c : t->text) {
            out += c;
            if (c == '\n')
                out += '+';
        }
    }
    return out;
}

// Inner breaks come back as CR LF even if they were LF alone. A "+" line with no text before it is
// kept as a text of its own, plus sign included.
std::vector<std::string> SplitClipboardText(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // A start equal to the size is still allowed, so a final line feed yields one last empty line,
    // and the break below ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r')
            line.pop_back();
        // Empty lines part texts; a "+" line continues the text before it.
        if (!line.empty() && line[0] == '+' && !pieces.empty())
            pieces.back() += "\r\n" + line.substr(1);
        else if (!line.empty())
            pieces.push_back(std::move(line));
        if (last)
            break;
        start = end + 1;
    }
    return pieces;
}

std::vector<std::unique_ptr<GridText>> GridTextsFromText(const std::string& text, const FontRecord& font, int page)
{
    std::vector<std::unique_ptr<GridText>> texts;
    // The font's size in points (a record of height 0 has the default size, 12 when that
    // is unset); each text takes at least one row.
    int height = font.height < 0 ? -font.height : font.height;
    if (height == 0)
        height = DefaultFontSize ? DefaultFontSize : 12;
    // Rounded up to whole rows of 8: height 12 gives 2 rows. As y moves on before it is used, the
    // texts then stand at rows 3, 5, 7.
    const int rows = std::max(1, (height + 7) / 8);
    int32_t y = 1;
    for (std::string& piece : SplitClipboardText(text)) {
        auto t = std::make_unique<GridText>();
        t->state = 1;
        t->style.colour = kNoColor;
        t->style.fillColour = kNoColor;
        t->style.weight = 1;
        t->editorField = -1;
        t->page = static_cast<int16_t>(page);
        t->font = ToFontRef(font);
        t->text = std::move(piece);
        UpdateNodeLabelFlag(*t);
        y += rows;
        t->x = 0;
        t->y = y;
        texts.push_back(std::move(t));
    }
    return texts;
}

}  // namespace ob7
