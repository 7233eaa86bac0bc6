// The "Color/Font" page of a circuit view's Properties: one list entry for each thing the
// view draws, with its colour and, where it has one, its font.

#include "circuit/views/colour_font_page.h"

#include <algorithm>

#include "foundation/string_table.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// kIdFirstColour is the first of ColourButtonSet::kButtons consecutive ids; TakeEntries binds the
// whole range to one handler.
constexpr int kPageTemplate = 17220, kIdObjects = 20201, kIdFirstColour = 19800, kFontTemplate = 15685;

platform::DialogTemplate ColourFontTemplate()
{
    platform::DialogTemplate t{kPageTemplate, "Color/Font", {350, 220}, {
        {ControlKind::Static, 100, "Objects", Rect{6, 6, 120, 16}},
        {ControlKind::ListBox, kIdObjects, "", Rect{6, 18, 120, 214}},
        {ControlKind::GroupBox, 105, "Color", Rect{126, 6, 343, 104}},
        {ControlKind::OwnerDrawButton, kIdFirstColour, "", Rect{134, 18, 158, 28}},
    }};
    // The font controls under the colours.
    AppendTemplateControls(t, kFontTemplate, 120, 110);
    return t;
}

// The list selection, kept between uses of the page.
int RememberedEntry = 0;

}  // namespace

// Builds the entry list from the document. Each entry points at one place in it, a font record, a
// 32-bit slot or a byte, and leaves the other two pointers null. The page writes through these
// pointers later, so the document must outlive it.
CColorFontPage::CColorFontPage(CircuitDocument& doc) : CFontPage(ColourFontTemplate(), true)
{
    CircuitAppearance& a = doc.appearance;
    auto font = [&](const char* name, int help, FontRecord& record, int flags) {
        // Font entries have 0x10 added to their flags: 0x43 becomes 0x53 and 3 becomes 0x13.
        entries_.push_back({name, help, flags | 0x10, &record, nullptr, nullptr});
    };
    auto slot = [&](const char* name, int help, int32_t& target) {
        entries_.push_back({name, help, 0x21, nullptr, &target, nullptr});
    };
    auto byte = [&](const char* name, int help, uint8_t& target) {
        entries_.push_back({name, help, 0x21, nullptr, nullptr, &target});
    };
    if (doc.kind == DOC_SCHEMATIC) {
        font("Text Area", 19157, doc.textFont, 0x43);
        slot("Text Area Background", 19156, doc.backgroundColour);
        slot("Window Background", 19156, a.background);
        font("Default Grid Text", 19103, a.gridText, 3);
        font("Default Graphical Object", 19146, a.objectDefault, 3);
        font("Title Block", 19171, a.titleBlock, 3);
        byte("Component", 19108, a.componentColour);
        font("Default Attribute Text", 19109, a.attributeText, 3);
        byte("Wire", 19111, a.wireColour);
        slot("Digital Path", 19123, a.digitalPathColour);
        slot("Select", 19113, a.selectColour);
        slot("Block Select", 19114, a.blockSelectColour);
        slot("Select Box", 19122, a.selectBoxColour);
        font("Node Number", 19115, a.nodeNumber, 3);
        byte("Node Voltage", 19117, a.nodeVoltageColour);
        font("Current", 19183, a.current, 3);
        font("Power/Condition", 19184, a.powerCondition, 3);
        font("Pin Connection", 19120, a.pinConnection, 3);
        const char* const digital[] = {"Digital 0", "Digital R", "Digital F", "Digital 1", "Digital X", "Digital Z"};
        // The help ids run in step with the names, so "Digital F" at index 2 gets 19150.
        for (int i = 0; i < 6; ++i)
            slot(digital[i], 19148 + i, a.digitalColours[i]);
    } else {
        font("Text", 19157, doc.textFont, 0x43);
        slot("Text Background", 19156, doc.backgroundColour);
    }
    TakeEntries();
}

// Takes ready-made items in place of a document. An item with a font uses that record, colour
// included; one without must bring a slot, because no byte pointer is set here and ValueOf would
// have nothing to read.
CColorFontPage::CColorFontPage(const std::vector<ColourFontItem>& items) : CFontPage(ColourFontTemplate(), true)
{
    for (const ColourFontItem& item : items)
        entries_.push_back({item.name, item.help, item.font ? 0x53 : 0x21, item.font, item.slot, nullptr});
    TakeEntries();
}

// Copies the values behind the entries into working lists, so it has to run after the entries are
// complete. names_, fonts_ and colours_ share the index of entries_; an entry without a font gets
// a default record to keep them in step.
void CColorFontPage::TakeEntries()
{
    for (const Entry& e : entries_) {
        names_.push_back(e.name);
        fonts_.push_back(e.font ? *e.font : FontRecord{});
        colours_.push_back(ValueOf(e));
    }
    // The values as the page found them, kept for ResetPage.
    before_ = fonts_;
    beforeColours_ = colours_;
    OnCommandRange(kIdFirstColour, kIdFirstColour + ColourButtonSet::kButtons - 1, [this](int id) {
        // A click that the button set does not take leaves the page unmarked.
        if (!buttons_.Click(id))
            return;
        SetModified(true);
    });
}

// For a font entry the colour comes from the font record; otherwise it comes from the slot, or
// from the byte when there is no slot.
int CColorFontPage::ValueOf(const Entry& e)
{
    if (e.font)
        return e.font->color;
    return e.slot ? *e.slot : *e.byte;
}

bool CColorFontPage::OnInitDialog()
{
    // The remembered entry may come from a longer list: 15, "Current" on a schematic, is cut to 1
    // on a text page, which has two entries.
    selected_ = std::clamp(RememberedEntry, 0, static_cast<int>(entries_.size()) - 1);
    CFontPage::OnInitDialog();
    // The button set is given the addresses of names_ and colours_, so a colour chosen there
    // arrives in the page's own list and not yet in the document.
    buttons_.Attach(*this, kIdObjects, &names_, &colours_, kIdFirstColour, selected_, false);
    ShowEntry(selected_);
    return true;
}

// Reads the font controls back into the working copy of the selected entry. Entries without a font
// are passed over, as the controls hold nothing for them.
void CColorFontPage::KeepFontControls()
{
    if (selected_ >= 0 && entries_[static_cast<size_t>(selected_)].font)
        GetFontRecord(fonts_[static_cast<size_t>(selected_)]);
}

void CColorFontPage::ShowEntry(int entry)
{
    // Overwrites the font controls, so edits to the previous entry must have been saved with
    // KeepFontControls before this is called.
    selected_ = entry;
    const Entry& e = entries_[static_cast<size_t>(entry)];
    SetFontRecord(e.font ? &fonts_[static_cast<size_t>(entry)] : nullptr, 0);
    buttons_.RefreshSelection();
    // The help line needs a property sheet as parent and a string for the entry's help id; without
    // either the prompt stays as it was.
    if (auto* sheet = dynamic_cast<CPropertySheet2*>(Parent()))
        if (const char* help = FindResString(e.help))
            sheet->ShowPrompt(help);
}

void CColorFontPage::OnControlNotify(int id, platform::Notify code)
{
    if (id == kIdObjects && code == platform::Notify::SelChange) {
        // selected_ still names the old entry here, so its font edits are stored under the right
        // index before the new row is shown.
        KeepFontControls();
        const int row = CurSel(kIdObjects);
        // With no valid row the entry shown so far remains the selected one.
        if (row >= 0 && row < static_cast<int>(entries_.size()))
            ShowEntry(row);
        return;
    }
    CFontPage::OnControlNotify(id, code);
}

void CColorFontPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item)
{
    if (!buttons_.DrawItem(dc, item))
        CFontPage::OnDrawItem(dc, item);
}

bool CColorFontPage::ApplyPage()
{
    // The entry on display has not been stored yet, since that otherwise happens on a change of
    // selection.
    KeepFontControls();
    Write(fonts_, colours_);
    RememberedEntry = selected_;
    return true;
}

// Goes back to the values from when the page was built, even after an ApplyPage, which does not
// renew them.
void CColorFontPage::ResetPage() { Write(before_, beforeColours_); }

void CColorFontPage::Write(const std::vector<FontRecord>& fonts, const std::vector<int>& colours)
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.font) {
            *e.font = fonts[i];
            // The colour is set after the record is copied, because the colour list decides: a
            // colour picked with the buttons is held there, and the one in the copied record may
            // be older.
            e.font->color = static_cast<uint8_t>(colours[i]);
        } else if (e.slot) {
            *e.slot = colours[i];
        } else {
            *e.byte = static_cast<uint8_t>(colours[i]);
        }
    }
}

}  // namespace ob7
