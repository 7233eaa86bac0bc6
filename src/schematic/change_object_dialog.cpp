// The Change Object dialog on a schematic's graphic objects (a double click on one); a
// picture edits its file and colours in the picture dialog.

#include "schematic/schematic_view.h"

#include "ui/framework/change_object_dialog.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/title_block.h"

namespace ob7 {

namespace {

constexpr uint16_t kLookBits = SW_ARROW_F | SW_ARROW;
// ObjectLook's endBits are copied to and from styleWord without translation, which works only
// while both sets of flags have equal values.
static_assert(kLookFilledArrow == SW_ARROW_F && kLookArrow == SW_ARROW);

ObjectLook LookOf(const CircuitObject& o)
{
    return {o.style.weight, o.style.pattern, o.style.colour, o.style.fillColour, o.style.fillPattern,
            static_cast<uint16_t>(o.styleWord & kLookBits)};
}

void SetLook(CircuitObject& o, const ObjectLook& look)
{
    // Only the two arrow bits are replaced; the other bits of styleWord keep their values.
    o.styleWord = static_cast<uint16_t>((o.styleWord & ~kLookBits) | look.endBits);
    o.style = LineStyle{look.weight, look.pattern, look.colour, look.fillColour, look.fillPattern};
}

}  // namespace

// Gives the object the look last remembered for its graphic kind; with none remembered, its own
// look stays.
void ApplyShapeLook(CircuitObject& object)
{
    if (const auto& look = LastShapeLook(object.GraphicKind()))
        SetLook(object, *look);
}

const platform::Image* CCirDraw::PictureOf(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // A failed load is cached too, as a null image, so a bad path gives nullptr on later calls
    // without another load.
    auto found = pictures_.find(path);
    if (found == pictures_.end())
        found = pictures_.emplace(path, platform::Image::Load(path)).first;
    return found->second.IsNull() ? nullptr : &found->second;
}

// Returns 1 only when the object was changed; a cancelled dialog, or one accepted with the same
// values, gives 0 and leaves no undo step.
int CCirDraw::EditObjectDialog(CircuitObject& object)
{
    if (!document || object.kind != OK_GRAPHIC)
        return 0;
    const int shape = object.GraphicKind();
    ObjectLook look = LookOf(object);
    std::string file;
    if (shape == kGraphicPicture) {
        const AttrNode* a = object.FindAttr(ATTR_FILE);
        // The picture dialog takes no line pattern, fill pattern or arrow ends; those stay in look
        // as LookOf read them.
        PictureObjectValues values{a ? a->value : std::string(), look.weight, look.colour, look.fillColour};
        if (RunPictureDialog(nullptr, values) != 1)
            return 0;
        file = values.file;
        look.weight = static_cast<uint8_t>(values.lineWidth);
        look.colour = static_cast<uint8_t>(values.lineColour);
        look.fillColour = static_cast<uint8_t>(values.fillColour);
        // Remembered before the comparison below, so accepting unchanged values still sets the
        // look for later pictures.
        RememberShapeLook(shape, look);
    } else if (!RunChangeObjectDialog(shape, look, this)) {
        return 0;
    }
    const AttrNode* had = object.FindAttr(ATTR_FILE);
    // A missing file attribute counts as an empty name. The shape test matters because file stays
    // empty for other shapes.
    const bool fileChanged = shape == kGraphicPicture && file != (had ? had->value : std::string());
    const ObjectLook before = LookOf(object);
    if (!fileChanged && before == look)
        return 0;
    // Opened before the first write, while the object still has its old look and file.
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
