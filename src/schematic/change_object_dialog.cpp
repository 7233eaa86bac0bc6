// The Change Object dialog of a schematic's graphic objects (a double click on one): its
// border colour, weight and line pattern, the fill colour and pattern of closed shapes,
// the line end style of lines and the round corners of rectangles. A picture edits its
// file and colours in the picture dialog. What OK gives becomes the look of the next
// object of that shape.

#include "schematic/schematic_view.h"

#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/title_block.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ob7 {

namespace {

enum : int {
    kIdBorderColour = 19800, kIdFillColour = 19865, kIdWeight = 18811, kIdLinePattern = 18810,
    kIdFillPattern = 18809, kIdEndStyle = 18812, kIdRoundCorners = 18804,
};
constexpr int kWeights = 10;
const char* const kLinePatterns[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};
// Hatch styles 0 to 5, then solid (10).
const char* const kFillPatterns[] = {"Horizontal", "Vertical", "Diagonal \\", "Diagonal /", "Cross", "Diagonal Cross", "Solid"};
const char* const kEndStyles[] = {"None", "Filled Arrow", "Arrow"};

int FillPatternIndex(int pattern) { return pattern == kNoHatch || pattern > 5 ? 6 : pattern; }
int FillPatternOf(int index) { return index == 6 || index < 0 ? kNoHatch : index; }

// What the dialog edits of an object, and what a shape's next object takes.
struct ObjectLook {
    uint16_t styleBits = 0;  // line end style or round corners
    LineStyle style;
};

// The look the last OK gave each shape (bits 8-11 of the kind word); none at start.
std::array<std::optional<ObjectLook>, 16>& ShapeLooks()
{
    static std::array<std::optional<ObjectLook>, 16> looks;
    return looks;
}

int TemplateOf(int shape)
{
    switch (shape) {
    case kGraphicLine: return 18806;
    case kGraphicRectangle: return 18803;
    case kGraphicArc: return 18808;
    default: return 18807;
    }
}

platform::DialogTemplate ChangeObjectTemplate(int shape)
{
    using platform::ControlKind;
    using platform::Rect;
    constexpr int M = 7, bw = 12, bh = 10, gridTop = 40, groupBottom = 176, w = 240;
    const bool closed = GraphicKindIsClosed(shape);
    const int width = closed ? w : 126;
    platform::DialogTemplate t{TemplateOf(shape), GraphicKindName(shape), {width, 0}, {
        {ControlKind::GroupBox, 101, "Border", Rect{M, 6, 118, groupBottom}},
        {ControlKind::OwnerDrawButton, kIdBorderColour, "", Rect{15, gridTop, 15 + bw, gridTop + bh}},
        {ControlKind::Static, 102, "&Weight:", Rect{15, 126, 50, 136}},
        {ControlKind::ComboList, kIdWeight, "", Rect{52, 124, 111, 138}},
        {ControlKind::Static, 103, "&Pattern:", Rect{15, 142, 50, 152}},
        {ControlKind::ComboList, kIdLinePattern, "", Rect{52, 140, 111, 154}},
    }};
    if (shape == kGraphicLine) {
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
    const int y = groupBottom + 8;
    t.controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{width - M - 104, y, width - M - 54, y + 14}});
    t.controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{width - M - 50, y, width - M, y + 14}});
    t.size.cy = y + 14 + M;
    return t;
}

class CChangeObjectDlg : public CDialog2 {
public:
    CChangeObjectDlg(int shape, const ObjectLook& look, platform::Window* parent)
        : CDialog2(ChangeObjectTemplate(shape), nullptr, parent), look(look), shape_(shape)
    {
        border_[0] = look.style.colour;
        fill_[0] = look.style.fillColour;
        OnCommandRange(kIdBorderColour, kIdBorderColour + ColourButtonSet::kButtons, [this](int id) { borderSet_.Click(id); });
        OnCommandRange(kIdFillColour, kIdFillColour + ColourButtonSet::kButtons, [this](int id) { fillSet_.Click(id); });
    }
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        controls.ComboFillNumbers(kIdWeight, kWeights, std::clamp<int>(look.style.weight, 1, kWeights));
        for (const char* p : kLinePatterns)
            AddString(kIdLinePattern, p);
        SetCurSel(kIdLinePattern, std::min<int>(look.style.pattern, 4));
        borderSet_.AttachSimple(*this, &border_, kIdBorderColour, true);
        if (GraphicKindIsClosed(shape_)) {
            for (const char* p : kFillPatterns)
                AddString(kIdFillPattern, p);
            SetCurSel(kIdFillPattern, FillPatternIndex(look.style.fillPattern));
            fillSet_.AttachSimple(*this, &fill_, kIdFillColour, true);
        }
        if (shape_ == kGraphicLine) {
            for (const char* s : kEndStyles)
                AddString(kIdEndStyle, s);
            SetCurSel(kIdEndStyle, (look.styleBits & SW_ARROW_F) ? 1 : (look.styleBits & SW_ARROW) ? 2 : 0);
        }
        if (shape_ == kGraphicRectangle)
            CheckButton(kIdRoundCorners, (look.styleBits & SW_ARROW) ? 1 : 0);
        return true;
    }
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override
    {
        if (!borderSet_.DrawItem(dc, item) && !fillSet_.DrawItem(dc, item))
            CDialog2::OnDrawItem(dc, item);
    }
    void OnOK() override
    {
        look.style.weight = static_cast<uint8_t>(std::max(1, controls.ComboGetSel1(kIdWeight)));
        look.style.pattern = static_cast<uint8_t>(std::max(0, CurSel(kIdLinePattern)));
        look.style.colour = static_cast<uint8_t>(border_[0]);
        if (GraphicKindIsClosed(shape_)) {
            look.style.fillColour = static_cast<uint8_t>(fill_[0]);
            look.style.fillPattern = static_cast<uint8_t>(FillPatternOf(CurSel(kIdFillPattern)));
        }
        if (shape_ == kGraphicLine) {
            const int end = CurSel(kIdEndStyle);
            look.styleBits = end == 1 ? SW_ARROW_F : end == 2 ? SW_ARROW : 0;
        }
        if (shape_ == kGraphicRectangle)
            look.styleBits = IsButtonChecked(kIdRoundCorners) ? SW_ARROW : 0;
        EndDialogSavePos(1);
    }

    ObjectLook look;

private:
    int shape_;
    std::vector<int> border_{0}, fill_{0};
    ColourButtonSet borderSet_, fillSet_;
};

constexpr uint16_t kLookBits = SW_ARROW_F | SW_ARROW;

ObjectLook LookOf(const CircuitObject& o) { return {static_cast<uint16_t>(o.styleWord & kLookBits), o.style}; }

void SetLook(CircuitObject& o, const ObjectLook& look)
{
    o.styleWord = static_cast<uint16_t>((o.styleWord & ~kLookBits) | look.styleBits);
    o.style = look.style;
}

}  // namespace

void ApplyShapeLook(CircuitObject& object)
{
    if (const auto& look = ShapeLooks()[static_cast<size_t>((object.GraphicKind() >> 8) & 0xF)])
        SetLook(object, *look);
}

const platform::Image* CCirDraw::PictureOf(const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto found = pictures_.find(path);
    if (found == pictures_.end())
        found = pictures_.emplace(path, platform::Image::Load(path)).first;
    return found->second.IsNull() ? nullptr : &found->second;
}

int CCirDraw::EditObjectDialog(CircuitObject& object)
{
    if (!document || object.kind != OK_GRAPHIC)
        return 0;
    const int shape = object.GraphicKind();
    ObjectLook look = LookOf(object);
    std::string file;
    if (shape == kGraphicPicture) {
        const AttrNode* a = object.FindAttr(ATTR_FILE);
        PictureObjectValues values{a ? a->value : std::string(), look.style.weight, look.style.colour, look.style.fillColour};
        if (RunPictureDialog(nullptr, values) != 1)
            return 0;
        file = values.file;
        look.style.weight = static_cast<uint8_t>(values.lineWidth);
        look.style.colour = static_cast<uint8_t>(values.lineColour);
        look.style.fillColour = static_cast<uint8_t>(values.fillColour);
    } else {
        CChangeObjectDlg dialog(shape, look, this);
        if (dialog.DoModal() != 1)
            return 0;
        look = dialog.look;
    }
    ShapeLooks()[static_cast<size_t>((shape >> 8) & 0xF)] = look;
    const AttrNode* had = object.FindAttr(ATTR_FILE);
    const bool fileChanged = shape == kGraphicPicture && file != (had ? had->value : std::string());
    const ObjectLook before = LookOf(object);
    if (!fileChanged && before.styleBits == look.styleBits && before.style == look.style)
        return 0;
    BeginObjectUndo(&object, "Change Object");
    SetLook(object, look);
    if (fileChanged)
        object.SetAttr(ATTR_FILE, file);
    ++document->changeCount;
    OnDocumentChanged();
    Invalidate();
    return 1;
}

}  // namespace ob7
