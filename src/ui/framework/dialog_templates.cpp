/*
 * Builds the layouts of the shared dialogs and pages as data, each a list of controls with ids and
 * rectangles. Small builders cover the recurring shapes, such as one field, two fields or a list,
 * and the single layouts have builders of their own. Most builders place the controls from the top
 * down and set the height last, once the button row is known. The results go into one table, which
 * is searched by template id or copied from into another template.
 */
#include "ui/framework/dialog_templates.h"

#include <vector>

namespace ob7 {

using platform::ControlKind;
using platform::ControlSpec;
using platform::DialogTemplate;
using platform::Rect;

namespace {

// Every layout keeps a 7-unit margin, 14-unit high buttons 50 units wide with 4 units
// between them at the bottom right, and 12-unit edits aligned with their labels.
constexpr int M = 7, BW = 50, BH = 14, G = 4;

// OK and Cancel at the bottom right of a dialog of width w, at y.
std::vector<ControlSpec> Buttons(int w, int y, bool withDelete = false) {
    // The positions are worked out from the right edge: at width 230, Cancel spans 173 to 223 and
    // OK 119 to 169.
    std::vector<ControlSpec> b{
        {ControlKind::DefPushButton, 1, "OK", Rect{w - M - 2 * BW - G, y, w - M - BW - G, y + BH}},
        {ControlKind::PushButton, 2, "Cancel", Rect{w - M - BW, y, w - M, y + BH}},
    };
    // Delete goes to the left margin, away from OK and Cancel. It ends at 57, so a width of at
    // least 168 keeps it clear of OK.
    if (withDelete) b.push_back({ControlKind::PushButton, kIdDelete, "&Delete", Rect{M, y, M + BW, y + BH}});
    return b;
}

// A one-field dialog: a label and an edit on one row, buttons below.
DialogTemplate OneField(int id, const char* caption, const char* label, int extraButtons = 0) {
    constexpr int w = 230;
    DialogTemplate t{id, caption, {w, 0}, {
        {ControlKind::Static, 100, label, Rect{M, M + 2, 60, M + 12}},
        {ControlKind::Edit, kIdField, "", Rect{62, M, w - M, M + 12}},
    }};
    // The edit ends at 19, so the buttons start at 27 and the height becomes 27 + 14 + 7 = 48. The
    // height in the initialiser is only a placeholder until then.
    int y = M + 12 + 2 * G;
    if (extraButtons) {
        // Shares the row with OK and Cancel: it ends at 57 and OK starts at 119.
        t.controls.push_back({ControlKind::PushButton, kIdFontButton, "&Font...", Rect{M, y, M + BW, y + BH}});
    }
    for (auto& b : Buttons(w, y)) t.controls.push_back(b);
    t.size.cy = y + BH + M;
    return t;
}

// Two labelled fields, one above the other.
DialogTemplate TwoFields(int id, const char* caption, const char* label1, const char* label2, int style2 = 0) {
    // The second row sits 18 units below the first, which puts the buttons at 45 and makes the
    // height 66. The style2 value reaches the second edit only.
    constexpr int w = 230;
    DialogTemplate t{id, caption, {w, 0}, {
        {ControlKind::Static, 100, label1, Rect{M, M + 2, 70, M + 12}},
        {ControlKind::Edit, kIdField, "", Rect{72, M, w - M, M + 12}},
        {ControlKind::Static, 102, label2, Rect{M, M + 20, 70, M + 30}},
        {ControlKind::Edit, kIdField2, "", Rect{72, M + 18, w - M, M + 30}, style2},
    }};
    int y = M + 30 + 2 * G;
    for (auto& b : Buttons(w, y)) t.controls.push_back(b);
    t.size.cy = y + BH + M;
    return t;
}

// Select All stands on the same row as OK and Cancel. At width 180 it spans 7 to 57 and OK starts
// at 69, so a narrower list or a wider button would soon make them touch.
DialogTemplate ListChoice(int id, const char* caption) {
    constexpr int w = 180, listBottom = M + 110;
    DialogTemplate t{id, caption, {w, 0}, {
        {ControlKind::MultiListBox, kIdChoiceList, "", Rect{M, M, w - M, listBottom}},
        {ControlKind::PushButton, kIdSelectAllItems, "Select &All", Rect{M, listBottom + G, M + BW, listBottom + G + BH}},
    }};
    int y = listBottom + G;
    for (auto& b : Buttons(w, y)) t.controls.push_back(b);
    t.size.cy = y + BH + M;
    return t;
}

// A list of two tab-separated columns under their headings.
DialogTemplate ListChoiceColumns(int id, const char* caption, const char* first, const char* second) {
    constexpr int w = 180, headings = 12;
    DialogTemplate t = ListChoice(id, caption);
    // The shift must run before the headings are added, since it moves every control already in
    // the list and would push them down too. The buttons move from 121 to 133 and the height grows
    // from 142 to 154.
    for (ControlSpec& c : t.controls) {
        if (c.id == kIdChoiceList) c.rect.top += headings;
        else c.rect.top += headings, c.rect.bottom += headings;
    }
    t.controls.push_back({ControlKind::Static, 100, first, Rect{M + 2, M, w / 2, M + 10}});
    t.controls.push_back({ControlKind::Static, 102, second, Rect{w / 2 + 2, M, w - M, M + 10}});
    t.size.cy += headings;
    return t;
}

// There is only an OK button, and the text control starts empty, so the message has to be set when
// the dialog is shown.
DialogTemplate Notice(int id, const char* caption) {
    constexpr int w = 200;
    DialogTemplate t{id, caption, {w, 0}, {
        {ControlKind::Static, kIdNoticeText, "", Rect{M, M, w - M, M + 32}},
        {ControlKind::DefPushButton, 1, "OK", Rect{w - M - BW, M + 32 + G, w - M, M + 32 + G + BH}},
    }};
    t.size.cy = M + 32 + G + BH + M;
    return t;
}

// The colour page: a label over the first of the 64 colour buttons; the set makes the
// others beside it.
DialogTemplate ColourPage() {
    // The size leaves exact room for 8 columns and 8 rows of buttons as big as the first: 7 + 8 *
    // 16 + 7 = 142 across and 19 + 8 * 14 + 7 = 138 down. Changing the first button's size means
    // changing the page size as well.
    return DialogTemplate{9900, "Color", {142, 138}, {
        {ControlKind::Static, 100, "Basic and user colors:", Rect{M, M, 135, M + 10}},
        {ControlKind::OwnerDrawButton, 19800, "", Rect{M, 19, M + 16, 19 + 14}},
    }};
}

// Ids 1001 to 1006 are the ones CFontPage expects in any template it is given, so they must stay
// as they are. Face and size are combos that accept typing, while the style can only be picked.
// The sample is owner-drawn, so its look comes from the page's drawing code and not from the
// control.
DialogTemplate FontPage() {
    return DialogTemplate{15685, "Font", {230, 130}, {
        {ControlKind::Static, 100, "&Font:", Rect{M, M, 108, M + 10}},
        {ControlKind::ComboDropDown, 1001, "", Rect{M, 18, 108, 32}},
        {ControlKind::Static, 101, "Font st&yle:", Rect{112, M, 170, M + 10}},
        {ControlKind::ComboList, 1002, "", Rect{112, 18, 170, 32}},
        {ControlKind::Static, 102, "&Size:", Rect{174, M, 223, M + 10}},
        {ControlKind::ComboDropDown, 1003, "", Rect{174, 18, 223, 32}},
        {ControlKind::GroupBox, 103, "Effects", Rect{M, 40, 108, 84}},
        {ControlKind::CheckBox, 1004, "Stri&keout", Rect{14, 52, 100, 64}},
        {ControlKind::CheckBox, 1005, "&Underline", Rect{14, 67, 100, 79}},
        {ControlKind::GroupBox, 104, "Sample", Rect{112, 40, 223, 84}},
        {ControlKind::OwnerDrawButton, 1006, "AaBbYyZz", Rect{118, 52, 217, 79}},
    }};
}

DialogTemplate FormatDialog() {
    // Ids 5801 to 5805 match the constants of CNumFormatGroup with a base offset of 0. The group
    // flag on the first radio button starts the set in which the three styles exclude one another.
    constexpr int w = 190;
    DialogTemplate t{154, "Format", {w, 0}, {
        {ControlKind::GroupBox, 100, "Style", Rect{M, M, 96, 64}},
        {ControlKind::RadioButton, 5801, "&Scientific", Rect{14, 19, 92, 31}, platform::kCtlGroup},
        {ControlKind::RadioButton, 5802, "&Engineering", Rect{14, 34, 92, 46}},
        {ControlKind::RadioButton, 5803, "&Default", Rect{14, 49, 92, 61}},
        {ControlKind::Static, 101, "D&igits:", Rect{104, M + 2, 140, M + 12}},
        {ControlKind::Edit, 5804, "", Rect{142, M, 170, M + 12}},
        {ControlKind::UpDown, 5805, "", Rect{170, M, w - M, M + 12}},
        {ControlKind::Static, 102, "Sample:", Rect{104, 28, w - M, 38}},
        {ControlKind::Static, 1217, "", Rect{104, 40, w - M, 50}},
    }};
    // Starts below the Style box, the lowest control, which ends at 64: the buttons go at 72 and
    // the height becomes 93.
    int y = 64 + 2 * G;
    for (auto& b : Buttons(w, y)) t.controls.push_back(b);
    t.size.cy = y + BH + M;
    return t;
}

DialogTemplate TitleBlockPageTemplate() {
    constexpr int w = 250;
    DialogTemplate t{12800, "Title Block", {w, 0}, {}};
    int y = M;
    // The rows start at 7, 23, 39, 55 and 71, with edit ids 12802 to 12806. The next id, 12807,
    // belongs to the Border check box, so a sixth field could not simply continue the numbering.
    for (int i = 0; i < 5; ++i, y += 16) {
        static const char* kLabels[5] = {"Field &1:", "Field &2:", "Field &3:", "Field &4:", "Field &5:"};
        t.controls.push_back({ControlKind::Static, 100 + i, kLabels[i], Rect{M, y + 2, 48, y + 12}});
        t.controls.push_back({ControlKind::Edit, 12802 + i, "", Rect{50, y, w - M, y + 12}});
    }
    // The loop leaves y at 87, one row past the last field; the extra gap puts the check boxes at
    // 91 and gives a height of 110.
    y += G;
    t.controls.push_back({ControlKind::CheckBox, 12801, "&One Title", Rect{50, y, 110, y + 12}});
    t.controls.push_back({ControlKind::CheckBox, 12807, "&Border", Rect{114, y, 170, y + 12}});
    t.controls.push_back({ControlKind::CheckBox, 12808, "&Title Block", Rect{174, y, w - M, y + 12}});
    t.size.cy = y + 12 + M;
    return t;
}

// The height is fixed at 70, and the button is placed up from the bottom edge and centred: 65 to
// 115 across and 49 to 63 down. The two empty lines between take their text at run time.
DialogTemplate PrintingTemplate() {
    constexpr int w = 180;
    return DialogTemplate{209, "Printing", {w, 70}, {
        {ControlKind::Static, 100, "Now Printing", Rect{M, M, w - M, M + 10}},
        {ControlKind::Static, 11000, "", Rect{M, 20, w - M, 30}},
        {ControlKind::Static, 11001, "", Rect{M, 32, w - M, 42}},
        {ControlKind::DefPushButton, 2, "Cancel", Rect{(w - BW) / 2, 70 - M - BH, (w + BW) / 2, 70 - M}},
    }};
}

// The picture object: its file, and border and fill colours each on a grid of 64 with
// "No Color" above it.
DialogTemplate PictureTemplate() {
    // Each grid starts from one button, with room for 8 columns of 12 and 8 rows of 10. The border
    // grid can reach 111 across and 134 down, which stays inside its box and above the weight row
    // at 138. The first ids, 19800 and 19865, are 65 apart, enough for 64 colours and one "No
    // Color" button.
    constexpr int w = 240, bw = 12, bh = 10, gridTop = 54;
    DialogTemplate t{18800, "Picture", {w, 0}, {
        {ControlKind::Static, 100, "&File:", Rect{M, M + 2, 34, M + 12}},
        {ControlKind::Edit, kIdField, "", Rect{36, M, w - M - BW - G, M + 12}},
        {ControlKind::PushButton, 18801, "&Browse...", Rect{w - M - BW, M - 1, w - M, M + 13}},
        {ControlKind::GroupBox, 101, "Border", Rect{M, 26, 118, 158}},
        {ControlKind::OwnerDrawButton, 19800, "", Rect{15, gridTop, 15 + bw, gridTop + bh}},
        {ControlKind::Static, 102, "&Weight:", Rect{15, 140, 50, 150}},
        {ControlKind::ComboList, 18802, "", Rect{52, 138, 111, 152}},
        {ControlKind::GroupBox, 103, "Fill", Rect{122, 26, w - M, 158}},
        {ControlKind::OwnerDrawButton, 19865, "", Rect{130, gridTop, 130 + bw, gridTop + bh}},
    }};
    int y = 158 + 2 * G;
    for (auto& b : Buttons(w, y)) t.controls.push_back(b);
    t.size.cy = y + BH + M;
    return t;
}

// The table is built on the first call and lives until the program ends, so pointers to its
// templates stay valid. It is constant; a caller that wants a variation has to change a copy.
const std::vector<DialogTemplate>& Table() {
    static const std::vector<DialogTemplate> table = {
        OneField(159, "Header/Footer", "&Text:"),
        OneField(310, "Go To Parameter", "&Parameter:"),
        OneField(12202, "Rename Page", "&Name:"),
        OneField(20399, "Find Package", "&Package:"),
        OneField(261, "Password", "&Password:"),
        OneField(3105, "Text", "&Text:", 1),
        TwoFields(262, "Password", "&Password:", "&Re-enter:"),
        TwoFields(309, "Copy Model", "&Model name:", "&Library:"),
        ListChoice(3200, "Select"),
        ListChoice(12201, "Delete Page"),
        ListChoice(138, "Change Attribute"),
        ListChoice(15800, "Power"),
        ListChoiceColumns(16086, "Select Node(s)", "Pin Names", "Variables"),
        ListChoice(16089, "Select Variables"),
        Notice(3210, "Notice"),
        Notice(3890, "Notice"),
        ColourPage(),
        FontPage(),
        FormatDialog(),
        TitleBlockPageTemplate(),
        PrintingTemplate(),
        PictureTemplate(),
    };
    return table;
}

}  // namespace

// Searches in table order, so if two templates had the same id the first would be found. An
// unknown id gives null, which the caller must check.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& t : Table())
        if (t.id == id) return &t;
    return nullptr;
}

// An unknown id leaves the target as it was. Only controls are added: the target's size does not
// grow and the ids are not renumbered, so the caller has to make room and avoid clashes.
void AppendTemplateControls(DialogTemplate& to, int id, int dx, int dy) {
    if (const DialogTemplate* from = FindDialogTemplate(id))
        for (platform::ControlSpec c : from->controls) {
            // Works on a copy of the control, so the table keeps its own positions. With dx 10 and
            // dy 20, a control at 62, 7 lands at 72, 27 with its size unchanged.
            c.rect = platform::Rect{c.rect.left + dx, c.rect.top + dy, c.rect.right + dx, c.rect.bottom + dy};
            to.controls.push_back(c);
        }
}

}  // namespace ob7
