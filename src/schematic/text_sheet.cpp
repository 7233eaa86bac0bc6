/*
 * Builds the property sheet for a schematic text and carries its result into the document. The
 * text, colour and orientation pages load the sheet's fields when they are created, hold the
 * user's choices in their controls or own copies, and write them back in ApplyPage. CGridTextSheet
 * then copies the fields into an existing text through ApplyToText, or leaves them for
 * CCirDraw::AddGridText to make new texts. An edit opens at most one undo step per sheet, and
 * Cancel after an Apply writes the saved original back.
 */
#include "schematic/text_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "foundation/messages.h"
#include "platform/application.h"
#include "schematic/schematic_view.h"
#include "schematic/wires.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kMsgInstances = 15140;
constexpr int kMaxInstances = 1024;
// Covers 0x10 for up, 0x20 for down and 0x40 for upside down; none of them set is normal.
constexpr uint8_t kTextRotationBits = 0x70;
constexpr int kSmallestShownHeight = 14;

platform::DialogTemplate TextTemplate()
{
    return platform::DialogTemplate{kTextPageTemplate, "Text", {330, 140}, {
        {ControlKind::MultiLineEdit, kTextEdit, "", Rect{6, 6, 324, 134}},
    }};
}

// Three grids of 64 colours side by side; border and fill have "No Color" above theirs.
platform::DialogTemplate ColourTemplate()
{
    // The groups start at 6, 114 and 222, and the last ends at 326, inside the page width of 330.
    // Each group gets one button here, carrying the first id of its range.
    constexpr int bw = 12, bh = 10, top = 34, groupW = 108;
    platform::DialogTemplate t{kTextColourTemplate, "Patterns", {330, 140}, {}};
    const struct { int id; const char* name; int base; } groups[3] = {
        {101, "Text", kTextColourBase}, {102, "Border", kBorderColourBase}, {103, "Fill", kFillColourBase}};
    for (int i = 0; i < 3; ++i) {
        const int left = 6 + i * groupW;
        t.controls.push_back({ControlKind::GroupBox, groups[i].id, groups[i].name, Rect{left, 6, left + groupW - 4, 122}});
        t.controls.push_back({ControlKind::OwnerDrawButton, groups[i].base, "", Rect{left + 6, top, left + 6 + bw, top + bh}});
    }
    t.controls.push_back({ControlKind::Static, 104, "&Weight:", Rect{6, 128, 44, 138}});
    t.controls.push_back({ControlKind::ComboList, kTextWeightCombo, "", Rect{46, 126, 100, 140}});
    return t;
}

platform::DialogTemplate OrientationTemplate()
{
    return platform::DialogTemplate{kOrientationTemplate, "Orientation", {330, 140}, {
        {ControlKind::GroupBox, 100, "Orientation", Rect{6, 6, 140, 80}},
        {ControlKind::RadioButton, kOrientNormal, "&Normal", Rect{14, 20, 130, 32}, platform::kCtlGroup},
        {ControlKind::RadioButton, kOrientUp, "&Up", Rect{14, 34, 130, 46}},
        {ControlKind::RadioButton, kOrientDown, "&Down", Rect{14, 48, 130, 60}},
        {ControlKind::RadioButton, kOrientUpsideDown, "Upside Do&wn", Rect{14, 62, 130, 74}},
    }};
}

platform::DialogTemplate TextStepTemplate()
{
    return platform::DialogTemplate{kStepTemplate, "Stepping", {330, 140}, {
        {ControlKind::Static, 100, "Instances &X:", Rect{6, 8, 70, 18}},
        {ControlKind::Edit, kStepInstancesX, "", Rect{72, 6, 120, 18}},
        {ControlKind::Static, 101, "Pitch X:", Rect{130, 8, 180, 18}},
        {ControlKind::Edit, kStepPitchX, "", Rect{182, 6, 230, 18}},
        {ControlKind::Static, 102, "Instances &Y:", Rect{6, 26, 70, 36}},
        {ControlKind::Edit, kStepInstancesY, "", Rect{72, 24, 120, 36}},
        {ControlKind::Static, 103, "Pitch Y:", Rect{130, 26, 180, 36}},
        {ControlKind::Edit, kStepPitchY, "", Rect{182, 24, 230, 36}},
    }};
}

// A whole number typed in an edit; false for anything else.
bool ReadNumber(platform::Dialog& page, int id, long& value)
{
    const std::string text = page.ItemText(id);
    char* end = nullptr;
    // Blanks after the number are allowed, so "12 " is read and "12a" is not. value is overwritten
    // even when the result is false, so a caller must not use it then.
    value = std::strtol(text.c_str(), &end, 10);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return !text.empty() && end && *end == '\0';
}

}  // namespace

std::string IncrementTrailingNumber(const std::string& text)
{
    // digits ends up as the index where the trailing number begins; a text without one, such as
    // "OUT", becomes "OUT1".
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    if (digits == text.size())
        return text + "1";
    // Counted up in decimal on the digits themselves, so that no length overflows.
    std::string number = text.substr(digits);
    // Carries from the right: "199" turns its nines to 0 and counts the 1 up, giving "200". In
    // "99" the carry runs off the front, so a 1 is put before "00".
    size_t i = number.size();
    while (i > 0 && number[i - 1] == '9')
        number[--i] = '0';
    if (i == 0)
        number.insert(number.begin(), '1');
    else
        ++number[i - 1];
    // "N007" counts on as "N8", as a number would.
    const size_t first = std::min(number.find_first_not_of('0'), number.size() - 1);
    return text.substr(0, digits) + number.substr(first);
}

// --- Text page -------------------------------------------------------------------------

CTextPage::CTextPage(CTextSheet& sheet) : CPropertyPage2(TextTemplate()), sheet_(sheet) {}

bool CTextPage::OnInitDialog()
{
    CPropertyPage2::OnInitDialog();
    std::string shown;
    // The edit shows line breaks as CR LF.
    for (char c : sheet_.text) {
        if (c == '\n' && (shown.empty() || shown.back() != '\r'))
            shown += '\r';
        shown += c;
    }
    SetItemText(kTextEdit, shown);
    // Filling the edit is no change by the user.
    SetModified(false);
    ShowLook();
    return true;
}

void CTextPage::OnControlNotify(int id, platform::Notify code)
{
    // Notices that arrive while the page is still being set up do not count as edits.
    if (id == kTextEdit && code == platform::Notify::Changed && created)
        SetModified(true);
}

// The look is taken anew on each return to this page, since the font and colours may have been
// changed on the others.
bool CTextPage::OnSetActive()
{
    if (IsCreated()) {
        ShowLook();
        FocusItem(kTextEdit);
    }
    return true;
}

// The font the Font page holds (once shown), unrotated, and the Patterns page's text and
// fill colours (once shown).
void CTextPage::ShowLook()
{
    FontRecord font = sheet_.font;
    if (sheet_.fontPage.IsCreated())
        sheet_.fontPage.GetFontRecord(font);
    // The edit shows its text upright whatever the orientation.
    font.style &= ~kTextRotationBits;
    platform::Font shown = CreateFontFromRecord(font);
    // In character height; small drawing sizes stay legible in the edit.
    shown.height = -std::max(std::abs(shown.height), kSmallestShownHeight);
    SetItemFont(kTextEdit, shown);
    int text = font.color, fill = sheet_.fillColour;
    if (sheet_.colourPage.IsCreated()) {
        text = sheet_.colourPage.TextColour();
        fill = sheet_.colourPage.FillColour();
    }
    // A text without a fill is shown on the colour of slot 15.
    SetItemColors(kTextEdit, Slot(text).colour, fill == kNoColor ? Slot(15).colour : Slot(fill).colour);
    // The text already there is laid out again in the new font.
    const bool modified = IsModified();
    // Setting the text can report a change, so the modified mark is saved before and put back
    // after.
    SetItemText(kTextEdit, ItemText(kTextEdit));
    SetModified(modified);
}

// Undoes the conversion made for the edit: "A\r\nB\r\n" is stored as "A\nB". Line breaks at the
// end are dropped, those inside stay as LF.
void CTextPage::StoreText()
{
    std::string text = ItemText(kTextEdit);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    sheet_.text = text;
}

bool CTextPage::ApplyPage()
{
    StoreText();
    return true;
}

// --- Patterns page ---------------------------------------------------------------------

CTextColorPage::CTextColorPage(CTextSheet& sheet) : CPropertyPage2(ColourTemplate()), sheet_(sheet)
{
    // Makes one handler for each colour set. It holds this and a reference to a member, so it must
    // not be called after the page is gone.
    auto click = [this](ColourButtonSet& set) {
        return [this, &set](int id) {
            if (set.Click(id))
                SetModified(true);
        };
    };
    OnCommandRange(kTextColourBase, kTextColourBase + ColourButtonSet::kButtons - 1, click(textSet_));
    // Border and fill take one id more than text, for their "No Color" button.
    OnCommandRange(kBorderColourBase, kBorderColourBase + ColourButtonSet::kButtons, click(borderSet_));
    OnCommandRange(kFillColourBase, kFillColourBase + ColourButtonSet::kButtons, click(fillSet_));
}

bool CTextColorPage::OnInitDialog()
{
    CPropertyPage2::OnInitDialog();
    // The sets work on these copies; the sheet's colours stay as they were until ApplyPage.
    text_[0] = sheet_.font.color;
    border_[0] = sheet_.borderColour;
    fill_[0] = sheet_.fillColour;
    textSet_.AttachSimple(*this, &text_, kTextColourBase, false);
    borderSet_.AttachSimple(*this, &border_, kBorderColourBase, true);
    fillSet_.AttachSimple(*this, &fill_, kFillColourBase, true);
    controls.ComboFillNumbers(kTextWeightCombo, 10, std::clamp<int>(sheet_.weight, 1, 10));
    return true;
}

void CTextColorPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item)
{
    // The chain stops at the first set that reports the button as its own.
    textSet_.DrawItem(dc, item) || borderSet_.DrawItem(dc, item) || fillSet_.DrawItem(dc, item);
}

void CTextColorPage::OnControlNotify(int id, platform::Notify code)
{
    if (id == kTextWeightCombo && code == platform::Notify::SelChange)
        SetModified(true);
}

bool CTextColorPage::ApplyPage()
{
    sheet_.font.color = static_cast<uint8_t>(text_[0]);
    sheet_.borderColour = border_[0];
    sheet_.fillColour = fill_[0];
    // Without a chosen entry the sheet keeps its weight.
    if (const int weight = controls.ComboGetSel1(kTextWeightCombo); weight > 0)
        sheet_.weight = static_cast<uint8_t>(weight);
    return true;
}

// --- Orientation page ------------------------------------------------------------------

COrientationPage::COrientationPage(CTextSheet& sheet) : CPropertyPage2(OrientationTemplate()), sheet_(sheet)
{
    OnCommandRange(kOrientNormal, kOrientUpsideDown, [this](int) { SetModified(true); });
}

bool COrientationPage::OnInitDialog()
{
    CPropertyPage2::OnInitDialog();
    const int bits = sheet_.font.style;
    // If more than one bit is set, up wins over down and down over upside down.
    const int id = (bits & 0x10) ? kOrientUp : (bits & 0x20) ? kOrientDown : (bits & 0x40) ? kOrientUpsideDown : kOrientNormal;
    CheckRadioButton(kOrientNormal, kOrientUpsideDown, id);
    return true;
}

bool COrientationPage::ApplyPage()
{
    uint8_t bit = 0;
    if (IsButtonChecked(kOrientUp))
        bit = 0x10;
    else if (IsButtonChecked(kOrientDown))
        bit = 0x20;
    else if (IsButtonChecked(kOrientUpsideDown))
        bit = 0x40;
    // Replaces the three rotation bits and keeps the rest of the style.
    sheet_.font.style = static_cast<uint8_t>((sheet_.font.style & ~kTextRotationBits) | bit);
    return true;
}

// --- Stepping page ---------------------------------------------------------------------

CStepPage::CStepPage() : CPropertyPage2(TextStepTemplate()) {}

bool CStepPage::OnInitDialog()
{
    CPropertyPage2::OnInitDialog();
    SetItemText(kStepInstancesX, std::to_string(instancesX));
    SetItemText(kStepPitchX, std::to_string(pitchX));
    SetItemText(kStepInstancesY, std::to_string(instancesY));
    SetItemText(kStepPitchY, std::to_string(pitchY));
    return true;
}

// Accepts counts from 1 to 1024 each. x and y are written after both have passed, so a failed call
// leaves them as they were. The product is checked by the sheet's OnOK.
bool CStepPage::ReadCounts(int& x, int& y)
{
    long nx = 0, ny = 0;
    if (!ReadNumber(*this, kStepInstancesX, nx) || !ReadNumber(*this, kStepInstancesY, ny))
        return false;
    if (nx <= 0 || ny <= 0 || nx > kMaxInstances || ny > kMaxInstances)
        return false;
    x = static_cast<int>(nx);
    y = static_cast<int>(ny);
    return true;
}

// Bad counts refuse the page, while a pitch that cannot be read keeps its former value. Readable
// pitches are held to -32000 to 32000, and negative ones step to the left or upwards.
bool CStepPage::ApplyPage()
{
    long px = pitchX, py = pitchY;
    if (!ReadCounts(instancesX, instancesY))
        return false;
    if (ReadNumber(*this, kStepPitchX, px))
        pitchX = static_cast<int>(std::clamp(px, -32000L, 32000L));
    if (ReadNumber(*this, kStepPitchY, py))
        pitchY = static_cast<int>(std::clamp(py, -32000L, 32000L));
    return true;
}

// --- Sheets ----------------------------------------------------------------------------

CTextSheet::CTextSheet(const std::string& caption, platform::Window* parent)
    : CPropertySheet2(caption, nullptr, nullptr, parent), textPage(*this), colourPage(*this), orientationPage(*this)
{
}

void CTextSheet::AddTextPages()
{
    // The font must have its starting value by now, so a derived sheet fills its fields before it
    // calls this.
    fontPage.SetFontRecord(&font);
    AddPage(textPage);
    AddPage(colourPage);
    AddPage(fontPage);
    AddPage(orientationPage);
}

CGridTextSheet::CGridTextSheet(CCirDraw& view, bool isFlag, GridText* edited)
    : CTextSheet(isFlag ? "Flag" : "Grid Text", &view), addMode(edited == nullptr), flag(isFlag), view_(view),
      text_(edited)
{
    if (edited) {
        // The copy is what Cancel goes back to. The edited text itself is held by pointer and has
        // to exist as long as the sheet does.
        original_ = *edited;
        text = edited->text;
        font = ToFontRecord(edited->font);
        weight = edited->style.weight;
        pattern = edited->style.pattern;
        borderColour = edited->style.colour;
        fillColour = edited->style.fillColour;
    } else {
        font = view.document->appearance.gridText;
    }
    AddTextPages();
    // Stepping makes copies, so it is offered just for new texts that are not flags. It is added
    // last, and OnOK relies on that to find it.
    if (addMode && !flag)
        AddPage(stepPage);
    OnCommand(kApply, [this](int) {
        // The fields are copied into the text after the pages have accepted their input.
        if (ApplyNowAll())
            ApplyToText();
    });
}

bool CGridTextSheet::OnInitDialog()
{
    CTextSheet::OnInitDialog();
    if (addMode)
        ShowItem(kApply, false);
    // The user types the text at once, seen in its look once the sheet stands.
    if (!textPage.IsCreated())
        return true;
    textPage.OnSetActive();
    // False, because OnSetActive has already put the focus on the edit.
    return false;
}

void CGridTextSheet::OnOK()
{
    // Each count may pass by itself while the product is too large: 40 by 30 gives 1200, over
    // 1024. The sheet then stays open on the stepping page. With both counts at most 1024 the
    // product fits an int.
    if (addMode && stepPage.IsCreated()) {
        int x = 0, y = 0;
        if (!stepPage.ReadCounts(x, y) || x * y > kMaxInstances) {
            ReportMessage("PE", this, kMsgInstances);
            SetActivePage(PageCount() - 1);
            return;
        }
    }
    if (!ApplyNow())
        return;
    // In add mode there is no text yet; AddGridText reads the fields once the sheet has closed.
    if (!addMode)
        ApplyToText();
    EndSheetSavePos(1);
}

void CGridTextSheet::OnCancel()
{
    CancelAll();
    // What Apply wrote goes back as the text was when the sheet opened.
    if (applied_ && text_) {
        // The sheet's fields are loaded with the old values and sent through ApplyToText. applied_
        // is still true, so no second undo step is opened.
        const GridText before = original_;
        text = before.text;
        font = ToFontRecord(before.font);
        weight = before.style.weight;
        pattern = before.style.pattern;
        borderColour = before.style.colour;
        fillColour = before.style.fillColour;
        ApplyToText();
    }
}

void CGridTextSheet::ApplyToText()
{
    if (!text_ || !view_.document)
        return;
    GridText& t = *text_;
    // An empty text counts as unchanged, and it is not stored further down either.
    const bool same = t.style.weight == weight && t.style.pattern == pattern && t.style.colour == borderColour &&
                      t.style.fillColour == fillColour && (text.empty() || text == t.text) && t.font == ToFontRef(font);
    // OK on a sheet that changed nothing leaves the schematic and its undo list alone.
    if (same && !applied_)
        return;
    // The undo step is taken before the first write, so it holds the text as it was. Later Apply
    // clicks add to the same step.
    if (!applied_)
        view_.BeginObjectUndo(&t, "change text");
    applied_ = true;
    CircuitDocument& doc = *view_.document;
    ++doc.changeCount;
    doc.modified = true;
    t.style.weight = weight;
    t.style.pattern = pattern;
    t.style.colour = static_cast<uint8_t>(borderColour);
    t.style.fillColour = static_cast<uint8_t>(fillColour);
    const bool textChanged = !text.empty() && text != t.text;
    if (textChanged)
        t.text = text;
    t.font = ToFontRef(font);
    // Numbering is needed when the text changes or when it starts or stops being a node label. A
    // new weight or colour alone does not ask for it.
    const uint8_t labelBefore = t.textFlags & GT_NODE_NAME;
    UpdateNodeLabelFlag(t);
    if (textChanged || labelBefore != (t.textFlags & GT_NODE_NAME))
        doc.needsNumbering = true;
    if (textChanged) {
        view_.EvaluateTextDefinitions();
        view_.OnDocumentChanged();
    }
    view_.Invalidate();
}

// --- The schematic's grid texts --------------------------------------------------------

std::function<void(CCirDraw& view)> CCirDraw::textDefinitions;

void CCirDraw::AddGridText(platform::Point grid, bool isFlag)
{
    if (!document)
        return;
    SetSelection(3, 0);
    CGridTextSheet sheet(*this, isFlag, nullptr);
    // Cancel or an empty text leaves before the undo step is opened.
    if (sheet.DoModal() != 1 || sheet.text.empty())
        return;
    const int columns = sheet.addMode && !isFlag ? sheet.stepPage.instancesX : 1;
    const int rows = sheet.addMode && !isFlag ? sheet.stepPage.instancesY : 1;
    BeginEditUndo("Add Text");
    const bool snap = !isFlag && OptionOn(kOptionNodeSnap);
    int x = std::clamp(grid.x, 1, 32000), y = std::clamp(grid.y, 1, 32000);
    const int startX = x;
    std::string text = sheet.text;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // The new text has to be the last in the list, since the rotation below moves the last
            // one to the front.
            GridText& made = document->AddGridText(text, x, y, ActivePage(), isFlag);
            made.font = ToFontRef(sheet.font);
            made.style.weight = sheet.weight;
            made.style.pattern = sheet.pattern;
            made.style.colour = static_cast<uint8_t>(sheet.borderColour);
            made.style.fillColour = static_cast<uint8_t>(sheet.fillColour);
            if (snap && SnapGridTextToConnection(*document, made)) {
                // Later copies continue from where the text was pulled to.
                x = made.x;
                y = made.y;
            }
            made.state = 1;
            UpdateNodeLabelFlag(made);
            // New texts go to the head of the list.
            std::rotate(document->gridTexts.begin(), document->gridTexts.end() - 1, document->gridTexts.end());
            // The number counts on across rows: "N1" in 2 columns and 2 rows gives N1, N2, then
            // N3, N4.
            text = IncrementTrailingNumber(text);
            // Holding the position at 1 or more keeps a negative pitch from leaving the grid. With
            // x at 10 and a pitch of 5 the columns stand at 10 and 15, and the next row begins at
            // 10 again.
            x = std::max(1, x + sheet.stepPage.pitchX);
        }
        x = startX;
        y = std::max(1, y + sheet.stepPage.pitchY);
    }
    // Set once after all copies are made, before the definitions are evaluated and the wires are
    // gone through.
    document->needsNumbering = true;
    EvaluateTextDefinitions();
    OnDocumentChanged();
    Rewire(nullptr, false);
    Invalidate();
}

void CCirDraw::EditGridText(GridText& text)
{
    if (!document)
        return;
    CGridTextSheet sheet(*this, (text.textFlags & GT_FLAG) != 0, &text);
    // The sheet writes to the text itself, on OK, Apply or Cancel, so the result of DoModal is not
    // needed.
    sheet.DoModal();
}

void CCirDraw::EvaluateTextDefinitions()
{
    // The hook is optional; calling an empty std::function would throw.
    if (textDefinitions)
        textDefinitions(*this);
}

}  // namespace ob7
