// The Change Object dialog: one template a shape, built here, and the looks OK leaves for
// the next object of each shape.

#include "ui/framework/change_object_dialog.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/graphic_objects.h"

namespace ob7 {

namespace {

// The two colour ids are bases: each button set takes the ids from its base up to base + kButtons.
// The gap of 65 between them must stay larger than kButtons, or clicks in the border set would
// also reach the fill set.
enum : int {
    kIdBorderColour = 19800, kIdFillColour = 19865, kIdWeight = 18811, kIdLinePattern = 18810,
    kIdFillPattern = 18809, kIdEndStyle = 18812, kIdRoundCorners = 18804,
};
constexpr int kWeights = 10;
const char* const kLinePatterns[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};
// Hatch styles 0 to 5, then solid (10).
const char* const kFillPatterns[] = {"Horizontal", "Vertical", "Diagonal \\", "Diagonal /", "Cross", "Diagonal Cross", "Solid"};
const char* const kEndStyles[] = {"None", "Filled Arrow", "Arrow"};

constexpr int kSolidFill = 10;
// The row for a stored fill pattern: 3 gives row 3, while 10 and the values 6 to 9 give row 6,
// Solid.
int FillPatternIndex(int pattern) { return pattern == kSolidFill || pattern > 5 ? 6 : pattern; }
// The way back from row to stored value. A list with no selection (a negative index) reads as
// solid.
int FillPatternOf(int index) { return index == 6 || index < 0 ? kSolidFill : index; }

// The look the last OK gave each shape (bits 8-11 of the kind word); none at start.
std::array<std::optional<ObjectLook>, 16>& ShapeLooks()
{
    // Built at the first call and kept until the program ends, so the looks outlive the dialogs
    // that set them.
    static std::array<std::optional<ObjectLook>, 16> looks;
    return looks;
}

// Lines and tags choose their line ends.
bool HasEndStyle(int shape) { return shape == kGraphicLine || IsTagKind(shape); }

// Lines, rectangles, arcs and the default shapes have separate ids on plots; measures, tags and
// polygons use one id for both.
int TemplateOf(int shape, bool plot)
{
    switch (shape) {
    case kGraphicLine: return plot ? 18818 : 18806;
    case kGraphicRectangle: return plot ? 18819 : 18803;
    case kGraphicArc: return plot ? 18816 : 18808;
    case kGraphicMeasureV: case kGraphicMeasureH: return 18805;
    case kGraphicTag: return 18815;
    case kGraphicPolygon: return 17510;
    default: return plot ? 18817 : 18807;
    }
}

const char* CaptionOf(int shape)
{
    if (shape == kGraphicMeasureV || shape == kGraphicMeasureH) return "Measure";
    if (shape == kGraphicPolygon) return "Polygon";
    return GraphicKindLabel(shape);
}

}  // namespace

// Without a fill group the width stops 8 units past the border group, whose right edge is 118.
int ChangeObjectGroupsRight(int shape) { return GraphicKindClosed(KindOf(shape)) ? 240 : 126; }

// Lays out the controls in dialog units. Only the first swatch of each colour grid is placed here;
// the button set measures it and adds the others when the dialog opens. The height stays 0 until
// the buttons have been placed.
platform::DialogTemplate ChangeObjectTemplate(int shape, bool plot, platform::Size extra)
{
    using platform::ControlKind;
    using platform::Rect;
    shape = KindOf(shape);
    // Eight swatches of width 12 starting at x 15 end at 111, in line with the right edge of the
    // combo boxes below them.
    constexpr int M = 7, bw = 12, bh = 10, gridTop = 40, groupBottom = kChangeObjectGroupsBottom, w = 240;
    const bool closed = GraphicKindClosed(shape);
    const int width = ChangeObjectGroupsRight(shape) + extra.cx;
    platform::DialogTemplate t{TemplateOf(shape, plot), CaptionOf(shape), {width, 0}, {
        {ControlKind::GroupBox, 101, "Border", Rect{M, 6, 118, groupBottom}},
        {ControlKind::OwnerDrawButton, kIdBorderColour, "", Rect{15, gridTop, 15 + bw, gridTop + bh}},
        {ControlKind::Static, 102, "&Weight:", Rect{15, 126, 50, 136}},
        {ControlKind::ComboList, kIdWeight, "", Rect{52, 124, 111, 138}},
        {ControlKind::Static, 103, "&Pattern:", Rect{15, 142, 50, 152}},
        {ControlKind::ComboList, kIdLinePattern, "", Rect{52, 140, 111, 154}},
    }};
    if (HasEndStyle(shape)) {
        t.controls.push_back({ControlKind::Static, 104, "&Style:", Rect{15, 158, 50, 168}});
        t.controls.push_back({ControlKind::ComboList, kIdEndStyle, "", Rect{52, 156, 111, 170}});
    }
    if (closed) {
        t.controls.push_back({ControlKind::GroupBox, 105, "Fill", Rect{122, 6, w - M, groupBottom}});
        t.controls.push_back({ControlKind::OwnerDrawButton, kIdFillColour, "", Rect{130, gridTop, 130 + bw, gridTop + bh}});
        t.controls.push_back({ControlKind::Static, 106, "P&attern:", Rect{130, 126, 165, 136}});
        t.controls.push_back({ControlKind::ComboList, kIdFillPattern, "", Rect{167, 124, w - M - 8, 138}});
    }
    if (shape == kGraphicRectangle)
        t.controls.push_back({ControlKind::CheckBox, kIdRoundCorners, "&Round Corners", Rect{130, 158, w - M - 8, 170}});
    // With no extra room y is 176 + 8 = 184, the buttons end at 198 and the dialog is 205 high.
    const int y = groupBottom + extra.cy + 8;
    t.controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{width - M - 104, y, width - M - 54, y + 14}});
    t.controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{width - M - 50, y, width - M, y + 14}});
    t.size.cy = y + 14 + M;
    return t;
}

// The dialog edits its own copy of the look, so the caller's stays as it was until it copies the
// member back. In the body, `look` is still the parameter.
CChangeObjectDlg::CChangeObjectDlg(platform::DialogTemplate t, int shape, const ObjectLook& look, platform::Window* parent)
    : CDialog2(std::move(t), nullptr, parent), look(look), shape_(KindOf(shape))
{
    // A button set edits an entry of a list of ints, so each colour byte is widened into a list of
    // one entry, and ReadLook narrows it again.
    border_[0] = look.colour;
    fill_[0] = look.fillColour;
    // The range runs up to base + kButtons because that last id is the No Color button.
    OnCommandRange(kIdBorderColour, kIdBorderColour + ColourButtonSet::kButtons, [this](int id) { borderSet_.Click(id); });
    OnCommandRange(kIdFillColour, kIdFillColour + ColourButtonSet::kButtons, [this](int id) { fillSet_.Click(id); });
}

bool CChangeObjectDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    // A weight of 0 is taken as 1 and one of 15 as 10, the ends of the list.
    controls.ComboFillNumbers(kIdWeight, kWeights, std::clamp<int>(look.weight, 1, kWeights));
    for (const char* p : kLinePatterns)
        AddString(kIdLinePattern, p);
    // The rows stand in the order of the stored values, so the pattern is its own row number;
    // anything above 4 shows as the last row.
    SetCurSel(kIdLinePattern, std::min<int>(look.pattern, 4));
    borderSet_.AttachSimple(*this, &border_, kIdBorderColour, true);
    if (GraphicKindClosed(shape_)) {
        for (const char* p : kFillPatterns)
            AddString(kIdFillPattern, p);
        SetCurSel(kIdFillPattern, FillPatternIndex(look.fillPattern));
        fillSet_.AttachSimple(*this, &fill_, kIdFillColour, true);
    }
    if (HasEndStyle(shape_)) {
        for (const char* s : kEndStyles)
            AddString(kIdEndStyle, s);
        // The filled bit is tested first, so a look with both bits set shows as Filled Arrow.
        SetCurSel(kIdEndStyle, (look.endBits & kLookFilledArrow) ? 1 : (look.endBits & kLookArrow) ? 2 : 0);
    }
    if (shape_ == kGraphicRectangle)
        CheckButton(kIdRoundCorners, (look.endBits & kLookArrow) ? 1 : 0);
    return true;
}

void CChangeObjectDlg::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item)
{
    // Each set claims just the swatches in its own id range; an item that neither claims goes to
    // the base class.
    if (!borderSet_.DrawItem(dc, item) && !fillSet_.DrawItem(dc, item))
        CDialog2::OnDrawItem(dc, item);
}

// Fields whose controls the shape does not have keep the values the dialog was given; a line, for
// example, keeps its end style choice but has no round corners to read.
void CChangeObjectDlg::ReadLook()
{
    // The lower bounds here and on the next line turn a missing selection into weight 1 and a
    // solid line.
    look.weight = static_cast<uint8_t>(std::max(1, controls.ComboGetSel1(kIdWeight)));
    look.pattern = static_cast<uint8_t>(std::max(0, CurSel(kIdLinePattern)));
    look.colour = static_cast<uint8_t>(border_[0]);
    if (GraphicKindClosed(shape_)) {
        look.fillColour = static_cast<uint8_t>(fill_[0]);
        look.fillPattern = static_cast<uint8_t>(FillPatternOf(CurSel(kIdFillPattern)));
    }
    if (HasEndStyle(shape_)) {
        const int end = CurSel(kIdEndStyle);
        // The whole word is replaced, so bits other than the chosen one do not survive OK.
        look.endBits = end == 1 ? kLookFilledArrow : end == 2 ? kLookArrow : 0;
    }
    if (shape_ == kGraphicRectangle)
        look.endBits = IsButtonChecked(kIdRoundCorners) ? kLookArrow : 0;
    // Done as part of reading, so a derived dialog that calls ReadLook also sets the look for the
    // shape's next object.
    RememberShapeLook(shape_, look);
}

void CChangeObjectDlg::OnOK()
{
    // The controls must be read before the dialog is ended. The result 1 is what
    // RunChangeObjectDialog takes for OK.
    ReadLook();
    EndDialogSavePos(1);
}

// Uses the schematic form of the template, without extra room. On any result but 1 the caller's
// look is left untouched.
bool RunChangeObjectDialog(int shape, ObjectLook& look, platform::Window* parent)
{
    CChangeObjectDlg dialog(ChangeObjectTemplate(shape, false), shape, look, parent);
    if (dialog.DoModal() != 1)
        return false;
    look = dialog.look;
    return true;
}

// The mask keeps the index within the 16 slots: a kind word of 0x0300 uses slot 3, and words that
// differ only outside bits 8 to 11 share a slot.
void RememberShapeLook(int shape, const ObjectLook& look) { ShapeLooks()[static_cast<size_t>((shape >> 8) & 0xF)] = look; }

// Returns the slot itself, not a copy, so a later RememberShapeLook for the same shape shows
// through a reference still held.
const std::optional<ObjectLook>& LastShapeLook(int shape) { return ShapeLooks()[static_cast<size_t>((shape >> 8) & 0xF)]; }

}  // namespace ob7
