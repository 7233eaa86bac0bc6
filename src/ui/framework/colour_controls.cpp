/*
 * Runs the controls with which dialogs choose colours, fonts and number formats, scales and
 * formats axis values, and reports progress in a status pane. The pages and groups are handed
 * pointers to the caller's data, edit a working copy and write it back when applied or confirmed.
 * A colour button set works directly on the caller's list of colours and must be attached to a
 * page before it can draw or take clicks. Clicks and notices change the working data and
 * invalidate the items concerned, and the draw handlers then paint from that data.
 */
#include "ui/framework/colour_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "foundation/numbers.h"
#include "foundation/string_table.h"
#include "platform/frame.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"

namespace ob7 {

using platform::Rect;

namespace {

// An id without a template gives an empty 200 by 100 one, so that a page can still be constructed.
platform::DialogTemplate FrameworkTemplate(int id) {
    const platform::DialogTemplate* t = FindDialogTemplate(id);
    return t ? *t : platform::DialogTemplate{id, "", {200, 100}, {}};
}

// A missing string becomes an empty one, because a std::string must not be built from a null
// pointer.
std::string Res(int id) {
    const char* s = FindResString(id);
    return s ? s : "";
}

void Bevel(platform::DrawContext& dc, const Rect& r, bool sunken) {
    // Slots of the system colours: highlight 71, light 69, shadow 70, dark 0.
    const int raised[4] = {71, 69, 70, 0};
    // The shadow and dark slots come first here and the light ones last, which makes the same
    // rectangle look pushed in.
    const int pressed[4] = {70, 0, 69, 71};
    const int* s = sunken ? pressed : raised;
    const platform::Color edges[4] = {Slot(s[0]).colour, Slot(s[1]).colour, Slot(s[2]).colour, Slot(s[3]).colour};
    platform::DrawBevel(dc, r, edges);
}

}  // namespace

// --- Colour button set -----------------------------------------------------------------

int ColourButtonSet::Attach(platform::Dialog& page, int listId, const std::vector<std::string>* names,
                            std::vector<int>* colours, int baseId, int listSelection, bool noColourButton) {
    // The page and the colour list are kept as pointers, so both must live as long as the set is
    // used.
    page_ = &page;
    listId_ = listId;
    colours_ = colours;
    baseId_ = baseId;
    noColour_ = noColourButton;
    // No swatch has been drawn as chosen yet; DrawItem records the first one.
    current_ = -1;
    Rect first;
    // The template holds just swatch 0, whose rectangle gives the origin and the cell size of the
    // whole grid.
    for (const auto& spec : page.Template().controls)
        if (spec.id == baseId) first = spec.rect;
    int w = first.Width(), h = first.Height();
    // Starts at 1 because swatch 0 is already on the page. With a 12 by 10 cell at (15,40), swatch
    // 10 falls in column 2 of row 1, at (39,50).
    for (int i = 1; i < kButtons; ++i) {
        int x = first.left + (i % 8) * w, y = first.top + (i / 8) * h;
        page.AddControl({platform::ControlKind::OwnerDrawButton, baseId + i, "", Rect{x, y, x + w, y + h}});
    }
    // Takes the id after the last swatch and the 12 units above the grid, which the template has
    // to leave free.
    if (noColour_)
        page.AddControl({platform::ControlKind::PushButton, baseId + kButtons, "No Color",
                         Rect{first.left, first.top - 12, first.left + 8 * w, first.top - 1}});
    if (listId_ && names) {
        page.ResetContent(listId_);
        for (const std::string& n : *names)
            if (!n.empty()) page.AddString(listId_, n);
        if (listSelection >= 0) page.SetCurSel(listId_, listSelection);
    }
    return 0;
}

// The index into the colour list that a click edits, or -1 when there is none. A set without a
// list box edits entry 0.
int ColourButtonSet::CurrentItem() const {
    if (!page_ || !colours_) return -1;
    int item = 0;
    if (listId_) {
        int sel = page_->CurSel(listId_);
        if (sel < 0) return -1;
        // The first listOffset rows have no colour: with an offset of 1, row 0 gives -1 and row 3
        // gives entry 2.
        item = sel - listOffset;
    }
    return item >= 0 && item < static_cast<int>(colours_->size()) ? item : -1;
}

// Only marks the button for repainting; DrawItem decides later whether it looks chosen. Values
// that belong to no button are ignored.
void ColourButtonSet::RepaintColour(int colour) {
    if (!page_) return;
    if (colour == kNoColor) {
        if (noColour_) page_->InvalidateItem(baseId_ + kButtons);
    } else if (colour >= 0 && colour < kButtons) {
        page_->InvalidateItem(baseId_ + colour);
    }
}

void ColourButtonSet::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    // Runs through kButtons itself so that the No Color button is repainted too.
    for (int i = 0; i <= kButtons; ++i)
        if (page_) page_->InvalidateItem(baseId_ + i);
}

// Needed when the list selection moves: the swatch last drawn as chosen has to lose its frame, and
// the one for the new entry has to gain it.
void ColourButtonSet::RefreshSelection() {
    RepaintColour(current_);
    int item = CurrentItem();
    if (item >= 0) RepaintColour((*colours_)[item]);
}

// The result says whether the id belongs to this set, not whether a colour changed: a click while
// disabled or with nothing selected returns true and changes nothing.
bool ColourButtonSet::Click(int id) {
    int d = id - baseId_;
    if (!page_ || d < 0 || d > kButtons || (d == kButtons && !noColour_)) return false;
    int item = CurrentItem();
    if (!enabled_ || item < 0) return true;
    int colour = d == kButtons ? kNoColor : d;
    // Read before it is overwritten, since both the old and the new swatch need repainting.
    int previous = (*colours_)[item];
    (*colours_)[item] = colour;
    RepaintColour(previous);
    RepaintColour(colour);
    return true;
}

// Paints one swatch and returns false for ids outside the grid, so that a caller with several sets
// can try the next. The No Color button is an ordinary push button and is refused here as well.
bool ColourButtonSet::DrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    int d = item.controlId - baseId_;
    if (!page_ || d < 0 || d >= kButtons) return false;
    Rect r = item.rect;
    platform::Color face = Slot(65).colour;
    dc.FillRect(r, platform::Brush::Solid(face));
    if (listId_ && page_->CurSel(listId_) < 0) return true;  // nothing selected: blank
    int current = CurrentItem();
    bool sunken = enabled_ && current >= 0 && (*colours_)[current] == d;
    // Remembered for RefreshSelection, which by then can no longer learn the old colour from the
    // list selection.
    if (sunken) current_ = d;
    Bevel(dc, r, sunken);
    Rect inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    // A disabled set shows the same slot colour in all its swatches and, as sunken needs enabled_,
    // marks none of them.
    platform::Color fill = enabled_ ? PaletteEntryColorRef(d, 1) : Slot(7).colour;
    dc.FillRect(inside, platform::Brush::Solid(fill));
    if (sunken) {
        // The chosen colour also gets a frame in the text colour, so that it stands out
        // on light and dark swatches alike.
        dc.FrameRect(inside, platform::Brush::Solid(Slot(66).colour));
        dc.FrameRect(Rect{inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1},
                     platform::Brush::Solid(Slot(15).colour));
    }
    if (item.focused && enabled_) {
        dc.DrawFocusRect(Rect{inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1});
    }
    return true;
}

// --- Colour page -------------------------------------------------------------------------

CColorPage::CColorPage() : CPropertyPage2(FrameworkTemplate(9900)) {
    // Click accepts any swatch of the set, so picking the colour already chosen marks the page
    // modified too.
    OnCommandRange(19800, 19800 + ColourButtonSet::kButtons, [this](int id) {
        if (buttons.Click(id)) SetModified(true);
    });
}

// The byte is copied for editing and its address kept for ApplyPage. With a null pointer the page
// starts from colour 0 and applying writes nothing.
void CColorPage::SetColourByte(uint8_t* colour) {
    target_ = colour;
    colour_[0] = colour ? *colour : 0;
}

bool CColorPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    buttons.AttachSimple(*this, &colour_, 19800, false);
    return true;
}

bool CColorPage::ApplyPage() {
    if (target_) *target_ = static_cast<uint8_t>(colour_[0]);
    return true;
}

void CColorPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) { buttons.DrawItem(dc, item); }

// --- Font page -----------------------------------------------------------------------------

namespace {

constexpr int kFaceCombo = 1001, kStyleCombo = 1002, kSizeCombo = 1003, kStrikeOut = 1004, kUnderline = 1005,
              kSample = 1006;
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Converts a pixel height of either sign to the nearest whole point by way of twips, 20 to the
// point. At 96 dpi, -13 gives 195 twips and so 10 points.
int PointsOfHeight(int height) {
    int ppi = std::max(1, platform::desktop::LogicalDpi());
    long twips = std::lround(std::abs(height) * 1440.0 / ppi);
    return static_cast<int>((twips + 10) / 20);
}

// Returns 0 for text that is not a positive number, apart from trailing spaces, so callers can
// treat 0 as no size. The height is negative, as logical fonts state a character height, and
// truncated: at 96 dpi "10" gives -13, which PointsOfHeight turns back into 10.
int HeightOfSizeText(const std::string& text) {
    char* end = nullptr;
    double s = std::strtod(text.c_str(), &end);
    while (end && *end == ' ') ++end;
    if (!end || end == text.c_str() || *end != '\0' || s <= 0) return 0;
    return -static_cast<int>(s * platform::desktop::LogicalDpi() / 72);
}

}  // namespace

CFontPage::CFontPage(bool effects) : CPropertyPage2(FrameworkTemplate(15685)), effects_(effects) {}
CFontPage::CFontPage(platform::DialogTemplate tmpl, bool effects)
    : CPropertyPage2(std::move(tmpl)), effects_(effects) {}

// Keeps the record's address for ApplyPage, a copy for ResetPage and a logical font for editing.
// It may be called before or after the page is created; before, OnInitDialog does the showing.
void CFontPage::SetFontRecord(FontRecord* record, int filter) {
    record_ = record;
    filter_ = filter;
    if (record) {
        saved_ = *record;
        // The rotation bits (0x70) are left out of the font being edited; GetFontRecord puts them
        // back from the record it fills.
        FontRecord unrotated = *record;
        unrotated.style &= ~0x70;
        FontRecordToLogFont(unrotated, font);
        // Style codes: 64 is neither bold nor italic, 32 bold, 1 italic and 33 both.
        // FillSizesAndStyles stores the same codes with its rows.
        wantedStyle = 64;
        if (record->style & kFontItalic) wantedStyle = 1;
        if (record->style & kFontBold) wantedStyle = (record->style & kFontItalic) ? 33 : 32;
    }
    if (IsCreated()) ShowRecord();
}

void CFontPage::GetFontRecord(FontRecord& record) const {
    LogicalFont f = font;
    // Limits the height before it is written to the record; the working font keeps its own.
    f.height = std::clamp(f.height, -96, 72);
    if (!effects_) f.underline = f.strikeOut = 0;
    // Must be read before LogFontToRecord fills the record.
    uint8_t rotation = record.style & 0x70;
    const int16_t defaultHeight = DefaultFontSize ? DefaultFontSize : 12;
    // A saved height of 0 means the default size, so the test is whether the font still has the
    // height that default stands for.
    const bool keptDefault = record_ && saved_.height == 0 && f.height == defaultHeight;
    LogFontToRecord(record, f);
    // A record of the default size stays so while its size is not changed.
    if (keptDefault) record.height = 0;
    record.style = static_cast<uint8_t>((record.style & ~0x70) | rotation);
}

bool CFontPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    sampleColour_ = Slot(66).colour;
    ShowRecord();
    return true;
}

void CFontPage::FillFaces() {
    faces_.clear();
    ResetContent(kFaceCombo);
    for (platform::desktop::FontFace& face : platform::desktop::FontFaces()) {
        // 0x40000 keeps scalable faces and 0x4401 keeps fixed pitch ones; with other filters every
        // face is listed.
        if (filter_ == 0x40000 && !face.scalable) continue;
        if (filter_ == 0x4401 && !face.fixedPitch) continue;
        faces_.push_back(std::move(face));
    }
    for (size_t i = 0; i < faces_.size(); ++i) {
        int index = AddString(kFaceCombo, faces_[i].name);
        // The row carries the index into faces_, so the two stay linked even where a row number
        // differs from i.
        SetItemData(kFaceCombo, index, static_cast<long long>(i));
    }
}

// Rebuilds both lists for the current face. A face that is not scalable offers just its own bitmap
// sizes; a scalable or unknown one gets the standard sizes.
void CFontPage::FillSizesAndStyles() {
    ResetContent(kSizeCombo);
    ResetContent(kStyleCombo);
    const platform::desktop::FontFace* face = nullptr;
    for (const auto& f : faces_)
        if (strcasecmp(f.name.c_str(), font.faceName.c_str()) == 0) face = &f;
    if (face && !face->scalable)
        for (int s : face->bitmapSizes) AddString(kSizeCombo, std::to_string(s));
    else
        for (int s : kStandardSizes) AddString(kSizeCombo, std::to_string(s));
    // In the order of the four style names, whose string ids run from 65049.
    static constexpr int kCodes[4] = {64, 32, 1, 33};
    int selected = 0;
    for (int i = 0; i < 4; ++i) {
        int index = AddString(kStyleCombo, Res(65049 + i));
        SetItemData(kStyleCombo, index, kCodes[i]);
        if (kCodes[i] == wantedStyle) selected = index;
    }
    SetCurSel(kStyleCombo, selected);
    SetItemText(kSizeCombo, std::to_string(PointsOfHeight(font.height)));
}

// Brings every control in line with record_ and font. Without a record the controls are disabled
// and emptied, and the sample is repainted blank.
void CFontPage::ShowRecord() {
    bool on = record_ != nullptr;
    for (int id : {kFaceCombo, kStyleCombo, kSizeCombo}) EnableItem(id, on);
    for (int id : {kStrikeOut, kUnderline}) {
        EnableItem(id, on && effects_);
        ShowItem(id, effects_);
    }
    // Filled anew each time, because SetFontRecord may have changed the filter.
    FillFaces();
    if (!on) {
        SetItemText(kFaceCombo, "");
        SetItemText(kSizeCombo, "");
        CheckButton(kStrikeOut, 0);
        CheckButton(kUnderline, 0);
        InvalidateItem(kSample);
        return;
    }
    int index = FindStringExact(kFaceCombo, font.faceName);
    if (index >= 0) SetCurSel(kFaceCombo, index);
    else SetItemText(kFaceCombo, font.faceName);
    FillSizesAndStyles();
    CheckButton(kStrikeOut, font.strikeOut ? 1 : 0);
    CheckButton(kUnderline, font.underline ? 1 : 0);
    InvalidateItem(kSample);
}

void CFontPage::RefreshModified() {
    InvalidateItem(kSample);
    SetModified(true);
}

void CFontPage::OnControlNotify(int id, platform::Notify code) {
    if (!record_) return;
    using platform::Notify;
    if (id == kFaceCombo && (code == Notify::SelChange || code == Notify::Changed)) {
        int sel = CurSel(kFaceCombo);
        // A pick from the list is read from the chosen row, typing from the edit field.
        std::string name = code == Notify::SelChange && sel >= 0 ? ItemString(kFaceCombo, sel) : ItemText(kFaceCombo);
        // A logical font's face name has room for 31 characters and the terminator.
        if (name.size() > 31) name.resize(31);
        // An unchanged name stops here, so filling the field from ShowRecord does not mark the
        // page modified.
        if (name == font.faceName) return;
        font.faceName = name;
        // Saved first, because FillSizesAndStyles empties the size list and rewrites the field
        // from the font's height. If the saved text is no valid size, the old height stays.
        std::string size = ItemText(kSizeCombo);
        FillSizesAndStyles();
        if (int h = HeightOfSizeText(size)) font.height = h;
        SetItemText(kSizeCombo, std::to_string(PointsOfHeight(font.height)));
        RefreshModified();
    } else if (id == kStyleCombo && code == Notify::SelChange) {
        int sel = CurSel(kStyleCombo);
        if (sel < 0) return;
        int style = static_cast<int>(ItemData(kStyleCombo, sel));
        wantedStyle = style;
        // Code 33 has both bits and gives bold italic; 64 has neither and gives the regular weight
        // of 400.
        font.italic = (style & 1) ? 1 : 0;
        font.weight = (style & 32) ? 700 : 400;
        RefreshModified();
    } else if (id == kSizeCombo && (code == Notify::SelChange || code == Notify::Changed)) {
        int sel = CurSel(kSizeCombo);
        std::string text = code == Notify::SelChange && sel >= 0 ? ItemString(kSizeCombo, sel) : ItemText(kSizeCombo);
        // Showing a record types its size into the field too: a size equal to the one shown
        // is no change (its height may be a cell height the text cannot say).
        int h = HeightOfSizeText(text);
        // A half-typed or unreadable size gives 0 and leaves the font as it is.
        if (h && PointsOfHeight(h) != PointsOfHeight(font.height)) {
            font.height = h;
            RefreshModified();
        }
    } else if ((id == kStrikeOut || id == kUnderline) && code == Notify::Clicked) {
        font.strikeOut = IsButtonChecked(kStrikeOut) ? 1 : 0;
        font.underline = IsButtonChecked(kUnderline) ? 1 : 0;
        RefreshModified();
    }
}

void CFontPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId != kSample) return;
    Rect r = item.rect;
    dc.FillRect(Rect{r.left, r.top, r.right + 1, r.bottom + 1}, platform::Brush::Solid(Slot(15).colour));
    if (!record_) return;
    // The font goes through a record and back, so the sample shows what a record can hold, not
    // just what was asked for.
    FontRecord shown{};
    LogFontToRecord(shown, font);
    platform::Font f = CreateFontFromRecord(shown);
    f.escapement = 0;
    dc.SetFont(f);
    dc.SetTextColor(sampleColour_);
    dc.SetBkOpaque(false);
    dc.DrawText("AaBbYyZz", r, platform::kDtCenter | platform::kDtVCenter | platform::kDtSingleLine);
}

bool CFontPage::ApplyPage() {
    // The record is both source and target here: its rotation bits are read before the rest is
    // replaced.
    if (record_) GetFontRecord(*record_);
    return true;
}

// Goes back to the record as SetFontRecord received it, undoing earlier applies as well.
void CFontPage::ResetPage() {
    if (record_) *record_ = saved_;
}

CFontProp::CFontProp(platform::Window* parent, FontRecord* record, int filter, uint8_t* colour,
                     RememberedPosition* memory)
    : CPropertySheet2(record && colour ? "Font And Color" : record ? "Font" : "Color", memory, nullptr, parent) {
    // The caller chooses the pages by the pointers it passes. Each page gets its data before it is
    // added, so its first display already has it.
    if (record) {
        fontPage.SetFontRecord(record, filter);
        AddPage(fontPage);
    }
    if (colour) {
        colourPage.SetColourByte(colour);
        AddPage(colourPage);
    }
}

bool CFontProp::OnInitDialog() {
    CPropertySheet2::OnInitDialog();
    // The button has to exist before it can be hidden, so this follows the base class.
    ShowItem(kApply, false);
    return true;
}

bool RunColourSheet(platform::Window* parent, uint8_t& colour) {
    // Static, so the sheet's position is shared by all calls for as long as the program runs.
    static RememberedPosition position;
    CFontProp sheet(parent, nullptr, 0, &colour, &position);
    return sheet.DoModal() == 1;
}

// --- Number formats -------------------------------------------------------------------------

void AxisScale::SetFromValue(double value) {
    // Fixes the scale from one value; Format can then apply it to a whole row of labels, which
    // thus share one multiplier and suffix.
    double a = std::fabs(value);
    // Zero and magnitudes outside 1e-15 to 1e15 make Format fall back to exponent notation.
    outOfRange = (a < 1e-15 || a > 1e15 || value == 0) ? 1 : 0;
    multiplier = 1;
    suffix = 0;
    if (spec.style == 'E') return;
    const char* s = EngineeringScale(&multiplier, kNumLowerCase, value);
    // A blank from EngineeringScale counts as no suffix.
    suffix = s && *s && *s != ' ' ? *s : 0;
}

std::string AxisScale::Format(double value, bool scaled) const {
    constexpr int flags = kNumLowerCase | kNumPadZeros | kNumTidyExponent;
    char buffer[kNumberTextSize];
    if (outOfRange) {
        FormatNumber(buffer, &value, spec.digits, 'E', flags);
    } else if (scaled) {
        // With a multiplier of 0.001 and the suffix k, 4700 is formatted as 4.7 and then gets the
        // k. kNumNoScaling keeps the formatter from scaling a second time.
        double v = value * multiplier;
        FormatNumber(buffer, &v, spec.digits, spec.style, flags | kNumNoScaling);
        // Trailing blanks go first so that the suffix joins the digits; it is added only if it and
        // the terminator fit the buffer.
        size_t n = std::strlen(buffer);
        while (n && buffer[n - 1] == ' ') buffer[--n] = '\0';
        if (suffix && n + 1 < sizeof buffer) {
            buffer[n] = static_cast<char>(suffix);
            buffer[n + 1] = '\0';
        }
    } else {
        FormatNumber(buffer, &value, spec.digits, spec.style, flags);
    }
    std::string out = buffer;
    // Cuts the padding at both ends; text of nothing but blanks becomes empty.
    size_t b = out.find_first_not_of(' '), e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

void CNumFormatGroup::Attach(platform::Dialog& dialog, NumberFormatSpec& spec, int base) {
    // The dialog and the format are kept by address, so both must outlive the group's use.
    dialog_ = &dialog;
    spec_ = &spec;
    base_ = base;
    dialog.SetRange(Id(kSpin), 0, 16);
    ShowSpec();
}

void CNumFormatGroup::ShowSpec() {
    if (!dialog_) return;
    const char* text = spec_->text;
    // E is looked for before G, and text with neither letter means engineering: "3E" checks
    // scientific with 3 digits.
    int checked = std::strpbrk(text, "Ee") ? kScientific : std::strpbrk(text, "Gg") ? kDefault : kEngineering;
    dialog_->CheckRadioButton(Id(kScientific), Id(kDefault), Id(checked));
    // atoi stops at the letter and gives 0 when no number leads the text.
    int digits = std::clamp(std::atoi(text), 0, 16);
    dialog_->SetItemText(Id(kDigits), std::to_string(digits));
    dialog_->SetPos(Id(kSpin), digits);
}

NumberFormatSpec CNumFormatGroup::ReadSpec() {
    NumberFormatSpec spec;
    if (!dialog_) return spec;
    DialogControls controls(*dialog_);
    int error = 0;
    double read = controls.GetDlgItemValue(Id(kDigits), &error);
    int digits = error ? 3 : static_cast<int>(std::clamp(read, 0.0, 16.0));
    if (error || digits != read) dialog_->SetItemText(Id(kDigits), std::to_string(digits));
    char text[16];
    const char* letter = dialog_->IsButtonChecked(Id(kScientific)) ? "E"
                         : dialog_->IsButtonChecked(Id(kDefault))  ? "G"
                                                                   : "";
    std::snprintf(text, sizeof text, "%d%s", digits, letter);
    spec.Set(text);
    return spec;
}

// Also stores what it read, so a second call without further edits returns false.
bool CNumFormatGroup::SpecChanged() {
    if (!spec_) return false;
    NumberFormatSpec read = ReadSpec();
    bool changed = std::strcmp(read.text, spec_->text) != 0;
    *spec_ = read;
    return changed;
}

bool CNumFormatGroup::OnControlNotify(int id, platform::Notify code) {
    if (!dialog_) return false;
    if (id == Id(kSpin) && code == platform::Notify::Changed) {
        // The spin control's position is copied to the field, as ReadSpec takes the digits from
        // the field alone.
        dialog_->SetItemText(Id(kDigits), std::to_string(dialog_->Pos(Id(kSpin))));
        return true;
    }
    // Tells the caller whether the notice came from this group. This relies on the group's ids
    // running together from kScientific to kSpin.
    return id >= Id(kScientific) && id <= Id(kSpin);
}

CNumFormatDlg::CNumFormatDlg(platform::Window* parent, NumberFormatSpec& spec)
    : CDialog2(FrameworkTemplate(154), nullptr, parent), spec_(spec), working_(spec) {
    OnCommandRange(5801, 5803, [this](int) { ShowSample(); });
}

bool CNumFormatDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    // The group edits working_, so the caller's format stays unchanged unless OnOK copies it over.
    group_.Attach(*this, working_);
    ShowSample();
    return true;
}

void CNumFormatDlg::ShowSample() {
    NumberFormatSpec spec = group_.ReadSpec();
    // Enough digits on both sides of the point for a change of style or digit count to show.
    double value = 123456.123456789;
    char buffer[kNumberTextSize];
    FormatNumber(buffer, &value, spec.digits, spec.style, kNumLowerCase);
    SetItemText(1217, buffer);
}

void CNumFormatDlg::OnControlNotify(int id, platform::Notify code) {
    if (group_.OnControlNotify(id, code) && code == platform::Notify::Changed) ShowSample();
}

void CNumFormatDlg::OnOK() {
    // SpecChanged must run before the copy, because it is what brings the controls' values into
    // working_.
    if (group_.SpecChanged()) changed = 1;
    spec_ = working_;
    CDialog2::OnOK();
}

// --- Progress ---------------------------------------------------------------------------------

void CStatusProgress::SetRange(int low, int high) {
    low_ = low;
    // The range is at least 1 wide, so the percentage can be divided by it.
    high_ = high > low ? high : low + 1;
    last_ = 0;
}

int CStatusProgress::SetProgressPercent(int position, platform::FrameWindow* frame, int pane) {
    // Widened before multiplying: 30,000,000 steps times 100 would not fit a 32-bit int. In a
    // range of 0 to 200, position 50 gives 25.
    int percent = static_cast<int>(static_cast<long long>(position - low_) * 100 / (high_ - low_));
    // The bar moves forward only, and the pane is touched only when the whole percentage grows;
    // otherwise the result is -1. As last_ starts at 0, the first value reported is at least 1.
    if (percent <= last_) return -1;
    last_ = percent;
    if (frame && frame->IsCreated()) frame->SetPaneProgress(pane, percent);
    return percent;
}

}  // namespace ob7
