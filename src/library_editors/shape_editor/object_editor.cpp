// The Object Editor: the objects of the shape being edited in a list, the coordinates of
// the chosen one in rows of X and Y fields, new objects of every kind at default places,
// Delete, Transparent and Solid, and the decoration of each pin line of a block.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/messages.h"
#include "libraries/byte_io.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/report_dialog.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The fields take two ids per row, X at the even offset and Y at the odd one: 12224 to 12239 for
// eight rows. The labels follow from 12242 to 12249, right below the tool bar's id, so there is no
// room for more rows without renumbering.
enum : int {
    kTemplate = 17314, kObjectList = 12211, kPictureColumn = 12214, kRowScroll = 12219,
    kFirstField = 12224, kFirstLabel = 12242, kDeleteButton = 25, kCloseButton = 23, kHelpButton = 9,
    kToolBar = 12250, kFirstDecoration = 19800,
};
constexpr int kRows = 8, kRowPitch = 15;
constexpr int kArea = kShapeExtent;

// The tool bar's buttons from left to right; a 0 is a gap and has no command.
const int kToolCommands[] = {
    kCmdRectangleMode, kCmdDiamondMode, kCmdEllipseMode, kCmdArcMode, kCmdBlockMode, kCmdLineMode,
    kCmdClosedPolyMode, kCmdOpenPolyMode, kCmdIncludedShapeMode, kCmdTextMode, kCmdSevenSegmentMode, kCmdLedMode,
    kCmdSwitchMode, kCmdCurrentMode, 0, kCmdTransparent, kCmdSolid,
};
// The index is the decoration value stored in the block. DrawDecoration reads it as bits: 1 adds
// the wedge, 2 the circle, 3 has both, and 4 has neither and leaves the plain line.
const char* const kDecorationNames[5] = {"None", "Clock", "Inv", "InvClock", "Line"};

platform::DialogTemplate ObjectEditorTemplate()
{
    platform::DialogTemplate t{kTemplate, "Object Editor", {300, 186}, {
        {ControlKind::Static, 100, "OBJECTS", Rect{7, 20, 100, 28}},
        {ControlKind::ListBox, kObjectList, "", Rect{7, 30, 110, 160}},
        {ControlKind::Static, 101, "X", Rect{150, 20, 190, 28}},
        {ControlKind::Static, 102, "Y", Rect{200, 20, 240, 28}},
        {ControlKind::OwnerDrawStatic, kPictureColumn, "", Rect{116, 30, 128, 30 + kRows * kRowPitch}},
        {ControlKind::ScrollBar, kRowScroll, "", Rect{248, 30, 258, 30 + kRows * kRowPitch}, platform::kCtlVertical},
        {ControlKind::PushButton, kDeleteButton, "&Delete", Rect{7, 166, 57, 180}},
        {ControlKind::PushButton, kCloseButton, "&Close", Rect{180, 166, 230, 180}},
        {ControlKind::PushButton, kHelpButton, "&Help...", Rect{236, 166, 286, 180}},
    }};
    for (int r = 0; r < kRows; ++r) {
        const int y = 30 + r * kRowPitch;
        t.controls.push_back({ControlKind::Static, kFirstLabel + r, std::to_string(r + 1), Rect{132, y + 2, 146, y + 11}});
        t.controls.push_back({ControlKind::Edit, kFirstField + 2 * r, "", Rect{150, y, 194, y + 12}});
        t.controls.push_back({ControlKind::Edit, kFirstField + 2 * r + 1, "", Rect{200, y, 244, y + 12}});
    }
    return t;
}

bool IsRectKind(int code)
{
    // The kinds whose first point must stay above and to the left of the second. ApplyField
    // enforces that order for these and not for other kinds stored as a rectangle.
    return code == SO_RECTANGLE || code == SO_ELLIPSE || code == SO_DIAMOND || code == SO_TEXT ||
           code == SO_SEVEN_SEGMENT || code == SO_LED || code == SO_SWITCH;
}

// Point i of an object as its rows show it.
Point32 GetPoint(const ShapeEditNode& n, int i)
{
    // The index must be below ObjectPointCount, because the point lists of polygons and blocks are
    // read without a check here.
    const uint8_t* d = n.data.data();
    switch (n.code) {
    case SO_ROOT: return {n.rect.left, n.rect.top};
    case SO_ARC:
        // An arc has four points in 32 bytes: the two corners of its rectangle at 0 and 8, then
        // two more at 16 and 24. A shorter body shows as zeros.
        if (i < 2 && n.data.size() >= 32) return {GetI32(d + 8 * i), GetI32(d + 8 * i + 4)};
        if (n.data.size() >= 32) return {GetI32(d + 16 + 8 * (i - 2)), GetI32(d + 20 + 8 * (i - 2))};
        return {};
    case SO_POLY_CLOSED: case SO_POLY_OPEN:
        // Points of 8 bytes follow a head of 20 bytes, whose bytes 4 to 19 hold the bounds that
        // UpdateNodeRect writes.
        return {GetI32(d + 20 + 8 * i), GetI32(d + 24 + 8 * i)};
    case SO_BLOCK:
        return {GetI32(d + 24 + 12 * i), GetI32(d + 28 + 12 * i)};
    default:
        return i == 0 ? Point32{n.rect.left, n.rect.top} : Point32{n.rect.right, n.rect.bottom};
    }
}

// Works directly on the editor's own object list, so changes are live and there is nothing to
// cancel. Select moves the fields from one object to another, ApplyField writes a field back into
// the object, and Command carries out the tool bar, the buttons and the decoration menu. The
// fields show the points from scroll_ on, so they must be applied before scroll_ or current_
// changes.
class CObjectEditorDlg : public CDialog2 {
public:
    CObjectEditorDlg(CShapeEditorDlg& editor, ShapeEditNode* first)
        : CDialog2(ObjectEditorTemplate(), nullptr, &editor), editor_(editor), first_(first)
    {
        for (int id : kToolCommands)
            if (id)
                OnCommand(id, [this](int i) { Command(i); });
        for (int id : {kDeleteButton, kCloseButton, kHelpButton})
            OnCommand(id, [this](int i) { Command(i); });
        for (int d = 0; d < 5; ++d)
            OnCommand(kFirstDecoration + d, [this](int i) { Command(i); });
    }

    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        // The editor's fill choice is borrowed while the dialog is open, as Select sets it from
        // the chosen object. Close puts the saved one back.
        savedFill_ = editor_.FillChoice();
        editor_.SetFillChoiceValue(kCmdTransparent);
        SetRange(kRowScroll, 0, 0);
        FillList();
        std::vector<int> commands;
        std::vector<platform::ToolButton> buttons;
        for (int id : kToolCommands) {
            if (!id) {
                buttons.push_back({});
                continue;
            }
            // The picture number is the count of commands so far, not the position in
            // kToolCommands, because gaps have no picture in the strip. Transparent, after the
            // gap, is therefore picture 14.
            buttons.push_back({id, static_cast<int>(commands.size()),
                               (id == kCmdTransparent || id == kCmdSolid) ? platform::kToolCheck : 0, ""});
            commands.push_back(id);
        }
        AddToolBar(kToolBar, ShapeToolStrip(commands, 18), {18, 18}, buttons, Rect{0, 0, 300, 16});
        ShowRows(0);
        // Needs the filled list, since it looks the object up there. A null object leaves all rows
        // and labels hidden.
        Select(first_);
        RefreshFill();
        return false;
    }
    // OK, Cancel and closing the window all end the same way, with the changes kept.
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }
    void OnClose() override { Close(); }

    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kObjectList && code == platform::Notify::SelChange) {
            int line = CurSel(kObjectList);
            // The line's data is the object's address, as FillList and Add stored it.
            ShapeEditNode* n = line >= 0 ? reinterpret_cast<ShapeEditNode*>(ItemData(kObjectList, line)) : nullptr;
            if (n != current_)
                Select(n);
        } else if (id >= kFirstField && id < kFirstField + 2 * kRows && code == platform::Notify::KillFocus) {
            ApplyField(id);
        } else if (id == kRowScroll && code == platform::Notify::Changed) {
            // The fields still belong to the old scroll position, so their values must be taken
            // before scroll_ changes; otherwise they would land in other points.
            ApplyAll();
            scroll_ = std::max(0, Pos(kRowScroll));
            FillFields();
        }
    }

    // Tab and Return leave a coordinate field as a click elsewhere does: its value is taken.
    bool OnControlKey(int id, const platform::KeyEvent& e) override
    {
        // The object is updated at the key press itself, without waiting for the field to lose the
        // focus.
        if (id >= kFirstField && id < kFirstField + 2 * kRows &&
            (e.key == platform::key::kTab || e.key == platform::key::kReturn))
            ApplyField(id);
        return e.key == platform::key::kReturn;
    }

    void OnControlMouse(int id, const platform::MouseEvent& e) override
    {
        if (id != kPictureColumn || e.action != platform::MouseAction::LeftDown || !current_ ||
            current_->code != SO_BLOCK)
            return;
        // The row height is measured from the real places of two fields, as the template's units
        // are not pixels. The lower bound of 1 keeps the division below from dividing by zero.
        const int pitch = std::max(1, ItemRect(kFirstField + 2).top - ItemRect(kFirstField).top);
        // With a pitch of 24, a click at 50 is in row 2. The row is kept in a member because
        // Command needs it once the menu has returned a choice.
        clickedRow_ = e.point.y / pitch;
        if (clickedRow_ >= visible_)
            return;
        platform::Menu menu;
        for (int d = 0; d < 5; ++d) {
            menu.Append(kFirstDecoration + d, kDecorationNames[d]);
            // The menu shows the same drawing as the column, made by DrawDecoration on a small
            // image.
            auto picture = std::make_shared<platform::Image>(28, 12);
            platform::DrawContext dc(*picture);
            DrawDecoration(dc, d, {1, 1, 27, 11});
            menu.SetItemPicture(kFirstDecoration + d, picture);
        }
        const platform::Rect column = ItemRect(kPictureColumn);
        // The menu opens at the right edge of the column, level with the click. A result of 0
        // means that nothing was chosen.
        int chosen = TrackPopupMenu(menu, ClientToScreen({column.right, column.top + e.point.y}));
        if (chosen)
            Command(chosen);
    }

    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override
    {
        if (item.controlId != kPictureColumn) {
            CDialog2::OnDrawItem(dc, item);
            return;
        }
        dc.FillRect(item.rect, platform::Brush::Solid(platform::Rgb(255, 255, 255)));
        dc.SetBrush(platform::Brush::Null());
        dc.Rectangle(item.rect);
        if (!current_ || current_->code != SO_BLOCK)
            return;
        // The same pitch as in OnControlMouse, so that a picture stands beside its fields and a
        // click finds the row it was drawn in.
        const int pitch = std::max(1, ItemRect(kFirstField + 2).top - ItemRect(kFirstField).top);
        for (int r = 0; r < visible_; ++r) {
            const int line = scroll_ + r;
            if (line >= ObjectPointCount(*current_))
                break;
            // The decoration is the first part of the line's 12-byte record, 4 bytes before the X
            // that GetPoint reads.
            DrawDecoration(dc, GetI16(current_->data.data() + 20 + 12 * line),
                           {item.rect.left + 2, item.rect.top + r * pitch + 2, item.rect.right - 2,
                            item.rect.top + (r + 1) * pitch - 2});
        }
    }

    // Set by any edit and not cleared again; RunObjectEditorDialog reads it after the dialog has
    // ended.
    bool changed = false;

private:
    static void DrawDecoration(platform::DrawContext& dc, int decoration, platform::Rect r)
    {
        const int y = (r.top + r.bottom) / 2;
        if (decoration == 0)
            return;
        // The pin line stops at the circle, which takes the leftmost 6 pixels, so it does not run
        // through it.
        const int inner = (decoration & 2) ? r.left + 6 : r.left;
        dc.MoveTo({r.right, y});
        dc.LineTo({inner, y});
        if (decoration & 2)
            dc.Ellipse({r.left, y - 3, r.left + 6, y + 3});
        if (decoration & 1) {
            // The wedge has its tip 3 pixels in from the left edge.
            dc.MoveTo({r.left, y - 3});
            dc.LineTo({r.left + 3, y});
            dc.LineTo({r.left, y + 3});
        }
    }

    void FillList()
    {
        // The lines hold plain pointers to objects owned by the editor's list. After an object is
        // deleted the list must be refilled, or a line would keep the address of a freed object.
        ResetContent(kObjectList);
        for (auto& n : editor_.List()) {
            int at = AddString(kObjectList, GetObjectKindName(*n));
            SetItemData(kObjectList, at, reinterpret_cast<long long>(n.get()));
        }
    }

    void ShowRows(int n)
    {
        for (int r = 0; r < kRows; ++r) {
            ShowItem(kFirstField + 2 * r, r < n);
            ShowItem(kFirstField + 2 * r + 1, r < n);
        }
        // ApplyField and ApplyAll go by this count, so hidden fields with old text are not written
        // into an object.
        visible_ = n;
    }

    void Select(ShapeEditNode* node)
    {
        // Choosing the current object again does nothing. Null clears the choice without applying
        // the fields, which is what Delete needs when no object is left.
        if (!node || node == current_) {
            if (!node) {
                current_ = nullptr;
                ShowRows(0);
                for (int r = 0; r < kRows; ++r)
                    ShowItem(kFirstLabel + r, false);
            }
            return;
        }
        // Takes pending field values into the object being left, while current_ and scroll_ still
        // describe it.
        ApplyAll();
        UpdateNodeRect();
        current_ = node;
        // The line is found by the object's address, so the object must already be in the list
        // box.
        for (int i = 0; i < ItemCount(kObjectList); ++i)
            if (ItemData(kObjectList, i) == reinterpret_cast<long long>(node))
                SetCurSel(kObjectList, i);
        const int n = ObjectPointCount(*node);
        const int v = std::min(n, kRows);
        scroll_ = 0;
        // With 12 points 8 are visible and the scroll bar goes from 0 to 4; with 8 or fewer the
        // range is 0 to 0.
        SetRange(kRowScroll, 0, n - v);
        SetPos(kRowScroll, 0);
        ShowRows(v);
        // Row numbers make sense only for objects with a list of points or pin lines.
        const bool numbered = node->code == SO_BLOCK || node->code == SO_POLY_CLOSED || node->code == SO_POLY_OPEN;
        for (int r = 0; r < kRows; ++r)
            ShowItem(kFirstLabel + r, numbered && r < v);
        FillFields();
        // Makes the fill buttons show the chosen object's style; a new object added next takes
        // this choice too.
        editor_.SetFillChoiceValue((node->style & SS_FILLED) ? kCmdSolid : kCmdTransparent);
        RefreshFill();
        FocusItem(kFirstField);
    }

    void FillFields()
    {
        if (!current_)
            return;
        for (int r = 0; r < visible_; ++r) {
            const Point32 p = GetPoint(*current_, scroll_ + r);
            SetItemText(kFirstField + 2 * r, std::to_string(p.x));
            SetItemText(kFirstField + 2 * r + 1, std::to_string(p.y));
            // Numbers are counted from 1 over the whole object: scrolled by 4, the first row reads
            // 5.
            SetItemText(kFirstLabel + r, std::to_string(scroll_ + r + 1));
        }
        // The decorations are drawn by scroll position too and must follow the fields.
        InvalidateItem(kPictureColumn);
    }

    void ApplyAll()
    {
        if (!current_)
            return;
        // Fields that still hold the stored value return early in ApplyField, so an untouched
        // object is not marked as changed.
        for (int r = 0; r < visible_; ++r)
            for (int k = 0; k < 2; ++k)
                ApplyField(kFirstField + 2 * r + k);
    }

    // A field's text into the object, when it is a number within the object's bounds.
    void ApplyField(int id)
    {
        if (!current_)
            return;
        // Field id 12229 has offset 5, which is row 2 and axis 1, its Y.
        const int row = (id - kFirstField) / 2, axis = (id - kFirstField) % 2;
        if (row >= visible_)
            return;
        const int index = scroll_ + row;
        const Point32 old = GetPoint(*current_, index);
        const int32_t stored = axis ? old.y : old.x;
        const std::string text = ItemText(id);
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // The empty text needs its own test, as strtol then stops at the end of the string just as
        // it does after a full number. Trailing characters, as in "12a", are refused.
        if (text.empty() || *end != '\0') {
            ReportMessage("SF", 0, "%s", "Invalid number or out of bounds");
            SetItemText(id, "0");
            return;
        }
        // Leaving a field without an edit must not set `changed` or repaint.
        if (value == stored)
            return;
        ShapeEditNode& n = *current_;
        // Kinds not tested below, such as arcs and included shapes, take the number as it is.
        bool accepted = true;
        if (IsRectKind(n.code)) {
            const Rect32& r = n.rect;
            // The rectangle may not collapse or turn over: with left 5 and right 20, a new left
            // may be 0 to 19 and a new right 6 up to kArea.
            if (index == 0)
                accepted = axis ? (value >= 0 && value < r.bottom) : (value >= 0 && value < r.right);
            else
                accepted = axis ? (value > r.top && value <= kArea) : (value > r.left && value <= kArea);
        } else if (n.code == SO_POLY_CLOSED || n.code == SO_POLY_OPEN || n.code == SO_BLOCK) {
            // Points of polygons and blocks have no upper bound here.
            accepted = value >= 0;
        }
        if (accepted) {
            const int32_t v = static_cast<int32_t>(value);
            uint8_t* d = n.data.data();
            switch (n.code) {
            case SO_ROOT:
                // An included shape has one point, and typing it moves the whole object by the
                // difference: 28 over a stored 20 asks for a move of 8 on that axis.
                MoveEditNode(n, axis ? 0 : v - stored, axis ? v - stored : 0);
                break;
            case SO_ARC:
                // The offsets must match those in GetPoint. The Y of point 3 is at 16 + 8 + 4 =
                // 28.
                PutI32(d + (index < 2 ? 8 * index : 16 + 8 * (index - 2)) + 4 * axis, v);
                break;
            case SO_POLY_CLOSED: case SO_POLY_OPEN:
                PutI32(d + 20 + 8 * index + 4 * axis, v);
                break;
            case SO_BLOCK:
                PutI32(d + 24 + 12 * index + 4 * axis, v);
                break;
            default: {
                Rect32& r = n.rect;
                (index == 0 ? (axis ? r.top : r.left) : (axis ? r.bottom : r.right)) = v;
                break;
            }
            }
            // The point was changed in the object's body; its rectangle is derived from that and
            // has to follow before the repaint.
            UpdateNodeRect();
            changed = true;
            editor_.Repaint();
        }
        // Reads the point back, so a refused number is replaced by the stored one.
        const Point32 now = GetPoint(*current_, index);
        SetItemText(id, std::to_string(axis ? now.y : now.x));
    }

    void UpdateNodeRect()
    {
        // An included shape is left out, because its rectangle is not derived from points in its
        // body.
        if (!current_ || current_->code == SO_ROOT)
            return;
        ShapeEditNode& n = *current_;
        if (n.code == SO_POLY_CLOSED || n.code == SO_POLY_OPEN) {
            // The bounds of a polygon are kept twice, in the body and in the node, and both are
            // renewed together.
            const Rect32 b = PolyBounds(n.data);
            PutI32(n.data.data() + 4, b.left);
            PutI32(n.data.data() + 8, b.top);
            PutI32(n.data.data() + 12, b.right);
            PutI32(n.data.data() + 16, b.bottom);
            n.rect = b;
        } else if (n.code == SO_BLOCK) {
            n.rect = BlockNodeRect(n.data);
        } else if (n.code == SO_ARC) {
            // The arc's corners can be typed in any order, so the node gets a normalized rectangle
            // while the body keeps the corners as entered.
            n.rect = NormalizeRect({GetI32(n.data.data()), GetI32(n.data.data() + 4), GetI32(n.data.data() + 8),
                                    GetI32(n.data.data() + 12)});
        } else if (n.code == SO_TEXT) {
            SetEditNodeRect(n.rect, n);
        }
    }

    void RefreshFill()
    {
        CheckToolButton(kToolBar, kCmdTransparent, editor_.FillChoice() == kCmdTransparent);
        CheckToolButton(kToolBar, kCmdSolid, editor_.FillChoice() == kCmdSolid);
    }

    void Add(const std::vector<uint8_t>& body, int code, Shape* link = nullptr)
    {
        // The style comes from the current fill choice. The last argument is the included shape
        // and is null for the other kinds.
        ShapeEditNode* n = CreateEditObject(editor_.List(), body.data(), static_cast<int>(body.size()), 0, 0, code,
                                            ApplyFillChoice(code, 0, editor_.FillChoice()), EOF_KEEP_UNLINKED_ROOT,
                                            link);
        // When no object was made, neither the list box nor `changed` is touched.
        if (!n)
            return;
        changed = true;
        int at = AddString(kObjectList, GetObjectKindName(*n));
        SetItemData(kObjectList, at, reinterpret_cast<long long>(n));
        // The line must be in the list box by now, or Select could not mark it.
        Select(n);
        editor_.Repaint();
    }

    void Command(int id)
    {
        switch (id) {
        case kDeleteButton: {
            if (!current_)
                return;
            auto& list = editor_.List();
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == current_; });
            ShapeEditNode* next = nullptr;
            if (it != list.end()) {
                const size_t at = static_cast<size_t>(it - list.begin());
                list.erase(it);
                // The object before the deleted one is chosen next, or the new first one: deleting
                // number 3 chooses 2, deleting number 0 chooses 0 again.
                if (!list.empty())
                    next = list[at > 0 ? at - 1 : 0].get();
            }
            // The object is freed by now. Without this, Select would apply the fields to it before
            // moving on.
            current_ = nullptr;
            // Renews the stored addresses before Select searches them.
            FillList();
            changed = true;
            editor_.Repaint();
            Select(next);
            return;
        }
        case kCloseButton: Close(); return;
        case kHelpButton: ShowHelpTopic(helpId); return;
        case kCmdLineMode: case kCmdEllipseMode: case kCmdRectangleMode: case kCmdDiamondMode: case kCmdCurrentMode:
            Add(MakeRectBody(5, 5, 20, 20), ObjectCodeOfCommand(id));
            return;
        case kCmdArcMode: Add(MakeArcBody({5, 5, 20, 20}, {5, 5}, {20, 20}), SO_ARC); return;
        case kCmdClosedPolyMode: case kCmdOpenPolyMode: {
            int count = 3;
            // A cancelled question or a count outside 1 to 4000 adds nothing.
            if (!AskPointCount(this, count) || count < 1 || count > 4000)
                return;
            std::vector<Point32> points;
            // The points lie on a diagonal, 5 apart: three points give (5,5), (10,10) and (15,15),
            // for the user to move.
            for (int i = 0; i < count; ++i)
                points.push_back({5 + 5 * i, 5 + 5 * i});
            Add(MakePolyBody(points), ObjectCodeOfCommand(id));
            return;
        }
        case kCmdIncludedShapeMode: {
            const ShapeLibrary& lib = ShapeLibraryTable()[static_cast<size_t>(editor_.CurrentLibrary())];
            Shape* chosen = nullptr;
            // The shape being edited cannot be chosen, as it would then contain itself.
            if (ChooseRootShape(this, lib, chosen) && chosen && chosen != editor_.CurrentShape())
                Add(MakeRootBody(chosen->name, 20, 20, 0), SO_ROOT, chosen);
            return;
        }
        case kCmdBlockMode: Add(BuildBlockLines({16, 16, 32, 32}, nullptr, 16, -1), SO_BLOCK); return;
        case kCmdTextMode: {
            const size_t before = editor_.List().size();
            // The editor adds the text object to its list by itself, so Add is not used. The
            // larger size confirms that there is a new object at the end of the list.
            if (editor_.AddTextObject({10, 10}) && editor_.List().size() > before) {
                changed = true;
                ShapeEditNode* n = editor_.List().back().get();
                int at = AddString(kObjectList, GetObjectKindName(*n));
                SetItemData(kObjectList, at, reinterpret_cast<long long>(n));
                Select(n);
            }
            return;
        }
        case kCmdSevenSegmentMode: Add(MakeRectBody(32, 40, 96, 152), SO_SEVEN_SEGMENT); return;
        case kCmdLedMode: Add(MakeRectBody(24, 24, 40, 40), SO_LED); return;
        case kCmdSwitchMode: Add(MakeRectBody(16, 16, 64, 64), SO_SWITCH); return;
        case kCmdTransparent: case kCmdSolid:
            // Applies both to objects added later and to the current one, whose style is written
            // only when it really differs.
            editor_.SetFillChoiceValue(id);
            RefreshFill();
            if (current_) {
                const int style = ApplyFillChoice(current_->code, current_->style, id);
                if (style != current_->style) {
                    current_->style = static_cast<int16_t>(style);
                    changed = true;
                    editor_.Repaint();
                }
            }
            return;
        default:
            if (id >= kFirstDecoration && id < kFirstDecoration + 5 && current_ && current_->code == SO_BLOCK) {
                // The row clicked in the picture column plus the scroll position gives the pin
                // line, which is checked against the object's count before its record is touched.
                const int line = scroll_ + clickedRow_;
                if (line < ObjectPointCount(*current_)) {
                    uint8_t* p = current_->data.data() + 20 + 12 * line;
                    if (GetI16(p) != id - kFirstDecoration) {
                        PutI16(p, id - kFirstDecoration);
                        changed = true;
                        InvalidateItem(kPictureColumn);
                        editor_.Repaint();
                    }
                }
            }
            return;
        }
    }

    void Close()
    {
        // A field that still has the focus may hold a value not yet taken, so all fields are
        // applied before `changed` is read for the result.
        ApplyAll();
        UpdateNodeRect();
        editor_.SetFillChoiceValue(savedFill_);
        EndDialog(changed ? 1 : 0);
    }

    CShapeEditorDlg& editor_;
    ShapeEditNode* first_;
    // Points into the editor's list without owning the object; null when nothing is chosen.
    ShapeEditNode* current_ = nullptr;
    int savedFill_ = kCmdTransparent;
    // Rows in use, the point shown in the first row, and the row of the last click in the picture
    // column, counted from the top of the visible rows.
    int visible_ = 0, scroll_ = 0, clickedRow_ = 0;
};

}  // namespace

bool RunObjectEditorDialog(CShapeEditorDlg& editor, ShapeEditNode* first)
{
    CObjectEditorDlg dialog(editor, first);
    dialog.DoModal();
    // True when anything was edited, whichever way the dialog was closed.
    return dialog.changed;
}

}  // namespace ob7
