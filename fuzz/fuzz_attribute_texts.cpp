// The texts the attribute dialog takes apart: a source's VALUE split into its DC, AC and
// waveform fields and written again, and a macro's parameter list. No crash; a value
// written from its fields reads back as the same fields and is written the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "circuit/macro_attributes.h"
#include "schematic/source_value_text.h"

using namespace ob7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string once = ComposeSourceValue(ParseSourceValue(text));
    if (once.size() > 2 * text.size() + 64)
        std::abort();
    const std::string twice = ComposeSourceValue(ParseSourceValue(once));
    // Field texts longer than a field holds are cut when written, which may cut an
    // expression open; below that the written form is a fixed point.
    bool short_fields = text.find_first_of("{}") == std::string::npos;
    for (size_t p = 0, n = 0; p <= text.size() && short_fields; ++p, ++n) {
        if (p == text.size() || text[p] == ' ' || text[p] == ',' || text[p] == '(' || text[p] == ')' || text[p] == '\t' ||
            text[p] == '\n' || text[p] == '\r' || text[p] == '\f' || text[p] == '\v')
            n = 0;
        short_fields = n < 90;
    }
    if (short_fields && twice != once)
        std::abort();
    for (int format = -1; format < kFormatCount; ++format)
        for (int field = 0; field < 7; ++field)
            (void)SourceFieldLabel(format, field, size & 1);
    for (const std::string& parameter : ParseParameterList(text))
        if (parameter.empty() && text.find('(') == std::string::npos)
            std::abort();
    return 0;
}
