// The system clipboard's text turned into grid texts, as Paste onto a schematic takes
// text copied in a text area: no crash, and the grid texts written back as clipboard text
// read back as the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "schematic/grid_text_clipboard.h"

using namespace ob7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FontRecord font;
    font.height = static_cast<int16_t>(size ? data[0] % 40 - 8 : 0);
    const auto texts = GridTextsFromText(text, font, 0);
    int32_t y = 0;
    for (const auto& t : texts) {
        if (t->text.empty() || !(t->state & 1) || t->y <= y)
            std::abort();
        y = t->y;
    }
    const auto again = GridTextsFromText(GridTextsToText(texts), font, 0);
    if (again.size() != texts.size())
        std::abort();
    for (size_t i = 0; i < texts.size(); ++i)
        if (again[i]->text != texts[i]->text || again[i]->y != texts[i]->y)
            std::abort();
    return 0;
}
