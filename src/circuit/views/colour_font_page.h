#pragma once
// The "Color/Font" page of a circuit view's Properties: the colours and fonts of what the
// view draws, as a list of entries on the document. It edits copies and writes them on OK;
// Cancel leaves the document as it was. The default properties use it on a document that
// holds the program-wide defaults.

#include <string>
#include <vector>

#include "circuit/circuit_document.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

// An entry of a page on what another kind of window draws: a font with its colour, or
// a colour slot alone.
struct ColourFontItem {
    std::string name;
    int help = 0;
    FontRecord* font = nullptr;
    int32_t* slot = nullptr;
};

// One list entry a thing the view draws: a font with its colour (flags 0x10; 0x40 the
// full font options), or a colour slot alone (0x20).
class CColorFontPage : public CFontPage {
public:
    explicit CColorFontPage(CircuitDocument& doc);
    explicit CColorFontPage(const std::vector<ColourFontItem>& items);
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    // OK writes the edited copies; Cancel writes back what was there before.
    bool ApplyPage() override;
    void ResetPage() override;
    int EntryCount() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        std::string name;
        int help = 0;
        int flags = 0;
        FontRecord* font = nullptr;
        int32_t* slot = nullptr;
        uint8_t* byte = nullptr;
    };
    static int ValueOf(const Entry& e);
    void ShowEntry(int entry);
    // The font controls into the selected entry's copy.
    void KeepFontControls();
    void Write(const std::vector<FontRecord>& fonts, const std::vector<int>& colours);
    // The copies of the entries' values, and the colour buttons.
    void TakeEntries();

    std::vector<Entry> entries_;
    std::vector<std::string> names_;
    std::vector<FontRecord> fonts_, before_;
    std::vector<int> colours_, beforeColours_;
    ColourButtonSet buttons_;
    int selected_ = 0;
};

}  // namespace ob7
