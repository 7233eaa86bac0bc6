#pragma once
// The Change Object dialog of graphic objects, on schematics and on plots: the border
// colour, weight and line pattern, the fill colour and pattern of closed shapes, the line
// end style of lines and tags, and the round corners of rectangles. What OK gives becomes
// the look of the next object of that shape.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"

namespace platform {
class Window;
}

namespace ob7 {

// What the dialog edits of an object.
struct ObjectLook {
    uint8_t weight = 1;
    uint8_t pattern = 0;        // line pattern: 0 solid, 1 dash, 2 dot, 3 dash dot, 4 dash dot dot
    uint8_t colour = 0;         // border colour slot (74 none)
    uint8_t fillColour = 74;    // fill colour slot (74 none)
    uint8_t fillPattern = 10;   // 10 solid, else a hatch style 0 to 5
    // Lines and tags: 1 filled arrow, 2 open arrow; rectangles: 2 round corners.
    uint16_t endBits = 0;
    bool operator==(const ObjectLook&) const = default;
};

constexpr uint16_t kLookFilledArrow = 0x1, kLookArrow = 0x2;

// The dialog's template for a shape: the border group, the fill group of closed shapes,
// OK and Cancel below them. extra is room in dialog units to the right of the groups and
// between them and the buttons, for the controls a plot object adds.
platform::DialogTemplate ChangeObjectTemplate(int shape, bool plotObject, platform::Size extra = {});
// Where that room starts: the groups' right edge and bottom.
int ChangeObjectGroupsRight(int shape);
constexpr int kChangeObjectGroupsBottom = 176;

// The dialog on a look; a plot object's dialog adds its own controls (plots).
class CChangeObjectDlg : public CDialog2 {
public:
    CChangeObjectDlg(platform::DialogTemplate t, int shape, const ObjectLook& look, platform::Window* parent);
    bool OnInitDialog() override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    void OnOK() override;

    ObjectLook look;

protected:
    // The controls' look into `look`, and that look kept for the shape's next object.
    void ReadLook();
    int shape_;

private:
    std::vector<int> border_{0}, fill_{0};
    ColourButtonSet borderSet_, fillSet_;
};

// Runs the dialog for a shape (a graphic kind; tags edit as lines); true with the edited
// look on OK, which also becomes the shape's look for new objects.
bool RunChangeObjectDialog(int shape, ObjectLook& look, platform::Window* parent);

// The look the last OK gave a shape (none until then), and keeping one given elsewhere
// (the picture dialog).
const std::optional<ObjectLook>& LastShapeLook(int shape);
void RememberShapeLook(int shape, const ObjectLook& look);

}  // namespace ob7
