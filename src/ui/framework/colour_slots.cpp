/*
 * Keeps two linked stores of colour: the program palette, which holds RGB entries, and the slot
 * table, which holds pens and brushes made from them. Drawing code asks for a slot by index, and
 * the context's paletteDevice flag picks the plain or the palette form. An edit works on entries
 * 64 to 127, so the slots stay as they were until the edit is applied or the saved colours are put
 * back; both rebuild the slots. The palette has to be created before the slots, because the user
 * slots are read from it.
 */
#include "ui/framework/colour_slots.h"

#include <cstdlib>
#include <string>

#include "foundation/profile.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/window.h"
#include "ui/framework/draw_context.h"

namespace ob7 {

using platform::Color;
using platform::Rgb;

std::array<ColourSlot, kColourSlotCount> ColourSlotTable;
ProgramPaletteRecord ProgramPalette;

namespace {

constexpr Color kDefaultColours[kPaletteColours] = {
    Rgb(0, 0, 0), Rgb(128, 0, 0), Rgb(0, 128, 0), Rgb(128, 128, 0),
    Rgb(0, 0, 128), Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(255, 255, 0),
    Rgb(0, 0, 255), Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255),
    Rgb(90, 145, 171), Rgb(20, 90, 107), Rgb(62, 19, 108), Rgb(205, 192, 29),
    Rgb(191, 147, 72), Rgb(172, 69, 13), Rgb(222, 12, 190), Rgb(184, 7, 145),
    Rgb(255, 125, 141), Rgb(255, 57, 107), Rgb(210, 0, 79), Rgb(196, 0, 98),
    Rgb(220, 180, 241), Rgb(243, 130, 247), Rgb(205, 92, 248), Rgb(121, 64, 191),
    Rgb(245, 253, 98), Rgb(253, 216, 68), Rgb(252, 173, 42), Rgb(254, 121, 0),
    Rgb(201, 108, 39), Rgb(248, 97, 0), Rgb(131, 98, 61), Rgb(137, 97, 86),
    Rgb(176, 255, 176), Rgb(81, 249, 152), Rgb(32, 255, 88), Rgb(128, 209, 84),
    Rgb(54, 194, 92), Rgb(0, 174, 87), Rgb(0, 159, 0), Rgb(0, 98, 0),
    Rgb(197, 197, 255), Rgb(155, 155, 255), Rgb(127, 127, 255), Rgb(99, 99, 255),
    Rgb(128, 0, 224), Rgb(128, 0, 192), Rgb(128, 0, 160), Rgb(128, 0, 128),
    Rgb(228, 228, 228), Rgb(200, 200, 200), Rgb(172, 172, 172), Rgb(144, 144, 144),
    Rgb(116, 116, 116), Rgb(88, 88, 88), Rgb(60, 60, 60), Rgb(32, 32, 32),
};

Color EntryColour(const PaletteEntry& e) { return Rgb(e.red, e.green, e.blue); }

PaletteEntry MakeEntry(Color c, uint8_t flags) {
    return PaletteEntry{static_cast<uint8_t>(platform::RedOf(c)), static_cast<uint8_t>(platform::GreenOf(c)),
                        static_cast<uint8_t>(platform::BlueOf(c)), flags};
}

// Builds both forms up front, so a lookup while drawing only has to choose one and creates no pen
// or brush.
void MakeSlot(ColourSlot& slot, Color colour, Color paletteColour) {
    slot.colour = colour;
    slot.paletteColour = paletteColour;
    slot.pen = platform::Pen::Solid(colour);
    slot.palettePen = platform::Pen::Solid(paletteColour);
    slot.brush = platform::Brush::Solid(colour);
    slot.paletteBrush = platform::Brush::Solid(paletteColour);
}

// Offset of the working copy while the palette page edits it.
int EditOffset() { return ProgramPalette.count == 128 ? 64 : 0; }

// Gives null before the application object exists, which RecreatePalette accepts, so the palette
// can be created during start-up.
platform::Window* MainWindow() {
    platform::Application* app = platform::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

}  // namespace

Color DefaultPaletteColor(int index) {
    return index >= 0 && index < kPaletteColours ? kDefaultColours[index] : 0;
}

void CreateProgramPalette() {
    ProgramPalette = ProgramPaletteRecord{};
    ProgramPalette.exists = true;
    ProgramPalette.count = kPaletteColours;
    // Entries 0 to 15 get flag 0 and 16 to 63 get flag 1, the same split that PaletteSetEntries
    // restores.
    for (int i = 0; i < kPaletteColours; ++i)
        ProgramPalette.entries[i] = MakeEntry(kDefaultColours[i], i < kFirstUserColour ? 0 : 1);
    RecreatePalette(nullptr);
}

// Slots 0 to 15 carry the plain RGB value in both forms, so they look the same whether or not the
// context is a palette device.
void CreateColourSlots() {
    for (int i = 0; i < kFirstUserColour; ++i) MakeSlot(ColourSlotTable[i], kDefaultColours[i], kDefaultColours[i]);
    RebuildPaletteSlots();
    CreateSystemColourSlots();
}

void RebuildPaletteSlots() {
    for (int i = kFirstUserColour; i < kPaletteColours; ++i) {
        // Without a palette the user colours keep their defaults.
        Color rgb = ProgramPalette.exists ? EntryColour(ProgramPalette.entries[i]) : kDefaultColours[i];
        // Reads the entry without the edit offset, so a rebuild during an edit still takes the
        // colours in force. The palette form of slot 20 is palette index 20, whose colour is found
        // only when the device resolves it.
        MakeSlot(ColourSlotTable[i], rgb, platform::PaletteIndex(i));
    }
}

void CreateSystemColourSlots() {
    using platform::desktop::SystemColor;
    // Slots 64 to 71: window, button face, button text (twice), window frame, button
    // face, shadow and highlight.
    static constexpr SystemColor kSystem[8] = {
        SystemColor::Window, SystemColor::ButtonFace, SystemColor::ButtonText, SystemColor::ButtonText,
        SystemColor::WindowText, SystemColor::ButtonFace, SystemColor::ButtonShadow, SystemColor::ButtonHighlight};
    // Without a native application the desktop has no colours: the classic ones stand in.
    static constexpr Color kHeadless[8] = {Rgb(255, 255, 255), Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(0, 0, 0),
                                           Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(128, 128, 128),
                                           Rgb(255, 255, 255)};
    bool native = platform::Application::NativeRunning();
    for (int i = 0; i < 8; ++i) {
        Color c = native ? platform::desktop::GetSystemColor(kSystem[i]) : kHeadless[i];
        // System colours are outside the 64 palette entries, so the RGB value serves as both
        // forms. To pick up a changed system colour, CreateSystemColourSlots has to run again.
        MakeSlot(ColourSlotTable[64 + i], c, c);
    }
}

const ColourSlot& Slot(int index) {
    return index >= 0 && index < kColourSlotCount ? ColourSlotTable[index] : ColourSlotTable[0];
}

platform::Pen SlotPen(const CDrawContext& context, int index) {
    // This test must come before Slot, which would turn the no-colour index into slot 0 and draw
    // in black.
    if (index == kNoColor) return platform::Pen::Null();
    const ColourSlot& s = Slot(index);
    return context.paletteDevice ? s.palettePen : s.pen;
}

platform::Brush SlotBrush(const CDrawContext& context, int index) {
    if (index == kNoColor) return platform::Brush::Null();
    const ColourSlot& s = Slot(index);
    return context.paletteDevice ? s.paletteBrush : s.brush;
}

// During an edit this returns the working copy: position 20 then holds entry 84. Slot pens made
// with palette index 20 therefore show the edited colour on a palette device without being
// rebuilt.
std::array<Color, kPaletteColours> PaletteColours() {
    std::array<Color, kPaletteColours> out{};
    for (int i = 0; i < kPaletteColours; ++i)
        out[i] = ProgramPalette.exists ? EntryColour(ProgramPalette.entries[i + EditOffset()]) : kDefaultColours[i];
    return out;
}

void SelectAndRealizePalette(CDrawContext& context) {
    if (!context.paletteDevice || !ProgramPalette.exists || !context.Dc()) return;
    auto colours = PaletteColours();
    context.Dc()->SetPalette(std::vector<Color>(colours.begin(), colours.end()));
}

Color GetColourFromSlot(const CDrawContext& context, int index) {
    const ColourSlot& s = Slot(index);
    return context.paletteDevice ? s.paletteColour : s.colour;
}

Color PaletteEntryColorRef(int index, int rgbForm) {
    // An index outside 0 to 63 becomes 0 before the offset is added, so the lookup stays inside
    // the half being read.
    if (index < 0 || index >= kPaletteColours) index = 0;
    int entry = index + EditOffset();
    if (rgbForm) return EntryColour(ProgramPalette.entries[entry]);
    return platform::PaletteIndex(entry);
}

// Only requests a repaint and leaves entries and slots untouched. A caller that changed the
// entries in force must also call RebuildPaletteSlots, or the RGB pens and brushes keep the old
// colours.
void RecreatePalette(platform::Window* window) {
    if (!window) window = MainWindow();
    if (window && window->IsCreated()) window->Invalidate();
}

bool PaletteEditing() { return ProgramPalette.count == 128; }

// Setting the count to 128 is what marks an edit as running; EditOffset and PaletteEditing look at
// nothing else. The caller keeps saved and can hand it to PaletteSetEntries to cancel. Without a
// palette, saved is left unfilled. A second call during an edit overwrites the working copy with
// the colours in force.
void PaletteBeginEdit(platform::Window* window, std::array<Color, kPaletteColours>& saved) {
    if (!ProgramPalette.exists) return;
    ProgramPalette.count = 128;
    for (int i = 0; i < kPaletteColours; ++i) {
        ProgramPalette.entries[i + 64] = ProgramPalette.entries[i];
        saved[i] = EntryColour(ProgramPalette.entries[i]);
    }
    RecreatePalette(window);
}

void SetPaletteEntryColor(int index, Color rgb, platform::Window* window) {
    // The 16 basic colours cannot be changed: their slots are filled once from the defaults and
    // RebuildPaletteSlots starts at 16.
    if (index < kFirstUserColour || index >= kPaletteColours || !ProgramPalette.exists) return;
    ProgramPalette.entries[index + EditOffset()] = MakeEntry(rgb, 1);
    RecreatePalette(window);
}

void PaletteApplyEdit() {
    if (!PaletteEditing()) return;
    // The working copy must come down before the slots are rebuilt, because the rebuild reads
    // entries 16 to 63. For example, entry 84 becomes entry 20, and slot 20 then gets new pens and
    // brushes.
    for (int i = 0; i < kPaletteColours; ++i) ProgramPalette.entries[i] = ProgramPalette.entries[i + 64];
    ProgramPalette.count = kPaletteColours;
    RebuildPaletteSlots();
    RecreatePalette(nullptr);
}

void PaletteSetEntries(const std::array<Color, kPaletteColours>& saved) {
    if (!ProgramPalette.exists) return;
    for (int i = 0; i < kPaletteColours; ++i)
        ProgramPalette.entries[i] = MakeEntry(saved[i], i < kFirstUserColour ? 0 : 1);
    // Resetting the count also ends a running edit; whatever entries 64 to 127 still hold is no
    // longer read.
    ProgramPalette.count = kPaletteColours;
    RebuildPaletteSlots();
    RecreatePalette(nullptr);
}

int WritePaletteSection(Profile& profile) {
    for (int i = 0; i < kPaletteColours; ++i) {
        std::string key = "PALETTE_" + std::to_string(i);
        // Writes the entries in force, so colours from an edit not yet applied are not saved. All
        // 64 are written, though reading takes back only 16 to 63.
        profile.WriteInt(key.c_str(), static_cast<int>(EntryColour(ProgramPalette.entries[i])));
    }
    return profile.error;
}

void ReadPaletteSection(Profile& profile, const std::function<void(const std::string&, const std::string&)>& other) {
    std::string entry;
    while (profile.NextEntry(entry)) {
        const std::string whole = entry;
        // The cut applies to the colour test only; the uncut text is kept in whole for keys that
        // belong to others.
        if (entry.size() > 50) entry.resize(50);
        std::string key, value;
        SplitKeyValue(entry.c_str(), key, value);  // key upper-cased
        // A bare "PALETTE_" with no number after it also counts as someone else's key.
        if (key.compare(0, 8, "PALETTE_") != 0 || key.size() == 8) {
            // Keys of other owners sharing the section get the whole entry.
            if (other) {
                SplitKeyValue(whole.c_str(), key, value);
                other(key, value.substr(0, 255));
            }
            continue;
        }
        char* end = nullptr;
        long number = std::strtol(key.c_str() + 8, &end, 10);
        // The whole rest of the key must be a number from 16 to 63: "PALETTE_20" passes, while
        // "PALETTE_2X" and "PALETTE_5" are skipped.
        if (*end != '\0' || number < kFirstUserColour || number >= kPaletteColours) continue;
        char* valueEnd = nullptr;
        long rgb = std::strtol(value.c_str(), &valueEnd, 10);
        // An empty value needs its own test, since strtol reads it as 0 without leaving a stray
        // character and the entry would turn black.
        if (value.empty() || *valueEnd != '\0') continue;
        // The mask keeps the low 24 bits, so a stored -1 becomes 0xFFFFFF, which is white. Entries
        // the section doesn't mention keep their present colours.
        ProgramPalette.entries[number] = MakeEntry(static_cast<Color>(rgb) & 0xFFFFFFu, 1);
    }
    RecreatePalette(nullptr);
    RebuildPaletteSlots();
}

}  // namespace ob7
