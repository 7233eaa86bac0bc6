/*
 * Translates the line style and style bits of a drawing object to and from text in two forms:
 * separate keys with values, and one comma-separated list of words. StyleKeyEntries and
 * ReadObjectStyleKey handle the keys, StyleWordList and ParseStyleWords the list. The readers
 * change only what the text names, so the caller has to set the defaults first.
 */
#include "circuit/object_style_keys.h"

#include "circuit/circuit_document.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"

namespace ob7 {

using namespace file_values;

namespace {

bool IsLineLikeKind(int kind)
{
    return kind == 0x100 || kind == 0x800 || kind == 0x900 || kind == 0xa00;
}

std::string ColourText(int colour)
{
    return colour == kNoColor ? std::string("NONE") : std::to_string(colour);
}

// The position in this array is the stored fillPattern value, so the order must not change.
const char* const kFillPatternNames[6] = {"Horizontal", "Vertical", "F Diagonal", "B Diagonal", "Cross",
                                          "Diagonal Cross"};

struct StyleWordRow {
    const char* name;
    uint16_t bit;
};
// ArrowF and Fill share bit 1, Arrow and Rounded bit 2; which one is meant depends on the kind of
// object. "Rounded,Border" gives 0x82.
const StyleWordRow kStyleWordTable[] = {{"ArrowF", 1}, {"Arrow", 2},      {"Fill", 1},
                                        {"Rounded", 2}, {"Border", 0x80}, {"ShowPinText", 0x8000}};

}  // namespace

std::vector<std::pair<std::string, std::string>> StyleKeyEntries(const LineStyle& style, int defaultColour,
                                                                 uint16_t styleWord)
{
    std::vector<std::pair<std::string, std::string>> out;
    const int kind = styleWord & SW_GRAPHIC_KIND;
    if (styleWord & SW_LOCKED)
        out.emplace_back("Locked", "True");
    if (kind == 0x300 && (styleWord & SW_ARROW))
        out.emplace_back("Rounded", "True");
    if (style.weight >= 2)
        out.emplace_back("Weight", std::to_string(style.weight));
    if (IsLineLikeKind(kind)) {
        // ArrowF is tested first, so it wins when both bits are set.
        if (styleWord & SW_ARROW_F)
            out.emplace_back("EndPoint", "ArrowF");
        else if (styleWord & SW_ARROW)
            out.emplace_back("EndPoint", "Arrow");
    } else if (style.fillColour != kNoColor) {
        out.emplace_back("CFill", ColourText(style.fillColour));
    }
    // Left out when equal to the default, so a reader must start from the same default colour.
    if (style.colour != defaultColour)
        out.emplace_back("CBorder", ColourText(style.colour));
    if (const char* name = PatternName(style.pattern))
        out.emplace_back("Pattern", name);
    if (style.fillPattern < 6)
        out.emplace_back("Fill Pattern", kFillPatternNames[style.fillPattern]);
    return out;
}

// Keys are compared exactly and must come in capitals. Bits are only ever set here, so an absent
// key leaves the caller's bit alone. False means an unknown key or an unknown end point.
bool ReadObjectStyleKey(const std::string& key, const std::string& value, int32_t version, LineStyle& style,
                        uint16_t& styleWord)
{
    if (key == "LOCKED") {
        if (EqualNoCase(value, "TRUE"))
            styleWord |= SW_LOCKED;
    } else if (key == "WEIGHT") {
        style.weight = static_cast<uint8_t>(ToLong(value));
    } else if (key == "CFILL") {
        style.fillColour = static_cast<uint8_t>(ParseColor(value.c_str()));
    } else if (key == "CBORDER" || (key == "COLOR" && version <= kCircuitVersion520)) {
        // COLOR is taken as the border colour only up to version kCircuitVersion520; in later
        // files it counts as unknown.
        style.colour = static_cast<uint8_t>(ParseColor(value.c_str()));
    } else if (key == "PATTERN") {
        style.pattern = static_cast<uint8_t>(ParsePatternName(value.c_str()));
    } else if (key == "FILL PATTERN") {
        for (int i = 0; i < 6; ++i)
            if (EqualNoCase(value, kFillPatternNames[i]))
                style.fillPattern = static_cast<uint8_t>(i);
    } else if (key == "ENDPOINT") {
        if (EqualNoCase(value, "ArrowF"))
            styleWord |= SW_ARROW_F;
        else if (EqualNoCase(value, "Arrow"))
            styleWord |= SW_ARROW;
        else
            return false;
    } else if (key == "ROUNDED") {
        if (EqualNoCase(value, "TRUE"))
            styleWord |= SW_ARROW;
    } else {
        return false;
    }
    return true;
}

// "ArrowF,Weight2,Border" returns 0x81 and sets the weight to 2. Unknown words are ignored.
uint16_t ParseStyleWords(const std::string& value, LineStyle& style)
{
    uint16_t bits = 0;
    for (const std::string& word : SplitCommas(value)) {
        if (EqualNoCase(word, "Weight2")) {
            style.weight = 2;
        } else if (EqualNoCase(word, "Weight3")) {
            style.weight = 3;
        } else if (int pattern = ParsePatternName(word.c_str())) {
            style.pattern = static_cast<uint8_t>(pattern);
        } else {
            for (const auto& row : kStyleWordTable)
                if (EqualNoCase(word, row.name)) {
                    bits |= row.bit;
                    break;
                }
        }
    }
    return bits;
}

// Border and Fill follow from the colours here, not from the style bits.
std::string StyleWordList(int kind, const LineStyle& style, uint16_t styleWord)
{
    std::vector<std::string> words;
    if (kind == 0x100) {
        if (styleWord & SW_ARROW_F)
            words.push_back("ArrowF");
        else if (styleWord & SW_ARROW)
            words.push_back("Arrow");
    }
    if (style.colour != kNoColor)
        words.push_back("Border");
    if (style.fillColour != kNoColor)
        words.push_back("Fill");
    if (kind == 0x300 && (styleWord & SW_ARROW))
        words.push_back("Rounded");
    // Weights above 3 are not kept: 5 is written as Weight3 and reads back as 3.
    if (style.weight == 2)
        words.push_back("Weight2");
    else if (style.weight > 2)
        words.push_back("Weight3");
    if (kind != 0xf00 && PatternName(style.pattern))
        words.push_back(PatternName(style.pattern));
    std::string list;
    for (const auto& w : words)
        list += (list.empty() ? "" : ",") + w;
    return list;
}

}  // namespace ob7
