// The box of a schematic and the Edit/Box commands: which elements a box catches, Step
// (copies of the boxed region side by side), Mirror (a mirror image beside it), Rotate
// (a quarter turn of the selection about the box's centre, or without a box about the
// selection's own) and Flip X and Flip Y (the selection mirrored in place), each one undo step; and Clear Cut Wire, which cuts the
// selected wires at the box before deleting the selection.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "libraries/component_def.h"
#include "schematic/attribute_layout.h"
#include "schematic/graphic_geometry.h"
#include "schematic/object_bounds.h"
#include "schematic/object_transfer.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ob7 {

namespace {

// The three direction values serve as control ids, as the kept setting and as StepCopy's mirror
// argument, where 0 stands for no mirroring. They must stay consecutive, since CheckRadioButton is
// given them as a range.
constexpr int kHorizontal = 11300, kVertical = 11301, kBoth = 11302, kCopyText = 11303, kTimes = 11304;
constexpr int kMsgCoordinatesOutOfRange = 13570;
// A bit apart from bit 1, which marks selection, so a copy can pick its sources by this mark while
// the selection bit keeps its own meaning. Commands that set it clear it again through
// ClearCaught.
constexpr uint8_t kCaught = 8;  // the box caught the element for the operation under way

// What the Step and Mirror dialogs last chose, kept for the next use.
struct BoxSettings {
    int direction = kHorizontal;
    unsigned count = 1;
    bool copyText = false;
};
// These outlive the dialogs, which edit them by reference. Mirror never reads its count.
BoxSettings stepSettings, mirrorSettings{kVertical, 1, false};

using platform::ControlKind;
using platform::Rect;

platform::DialogTemplate BoxStepTemplate()
{
    return platform::DialogTemplate{kCmdStepBox, "Step box", {200, 96}, {
        {ControlKind::GroupBox, 100, "Direction", Rect{7, 4, 110, 60}},
        {ControlKind::RadioButton, kHorizontal, "Horizontal", Rect{14, 16, 100, 26}, platform::kCtlGroup},
        {ControlKind::RadioButton, kVertical, "Vertical", Rect{14, 30, 100, 40}},
        {ControlKind::RadioButton, kBoth, "Both", Rect{14, 44, 100, 54}},
        {ControlKind::CheckBox, kCopyText, "Copy text", Rect{7, 66, 100, 76}},
        {ControlKind::Static, 101, "Times to step", Rect{7, 80, 60, 90}},
        {ControlKind::Edit, kTimes, "", Rect{62, 78, 110, 90}},
        {ControlKind::DefPushButton, 1, "OK", Rect{136, 6, 193, 20}},
        {ControlKind::PushButton, 2, "Cancel", Rect{136, 24, 193, 38}},
        {ControlKind::PushButton, 9, "Help", Rect{136, 42, 193, 56}},
    }};
}

// Unlike the Step box there is no Both button and no count, so CBoxDlg tests step_ before it
// touches either.
platform::DialogTemplate MirrorTemplate()
{
    return platform::DialogTemplate{kCmdMirrorBox, "Mirror", {200, 80}, {
        {ControlKind::GroupBox, 100, "Reflection", Rect{7, 4, 110, 46}},
        {ControlKind::RadioButton, kVertical, "Vertical", Rect{14, 16, 100, 26}, platform::kCtlGroup},
        {ControlKind::RadioButton, kHorizontal, "Horizontal", Rect{14, 30, 100, 40}},
        {ControlKind::CheckBox, kCopyText, "Copy text", Rect{7, 54, 100, 64}},
        {ControlKind::DefPushButton, 1, "OK", Rect{136, 6, 193, 20}},
        {ControlKind::PushButton, 2, "Cancel", Rect{136, 24, 193, 38}},
        {ControlKind::PushButton, 9, "Help", Rect{136, 42, 193, 56}},
    }};
}

RememberedPosition stepPosition, mirrorPosition;

// The Step box and Mirror dialogs on their kept settings.
class CBoxDlg : public CDialog2 {
public:
    // The step flag picks the template and the remembered position together. The settings are held
    // by reference, so they must outlive the dialog, and OnOK writes straight into them while
    // Cancel leaves them as they were.
    CBoxDlg(bool step, BoxSettings& settings, platform::Window* parent)
        : CDialog2(step ? BoxStepTemplate() : MirrorTemplate(), step ? &stepPosition : &mirrorPosition, parent),
          step_(step), settings_(settings) {}

    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        // A direction of 0 would match no button, so it falls back to Horizontal. The Mirror
        // dialog does the same with kBoth, for which it has no button.
        int direction = settings_.direction ? settings_.direction : kHorizontal;
        if (!step_ && direction == kBoth)
            direction = kHorizontal;
        CheckRadioButton(kHorizontal, step_ ? kBoth : kVertical, direction);
        CheckButton(kCopyText, settings_.copyText ? 1 : 0);
        if (step_)
            SetItemText(kTimes, std::to_string(settings_.count));
        return true;
    }
    void OnOK() override
    {
        // Vertical is asked first and Both only in the Step box; whatever is left counts as
        // Horizontal, so the stored direction is one of the three ids.
        settings_.direction = IsButtonChecked(kVertical) ? kVertical : (step_ && IsButtonChecked(kBoth)) ? kBoth : kHorizontal;
        settings_.copyText = IsButtonChecked(kCopyText) != 0;
        if (step_) {
            // Empty or non-numeric text parses as 0 and becomes 1, so OK steps at least once.
            // Large numbers are cut to kGridLimit before the narrowing cast.
            const unsigned long n = std::strtoul(ItemText(kTimes).c_str(), nullptr, 10);
            settings_.count = n == 0 ? 1 : static_cast<unsigned>(std::min<unsigned long>(n, kGridLimit));
        }
        EndDialogSavePos(1);
    }

private:
    bool step_;
    BoxSettings& settings_;
};

// Half-open rectangles in world units.
bool Intersects(const Rect32& a, const Rect32& b)
{
    // Rectangles that only touch do not intersect: 0 to 8 and 8 to 16 fail because 8 < 8 is false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A component is placed by coords[0] and coords[1] alone. Code that moves elements must ask this
// before it touches coords[2] and coords[3].
bool HasSecondPoint(const CircuitObject& o) { return o.kind != OK_COMPONENT; }

// What Rotate and Flip turn about without a box: the rectangle of the selected elements'
// points on the page (a lone part turns about its own placement point).
Rect32 SelectionGrid(const CircuitDocument& doc, int page)
{
    // The rectangle starts inside out so that the first point taken sets all four sides. If
    // nothing on the page is selected it is returned that way, so callers ask CountSelected first.
    Rect32 r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    auto take = [&r](int32_t x, int32_t y) {
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    };
    for (const auto& o : doc.objects)
        if ((o->state & 1) && o->page == page) {
            take(o->coords[0], o->coords[1]);
            if (HasSecondPoint(*o))
                take(o->coords[2], o->coords[3]);
        }
    for (const auto& t : doc.gridTexts)
        if ((t->state & 1) && t->page == page)
            take(t->x, t->y);
    return r;
}

// A wire the box meets only with an end on the edge across its run is not caught.
bool WireCaught(const CircuitObject& w, const Rect32& grid)
{
    // Wires may be drawn in either direction, so the ends are put in order before they are
    // compared with the box.
    const int32_t x1 = std::min(w.coords[0], w.coords[2]), x2 = std::max(w.coords[0], w.coords[2]);
    const int32_t y1 = std::min(w.coords[1], w.coords[3]), y2 = std::max(w.coords[1], w.coords[3]);
    if (x2 < grid.left || x1 > grid.right || y2 < grid.top || y1 > grid.bottom)
        return false;
    // For a horizontal wire the left and right edges lie across its run. With the left edge at 10,
    // a wire from 4 to 10 is left out and one from 4 to 11 is caught, while a wire running along
    // the top edge is caught too.
    if (w.coords[1] == w.coords[3])
        return x2 != grid.left && x1 != grid.right;
    return y2 != grid.top && y1 != grid.bottom;
}

bool PartCaught(const CircuitObject& part, const Rect32& grid, const Rect32& world)
{
    // A part with several pins is caught when at least one pin lies in the box, edges included; a
    // body that merely overlaps the box is not enough. With one pin or none, or without a
    // definition, the drawn bounds decide instead, and those are in world units.
    const int pins = part.def ? part.def->PinCount() : 0;
    if (pins <= 1)
        return Intersects(ObjectBounds(part), world);
    for (int pin = 0; pin < pins; ++pin) {
        int32_t x = 0, y = 0;
        GetPinPosition(part, pin, x, y);
        if (x >= grid.left && x <= grid.right && y >= grid.top && y <= grid.bottom)
            return true;
    }
    return false;
}

void Mark(uint8_t& state, bool caught, int flags)
{
    // Without flag 4 an element outside the box loses its whole state, selection included. With
    // flag 4 it is left alone, so a toggling box changes only what it catches.
    if (!caught) {
        if (!(flags & 4))
            state = 0;
        return;
    }
    // Flag 1 marks for a copy, flag 2 selects and flag 4 toggles the selection. Flag 1 alone
    // leaves the selection bit of a caught element as it was.
    if (flags & 1)
        state |= kCaught;
    if (flags & 2)
        state |= 1;
    if (flags & 4)
        state ^= 1;
}

// A quarter turn of a part's orientation: 0, 3, 2, 1 and, mirrored, 4, 5, 6, 7.
int16_t TurnedRotation(int16_t code)
{
    // Bit 4 says the part is mirrored, and a mirrored part steps through its codes the opposite
    // way. The mask wraps within each group of four: 0 becomes 3 and 7 becomes 4, so four turns
    // give back the starting code.
    if (code & 4)
        return static_cast<int16_t>(4 + ((code - 4 + 1) & 3));
    return static_cast<int16_t>((code + 3) & 3);
}

// The drawn size of an attribute's text, in world units.
platform::Size AttrTextSize(const AttrNode& attr)
{
    const std::string text = AttrDisplayText(attr);
    if (text.empty())
        return {0, 0};
    // Measuring text needs a drawing context but no visible surface, so a single one-pixel image
    // is kept and reused across calls.
    static platform::Image scratch(1, 1);
    platform::DrawContext dc(scratch);
    dc.SetFont(CreateFontFromRecord(ToFontRecord(attr.font)));
    return dc.TextExtent(text);
}

// Step Box and Mirror Box: the box's grid texts go with the copy only when asked for.
void ReleaseGridTexts(CircuitDocument& doc) {
    for (auto& t : doc.gridTexts)
        t->state &= ~kCaught;
}

// After a copy: no element stays caught.
void ClearCaught(CircuitDocument& doc) {
    for (auto& o : doc.objects)
        o->state &= ~kCaught;
    ReleaseGridTexts(doc);
}

// The elements the copy added (those past the counts before it) become the selection.
void SelectAdded(CircuitDocument& doc, size_t objectsBefore, size_t textsBefore) {
    // This relies on copies being appended to the end of the lists. The plain assignment drops any
    // other state bit along with setting the selection.
    for (size_t i = objectsBefore; i < doc.objects.size(); ++i)
        doc.objects[i]->state = 1;
    for (size_t i = textsBefore; i < doc.gridTexts.size(); ++i)
        doc.gridTexts[i]->state = 1;
}

}  // namespace

Rect32 CCirDraw::BoxGrid() const
{
    // The box is kept in world units, eight to a grid step, while element coordinates are in grid
    // steps: a world edge at 80 is grid 10.
    return {selectionBox.left / 8, selectionBox.top / 8, selectionBox.right / 8, selectionBox.bottom / 8};
}

void CCirDraw::SelectInBox(const Rect32& grid, int flags)
{
    if (!document)
        return;
    // The added 1 makes the half-open world rectangle include the box's right and bottom grid
    // lines. Grid 2 to 5 becomes 16 to 41, so something drawn at 40 still counts.
    const Rect32 world{grid.left * 8, grid.top * 8, grid.right * 8 + 1, grid.bottom * 8 + 1};
    const int page = ActivePage();
    for (auto& o : document->objects) {
        // Elements of other pages are skipped before Mark, so their state survives even when the
        // flags would clear what is not caught.
        if (o->page != page)
            continue;
        bool caught;
        if (o->kind == OK_WIRE)
            caught = WireCaught(*o, grid);
        else if (o->kind == OK_COMPONENT)
            caught = PartCaught(*o, grid, world);
        else
            caught = Intersects(ObjectBounds(*o), world);
        Mark(o->state, caught, flags);
    }
    for (auto& t : document->gridTexts)
        if (t->page == page)
            Mark(t->state, Intersects(GridTextBounds(*t), world), flags);
    // Step and Mirror pass only flag 1 and repaint once at the end of their own work.
    if (flags & 8)
        Invalidate();
}

bool CCirDraw::BoxCommandEnabled()
{
    // The Step and Mirror handlers test the document, analysisKind and the box again themselves,
    // but leave the text focus and the selection count to this check.
    return !IsTextFocus() && Shell.analysisKind == -1 && HasBox() && CountSelected(3) > 0;
}

// Copies each element marked kCaught once. With mirror 0 the copies are shifted by dx and dy;
// otherwise the offsets are ignored and the copies are made in place, then reflected. Returns 0,
// or kMsgReported when a copy lies beyond the grid limit, in which case the caller must drop the
// undo step.
int CCirDraw::StepCopy(int32_t dx, int32_t dy, int mirror)
{
    CircuitDocument& doc = *document;
    const size_t objectsBefore = doc.objects.size(), textsBefore = doc.gridTexts.size();
    // Copies of the caught elements, renamed, with the copied couplings naming the copied
    // inductors; the originals keep their marks for the next copy.
    TransferObjects(mirror ? 0 : dx, mirror ? 0 : dy, 0, kTransferDuplicateDrag, kCaught);
    const Rect32 box = BoxGrid();
    // The reflection line is the right or the bottom edge of the box, so the image lies beside the
    // original and points on that edge stay put. With the right edge at 20, x 10 goes to 30 and x
    // 20 stays 20.
    auto mirrored = [&](int32_t& x, int32_t& y) {
        if (mirror == kHorizontal)
            x = 2 * box.right - x;
        else if (mirror == kVertical)
            y = 2 * box.bottom - y;
    };
    auto outside = [](int32_t v) { return v > kGridLimit; };
    int result = 0;
    for (size_t i = objectsBefore; i < doc.objects.size(); ++i) {
        CircuitObject& o = *doc.objects[i];
        // A copy must not carry the mark, or the next StepCopy would copy it as well as the
        // originals.
        o.state = 0;
        if (mirror) {
            mirrored(o.coords[0], o.coords[1]);
            if (HasSecondPoint(o))
                mirrored(o.coords[2], o.coords[3]);
            // Reflection reverses the order of the points along one axis: 2 and 6 about 10 become
            // 18 and 14. Swapping x and y together puts them back to 14 and 18 without changing
            // which x belongs to which y.
            if (o.kind == OK_GRAPHIC) {
                std::swap(o.coords[0], o.coords[2]);
                std::swap(o.coords[1], o.coords[3]);
            }
            // Exclusive or with 4 toggles the mirrored bit, which reflects top to bottom. A
            // left-to-right reflection is that plus a half turn, hence 6. Code 0 gives 4 or 6, and
            // doing the same again restores 0.
            if (o.kind == OK_COMPONENT)
                o.rotation = static_cast<int16_t>(o.rotation ^ (mirror == kHorizontal ? 6 : 4));
        }
        const bool out = outside(o.coords[0]) || outside(o.coords[1]) ||
                         (HasSecondPoint(o) && (outside(o.coords[2]) || outside(o.coords[3])));
        // Only the first element out of range is reported, so one failed copy shows one message
        // even when many elements run over.
        if (out && !result) {
            ReportMessage("dNE", this, &o, kMsgCoordinatesOutOfRange);
            result = kMsgReported;
        }
    }
    for (size_t i = textsBefore; i < doc.gridTexts.size(); ++i) {
        GridText& t = *doc.gridTexts[i];
        t.state = 0;
        if (mirror)
            mirrored(t.x, t.y);
        if ((outside(t.x) || outside(t.y)) && !result) {
            ReportMessage("dTE", this, &t, kMsgCoordinatesOutOfRange);
            result = kMsgReported;
        }
    }
    return result;
}

void CCirDraw::OnStepBox()
{
    if (!document || Shell.analysisKind != -1 || !HasBox())
        return;
    CBoxDlg dialog(true, stepSettings, this);
    if (dialog.DoModal() != 1)
        return;
    // DoModal returns 1 only after OnOK has stored the choices, so the copy taken here holds the
    // new values.
    const BoxSettings s = stepSettings;
    CircuitDocument& doc = *document;
    // The undo step is opened before SelectInBox alters any state, so the marks and the copies
    // both fall inside it.
    BeginEditUndo("Step");
    const Rect32 box = BoxGrid();
    SelectInBox(box, 1);
    // One name table serves all the copies of the command, so it is allocated before the first
    // StepCopy and freed after the last, ahead of the failure return.
    AllocTextNameTable();
    if (!s.copyText)
        ReleaseGridTexts(doc);
    // Stepping by the box's own width and height makes neighbouring copies share an edge.
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    const size_t objectsBefore = doc.objects.size(), textsBefore = doc.gridTexts.size();
    const int n = static_cast<int>(s.count);
    int result = 0;
    // Each offset is counted from the originals, which stay marked: a width of 10 and two steps
    // give 10 and 20. The loop ends at the first failed copy, and once result is set a later call
    // does nothing.
    auto copies = [&](bool right) {
        for (int i = 1; i <= n && !result; ++i)
            result = StepCopy(right ? i * w : 0, right ? 0 : i * h, 0);
    };
    if (s.direction == kHorizontal) {
        copies(true);
    } else if (s.direction == kVertical) {
        copies(false);
    } else {
        // A column downwards, then that column stepped to the right.
        copies(false);
        // The new column joins the still marked originals as a source for the steps to the right.
        // With n = 2 there are 2 copies below, then 3 blocks copied twice, which with the original
        // make a 3 by 3 field.
        for (size_t i = objectsBefore; i < doc.objects.size(); ++i)
            doc.objects[i]->state |= kCaught;
        for (size_t i = textsBefore; s.copyText && i < doc.gridTexts.size(); ++i)
            doc.gridTexts[i]->state |= kCaught;
        copies(true);
    }
    // The marks go before the failure test, so they are removed on both paths, and before
    // SelectAdded sets the final state of the copies.
    ClearCaught(doc);
    FreeTextNameTable();
    if (result) {
        DropCurrentUndo(true);
        return;
    }
    SelectAdded(doc, objectsBefore, textsBefore);
    // The box grows to cover the originals and their copies. A width of 10 stepped twice adds 20
    // grid steps, or 160 world units.
    if (s.direction != kVertical)
        selectionBox.right += n * w * 8;
    if (s.direction != kHorizontal)
        selectionBox.bottom += n * h * 8;
    OnDocumentChanged();
    RewireAfterEdit();
    Invalidate();
}

void CCirDraw::OnMirrorBox()
{
    if (!document || Shell.analysisKind != -1 || !HasBox())
        return;
    CBoxDlg dialog(false, mirrorSettings, this);
    if (dialog.DoModal() != 1)
        return;
    const BoxSettings s = mirrorSettings;
    CircuitDocument& doc = *document;
    BeginEditUndo("Mirror");
    const Rect32 box = BoxGrid();
    SelectInBox(box, 1);
    AllocTextNameTable();
    if (!s.copyText)
        ReleaseGridTexts(doc);
    const size_t objectsBefore = doc.objects.size(), textsBefore = doc.gridTexts.size();
    // One call suffices, since a mirror has a single image. A direction other than kVertical is
    // treated as horizontal here, matching the box growth below.
    const int result = StepCopy(0, 0, s.direction == kVertical ? kVertical : kHorizontal);
    ClearCaught(doc);
    FreeTextNameTable();
    if (result) {
        DropCurrentUndo(true);
        return;
    }
    SelectAdded(doc, objectsBefore, textsBefore);
    if (s.direction == kVertical)
        selectionBox.bottom += (box.bottom - box.top) * 8;
    else
        selectionBox.right += (box.right - box.left) * 8;
    OnDocumentChanged();
    RewireAfterEdit();
    Invalidate();
}

void CCirDraw::OnRotateBox()
{
    if (!document || Shell.analysisKind != -1 || (!HasBox() && !CountSelected(3)))
        return;
    BeginEditUndo("Rotate");
    // With a box, that box gives the centre, yet only selected elements turn; the box does not
    // select anything here.
    const bool boxed = HasBox();
    const Rect32 b = boxed ? BoxGrid() : SelectionGrid(*document, ActivePage());
    const int32_t a = b.left, t = b.top, c = b.right, d = b.bottom;
    // Half the width and half the height, in whole grid steps.
    const int32_t e = (c - a) / 2, f = (d - t) / 2;
    // A quarter turn counterclockwise on the page, where y grows downwards. For a box from 10,10
    // to 30,20 the centre is 20,15; the top left corner goes to 15,25 and the top right one to
    // 15,5, the left corners of the turned box.
    auto turn = [&](int32_t& x, int32_t& y) {
        // The old x is needed for the new y after x has been overwritten.
        const int32_t ox = x;
        x = y + (a + e + f) - d;
        y = (t + f - e) + c - ox;
    };
    const int page = ActivePage();
    for (auto& o : document->objects) {
        if (!(o->state & 1) || o->page != page)
            continue;
        // The orientation code has to step along with the placement point, or the pins would no
        // longer meet the wires turned with the part.
        if (o->kind == OK_COMPONENT)
            o->rotation = TurnedRotation(o->rotation);
        turn(o->coords[0], o->coords[1]);
        if (HasSecondPoint(*o))
            turn(o->coords[2], o->coords[3]);
    }
    for (auto& text : document->gridTexts)
        if ((text->state & 1) && text->page == page)
            turn(text->x, text->y);
    const int32_t cx = a + e, cy = t + f;
    // Width and height trade places about the same centre: the box from 10,10 to 30,20 becomes
    // 15,5 to 25,25 in grid steps. This comes before ShiftPageIntoRange, which moves the box along
    // with the page.
    if (boxed)
        selectionBox = platform::Rect{(cx - f) * 8, (cy - e) * 8, (cx + f) * 8, (cy + e) * 8};
    ShiftPageIntoRange();
    ++document->changeCount;
    OnDocumentChanged();
    RewireAfterEdit();
    Invalidate();
}

// With flipX the y coordinates change, so the selection is turned upside down; without it the x
// coordinates change and left trades with right.
void CCirDraw::OnFlip(bool flipX)
{
    if (!document || Shell.analysisKind != -1 || (!HasBox() && !CountSelected(3)))
        return;
    BeginEditUndo("Flip");
    const Rect32 b = HasBox() ? BoxGrid() : SelectionGrid(*document, ActivePage());
    // Reflects about the middle of the rectangle, so its opposite edges trade places: between 10
    // and 30, a value of 12 becomes 28.
    auto flip = [&](int32_t& x, int32_t& y) {
        if (flipX)
            y = b.top + b.bottom - y;
        else
            x = b.left + b.right - x;
    };
    const int page = ActivePage();
    for (auto& o : document->objects) {
        if (!(o->state & 1) || o->page != page)
            continue;
        if (o->kind == OK_COMPONENT) {
            o->rotation = static_cast<int16_t>(o->rotation ^ (flipX ? 4 : 6));
            // Each text keeps its place beside the symbol, mirrored with it.
            for (AttrNode& attr : o->attrs) {
                // The offset names the corner where the text starts, so the reflected offset must
                // also step back by the text's size. A text 12 high at dy -20 covers -20 to -8;
                // the new dy is -12 + 20 = 8, covering 8 to 20.
                const platform::Size size = AttrTextSize(attr);
                if (flipX)
                    attr.SetOffset(attr.dx, -size.cy - attr.dy);
                else
                    attr.SetOffset(-size.cx - attr.dx, attr.dy);
            }
        }
        flip(o->coords[0], o->coords[1]);
        if (HasSecondPoint(*o))
            flip(o->coords[2], o->coords[3]);
        // The points are put back in order after the reflection, as StepCopy does for its copies.
        if (o->kind == OK_GRAPHIC) {
            std::swap(o->coords[0], o->coords[2]);
            std::swap(o->coords[1], o->coords[3]);
        }
    }
    for (auto& text : document->gridTexts)
        if ((text->state & 1) && text->page == page)
            flip(text->x, text->y);
    ShiftPageIntoRange();
    ++document->changeCount;
    OnDocumentChanged();
    RewireAfterEdit();
    Invalidate();
}

// Moves the whole active page, not just the selection, when a turn or flip has pushed something
// past the grid's origin. Shifting everything by the same amount keeps wires on their pins.
void CCirDraw::ShiftPageIntoRange()
{
    const int page = ActivePage();
    // On an empty page both stay at INT32_MAX, which passes the range test below, and nothing
    // moves.
    int32_t minX = INT32_MAX, minY = INT32_MAX;
    for (const auto& o : document->objects)
        if (o->page == page) {
            minX = std::min(minX, HasSecondPoint(*o) ? std::min(o->coords[0], o->coords[2]) : o->coords[0]);
            minY = std::min(minY, HasSecondPoint(*o) ? std::min(o->coords[1], o->coords[3]) : o->coords[1]);
        }
    for (const auto& t : document->gridTexts)
        if (t->page == page) {
            minX = std::min(minX, t->x);
            minY = std::min(minY, t->y);
        }
    // Grid points start at 1: a file keeps nothing left of or above that.
    if (minX >= 1 && minY >= 1)
        return;
    // Each axis is shifted only if it needs it, and then so that the smallest coordinate lands on
    // 2: a minimum of -3 gives a shift of 5.
    const int32_t dx = minX < 1 ? 2 - minX : 0, dy = minY < 1 ? 2 - minY : 0;
    for (auto& o : document->objects)
        if (o->page == page) {
            o->coords[0] += dx;
            o->coords[1] += dy;
            if (HasSecondPoint(*o)) {
                o->coords[2] += dx;
                o->coords[3] += dy;
            }
        }
    for (auto& t : document->gridTexts)
        if (t->page == page) {
            t->x += dx;
            t->y += dy;
        }
    // The box follows its contents, with the grid shift scaled to world units.
    if (HasBox())
        selectionBox = platform::Rect{selectionBox.left + dx * 8, selectionBox.top + dy * 8, selectionBox.right + dx * 8,
                                      selectionBox.bottom + dy * 8};
}

void CCirDraw::OnClearCutWire()
{
    if (!document || Shell.analysisKind != -1)
        return;
    BeginEditUndo("Clear");
    // Without a box nothing is cut and the command simply deletes the selection.
    if (HasBox()) {
        const Rect32 box = BoxGrid();
        const int page = ActivePage();
        // The count is fixed before the loop because cutting can append wires, and those pieces
        // are already final.
        const size_t count = document->objects.size();
        for (size_t i = 0; i < count; ++i) {
            CircuitObject& w = *document->objects[i];
            if (w.kind != OK_WIRE || !(w.state & 1) || w.page != page)
                continue;
            // Entry 0 receives the remnant that stays in the original wire, and entry 2 the second
            // remnant, used when the wire crosses the box twice. Entry 1 is not used here.
            Point32 starts[3], ends[3];
            const int crossings = ClipWireToBox(w, box, starts, ends);
            if (crossings <= 0)
                continue;  // wholly inside (deleted below) or not crossing the box
            // Deselecting the wire saves its remnants from DeleteSelection below. It is done
            // before the wire is copied, so the second piece starts out deselected too.
            w.state &= ~1;
            if (crossings == 2) {
                CircuitObject& piece = document->AddWire(starts[2].x, starts[2].y, ends[2].x, ends[2].y, page);
                piece = w;
                // The assignment above also copied the full wire's coordinates over those given to
                // AddWire, so the ends of the piece are set again.
                piece.coords[0] = starts[2].x;
                piece.coords[1] = starts[2].y;
                piece.coords[2] = ends[2].x;
                piece.coords[3] = ends[2].y;
            }
            // w may have moved with the list's growth: take it again by place.
            CircuitObject& kept = *document->objects[i];
            kept.coords[0] = starts[0].x;
            kept.coords[1] = starts[0].y;
            kept.coords[2] = ends[0].x;
            kept.coords[3] = ends[0].y;
        }
    }
    // Deletion has to wait until the cutting is done, since by then only wires that were not cut
    // and the other selected elements are still selected.
    DeleteSelection(1);
    ++document->changeCount;
    OnDocumentChanged();
    RecountPartNames();
    RewireAfterEdit();
    Invalidate();
}

void CCirDraw::InstallBoxCommands()
{
    OnCommand(kCmdStepBox, [this](int) { OnStepBox(); });
    OnCommand(kCmdMirrorBox, [this](int) { OnMirrorBox(); });
    OnCommand(kCmdRotateBox, [this](int) { OnRotateBox(); });
    OnCommand(kCmdFlipX, [this](int) { OnFlip(true); });
    OnCommand(kCmdFlipY, [this](int) { OnFlip(false); });
    // Enabling goes by a range of command ids, so a command given a number between these two would
    // fall under the same rule.
    OnUpdateRange(kCmdStepBox, kCmdMirrorBox, [this](platform::CommandUI& ui) { ui.Enable(BoxCommandEnabled()); });
    // Rotate and Flip turn the selection, about the box's centre or, without a box, its own.
    OnUpdateRange(kCmdRotateBox, kCmdFlipY, [this](platform::CommandUI& ui) {
        // No box is required here, unlike in BoxCommandEnabled, because the handlers can use
        // SelectionGrid instead.
        ui.Enable(!IsTextFocus() && Shell.analysisKind == -1 && CountSelected(3) > 0);
    });
    OnCommand(kCmdMakeMacro, [this](int) { MakeMacro(); });
    OnUpdate(kCmdMakeMacro, [this](platform::CommandUI& ui) { ui.Enable(BoxCommandEnabled()); });
    OnCommand(kCmdClearCutWire, [this](int) { OnClearCutWire(); });
    OnUpdate(kCmdClearCutWire, [this](platform::CommandUI& ui) {
        ui.Enable(!IsTextFocus() && Shell.analysisKind == -1 && CountSelected(3) > 0);
    });
}

}  // namespace ob7
