// The Shape Editor's commands on the selected objects: its own clipboard (Cut, Copy,
// Paste, Clear), the single undo step, Select All, Rotate, Flip, Mirror, drawing order,
// Next Object, the fill choice and the font of texts.

#include <algorithm>

#include "foundation/messages.h"
#include "libraries/byte_io.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "ui/framework/fonts.h"

namespace ob7 {

namespace {

// Copies of every node of src, moved by the offset, appended to dst and selected. An
// included shape held by name only is looked up in the library.
void CopyAllNodes(ShapeEditList& dst, const ShapeEditList& src, Point32 offset, const ShapeLibrary* library)
{
    for (const auto& n : src) {
        // Each node is written out as its stored bytes and built anew from them, so source and
        // copy have separate data; just the included Shape is pointed to by both.
        std::vector<uint8_t> body = EditNodeToBody(*n);
        Shape* link = n->included;
        if (n->code == SO_ROOT && !link && library)
            link = library->FindShape(n->includedName);
        ShapeEditNode* copy = CreateEditObject(dst, body.data(), static_cast<int>(body.size()), offset.x, offset.y,
                                               n->code, n->style & ~SS_INCLUDED, EOF_KEEP_UNLINKED_ROOT, link);
        if (copy)
            copy->style |= SS_SELECTED;
    }
}

// The selection bounds without their margin: the objects' own extent.
Rect32 InnerBounds(const Rect32& b) { return {b.left + 3, b.top + 3, b.right - 4, b.bottom - 4}; }

}  // namespace

// One step is kept, so a call replaces the kind recorded before. Callers set undoShift_,
// undoCommand_ or the saved geometry themselves. UNDO_NONE empties undoList_ and does not mark the
// shape as changed; the other kinds do.
void CShapeEditorDlg::RecordUndo(int kind)
{
    undoKind_ = kind;
    if (kind == UNDO_NONE)
        undoList_.clear();
    else
        MarkChanged();
}

// Undoing an addition, a move, a transform or a paste acts on the selected objects, which
// are then no longer the ones the step changed.
void CShapeEditorDlg::SelectionChanged()
{
    // Clear, Cut and resize steps survive a new selection: the first two paste from a list of
    // their own and the last works on resized_.
    if (undoKind_ == UNDO_ADDED || undoKind_ == UNDO_MOVED || undoKind_ == UNDO_TRANSFORMED ||
        undoKind_ == UNDO_PASTED)
        RecordUndo(UNDO_NONE);
}

// Clear (into the undo list) and Cut (into the clipboard) of the selection.
void CShapeEditorDlg::ClearCutPaste(int kind)
{
    Rect32 bounds;
    if (!EditListBounds(list_, bounds, SS_SELECTED))
        return;
    // The bounds carry a margin of 3, so an object starting at x = 100 gives bounds.left = 97 and
    // a shift of -94. It is kept at 6, and undoShift_.x = 94 takes it back to 100.
    const Point32 shift{3 - bounds.left, 3 - bounds.top};
    ShapeEditList& target = kind == UNDO_CUT ? ShapeClipboard() : undoList_;
    target.clear();
    CopySelectedEditNodes(target, list_, shift, CEF_EMPTY_TARGET | CEF_MOVE);
    for (auto& n : target)
        n->style |= SS_SELECTED;
    RecordUndo(kind);
    undoShift_ = {-shift.x, -shift.y};
    Repaint();
}

// Takes undoList_ for UNDO_CLEARED and the clipboard for other kinds. Everything is deselected
// first, so afterwards the pasted objects alone are selected, as undoing the paste needs. The undo
// step is left to the caller.
void CShapeEditorDlg::PasteAt(Point32 at, int kind)
{
    SetEditNodeFlags(list_, 0);
    auto& table = ShapeLibraryTable();
    const int library = CurrentLibrary();
    const ShapeLibrary* into =
        library >= 0 && library < static_cast<int>(table.size()) ? &table[static_cast<size_t>(library)] : nullptr;
    CopyAllNodes(list_, kind == UNDO_CLEARED ? undoList_ : ShapeClipboard(), at, into);
    Repaint();
}

void CShapeEditorDlg::OnEditCommand(int id)
{
    switch (id) {
    case kCmdShapeClear: ClearCutPaste(UNDO_CLEARED); break;
    case kCmdShapeCut: ClearCutPaste(UNDO_CUT); break;
    case kCmdShapeCopy: {
        Rect32 bounds;
        if (!EditListBounds(list_, bounds, SS_SELECTED))
            break;
        // The undo of a Cut pastes from the clipboard, which is about to be overwritten, so the
        // step has to go.
        RecordUndo(UNDO_NONE);
        // Copies are moved to the origin: an object at x = 100 has bounds.left = 97, and -3 - 97
        // brings it to 0. A later paste offset is then the place of its top-left corner.
        CopySelectedEditNodes(ShapeClipboard(), list_, {-3 - bounds.left, -3 - bounds.top}, CEF_EMPTY_TARGET);
        break;
    }
    case kCmdShapeSelectAll:
        if (SetEditNodeFlags(list_, SS_SELECTED))
            RecordUndo(UNDO_NONE);
        Repaint();
        break;
    // Undo works as a toggle: each branch leaves the opposite step behind, so a second Undo
    // restores what the first took away. UNDO_CLEARED pastes and becomes UNDO_ADDED, which clears
    // again; UNDO_CUT and UNDO_PASTED alternate in the same way through the clipboard.
    case kCmdShapeUndo:
        switch (undoKind_) {
        case UNDO_ADDED:
            ClearCutPaste(UNDO_CLEARED);
            break;
        case UNDO_CLEARED:
            PasteAt(undoShift_, UNDO_CLEARED);
            RecordUndo(UNDO_ADDED);
            break;
        case UNDO_MOVED:
            for (auto& n : list_)
                if (n->style & SS_SELECTED)
                    MoveEditNode(*n, undoShift_.x, undoShift_.y);
            undoShift_ = {-undoShift_.x, -undoShift_.y};
            RecordUndo(UNDO_MOVED);
            Repaint();
            break;
        case UNDO_RESIZED:
            if (resized_) {
                // The present geometry is read before it is overwritten and then becomes the saved
                // one, so the two trade places. For an arc the data bytes are exchanged along with
                // the rectangle.
                const Rect32 now = resized_->code == SO_BLOCK ? GetObjectRect(*resized_) : resized_->rect;
                std::vector<uint8_t> nowData = resized_->data;
                if (resized_->code == SO_ARC) {
                    resized_->data = savedArc_;
                    resized_->rect = NormalizeRect(savedRect_);
                } else if (resized_->code == SO_LINE || resized_->code == SO_CURRENT) {
                    resized_->rect = savedRect_;
                } else {
                    SetEditNodeRect(savedRect_, *resized_);
                }
                savedRect_ = now;
                savedArc_ = std::move(nowData);
                RecordUndo(UNDO_RESIZED);
                Repaint();
            }
            break;
        case UNDO_CUT:
            PasteAt(undoShift_, UNDO_CUT);
            RecordUndo(UNDO_PASTED);
            break;
        case UNDO_PASTED:
            ClearCutPaste(UNDO_CUT);
            break;
        case UNDO_TRANSFORMED:
            // undoCommand_ is already the inverse, and RotateOrFlip records the inverse of that in
            // turn.
            RotateOrFlip(undoCommand_);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void CShapeEditorDlg::OnPasteCommand()
{
    if (ShapeClipboard().empty())
        return;
    const double z = Zoom();
    Rect32 bounds;
    const int selected = EditListBounds(list_, bounds, SS_SELECTED);
    Point32 at;
    // Three places are possible: the last click, moved 8 pixels further with each paste, when
    // nothing is selected or pending_ is set; 8 pixels from the previous paste; or, for the first
    // paste with a selection, just beside it.
    if (!selected || pending_) {
        const Point32 down = area_.ToUnits({down_.x + 8 * pasteCount_, down_.y + 8 * pasteCount_});
        at = down;
    } else if (pasteCount_ > 0) {
        // Eight screen pixels in shape units: 2 at zoom 4, 16 at zoom 0.5, 1 at zoom 8.
        const int step = static_cast<int>(8 / z);
        at = {pastePoint_.x + step, pastePoint_.y + step};
    } else {
        // With an object at x = 100 the bounds start at 97, so a copy brought to the origin lands
        // at 102, two units to its right.
        at = {bounds.left + 5, bounds.top + 5};
    }
    pastePoint_ = at;
    ++pasteCount_;
    RecordUndo(UNDO_PASTED);
    PasteAt(at, UNDO_PASTED);
}

void CShapeEditorDlg::RotateOrFlip(int command)
{
    Rect32 bounds;
    if (!EditListBounds(list_, bounds, SS_SELECTED))
        return;
    const Rect32 inner = InnerBounds(bounds);
    // Halves are kept: an extent from 100 to 141 turns about 120.5, which whole numbers would cut
    // to 120.
    const double cx = (inner.left + inner.right) / 2.0, cy = (inner.top + inner.bottom) / 2.0;
    int code = 0, inverse = command;
    // The two rotations undo each other, while a flip is its own inverse and keeps the value
    // inverse started with.
    switch (command) {
    case kCmdShapeRotate: code = 3; inverse = kCmdUnrotate; break;
    case kCmdUnrotate: code = 1; inverse = kCmdShapeRotate; break;
    case kCmdShapeFlipX: code = 4; break;
    case kCmdShapeFlipY: code = 6; break;
    default: return;
    }
    TransformEditList(list_, code, 2, cx, cy);
    undoCommand_ = inverse;
    RecordUndo(UNDO_TRANSFORMED);
    Repaint();
}

void CShapeEditorDlg::MirrorSelection()
{
    Rect32 bounds;
    if (!EditListBounds(list_, bounds, SS_SELECTED))
        return;
    bool horizontal = true;
    if (!AskMirrorDirection(this, horizontal))
        return;
    // The margins of 3 and 4 are taken off again. An object from 100 to 140 has bounds 97 to 144,
    // so its copy moves by 40 and is flipped about 160, the middle of 140 to 180, touching the
    // original.
    const Point32 offset = horizontal ? Point32{bounds.right - bounds.left - 7, 0}
                                      : Point32{0, bounds.bottom - bounds.top - 7};
    const int code = horizontal ? 6 : 4;
    const Rect32 inner = InnerBounds(bounds);
    const double cx = (inner.left + inner.right) / 2.0 + offset.x, cy = (inner.top + inner.bottom) / 2.0 + offset.y;
    std::vector<ShapeEditNode*> originals;
    for (auto& n : list_)
        if (n->style & SS_SELECTED)
            originals.push_back(n.get());
    // Copies wait in a list of their own until all originals are done. They take over the
    // selection, so UNDO_ADDED removes them and leaves the originals.
    ShapeEditList copies;
    for (ShapeEditNode* n : originals) {
        std::vector<uint8_t> body = EditNodeToBody(*n);
        ShapeEditList one;
        if (!CreateEditObject(one, body.data(), static_cast<int>(body.size()), offset.x, offset.y, n->code,
                              n->style & ~SS_INCLUDED, EOF_KEEP_UNLINKED_ROOT, n->included))
            continue;
        TransformEditList(one, code, 3, cx, cy);
        one.front()->style |= SS_SELECTED;
        copies.push_back(std::move(one.front()));
        n->style &= ~SS_SELECTED;
    }
    if (copies.empty())
        return;
    for (auto& c : copies)
        list_.push_back(std::move(c));
    RecordUndo(UNDO_ADDED);
    Repaint();
}

void CShapeEditorDlg::BringToFrontOrBack(int command)
{
    auto selected = [](const std::unique_ptr<ShapeEditNode>& n) { return (n->style & SS_SELECTED) != 0; };
    std::vector<const ShapeEditNode*> before;
    for (const auto& n : list_)
        before.push_back(n.get());
    // List order is drawing order, the last on top. With b and d selected, A b C d becomes A C b d
    // for the front and b d A C for the back; the order within each group stays.
    if (command == kCmdShapeToFront)
        std::stable_partition(list_.begin(), list_.end(), [&](const auto& n) { return !selected(n); });
    else
        std::stable_partition(list_.begin(), list_.end(), selected);
    bool moved = false;
    for (size_t i = 0; i < list_.size(); ++i)
        moved |= list_[i].get() != before[i];
    // The new drawing order is an edit of the shape: it is stored when the shape is left.
    if (moved) {
        MarkChanged();
        Repaint();
    }
}

void CShapeEditorDlg::SelectNextObject()
{
    if (list_.empty())
        return;
    // With several objects selected the last one counts. After the end, or with nothing selected,
    // the first object is next.
    size_t next = 0;
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->style & SS_SELECTED)
            next = i + 1 < list_.size() ? i + 1 : 0;
    SetEditNodeFlags(list_, 0);
    list_[next]->style |= SS_SELECTED;
    SelectionChanged();
    Repaint();
}

void CShapeEditorDlg::SetFillChoice(int command)
{
    // The choice is kept even when nothing is selected, and the tool bar shows it.
    SetFillChoiceValue(command);
    bool any = false;
    for (auto& n : list_)
        if (n->style & SS_SELECTED) {
            n->style = static_cast<int16_t>(ApplyFillChoice(n->code, n->style, command));
            any = true;
        }
    if (any) {
        MarkChanged();
        Repaint();
    }
}

void CShapeEditorDlg::OnFont()
{
    FontRecord font = DefaultShapeTextFont();
    auto fontOf = [](const ShapeEditNode& n) {
        FontRecord f;
        // A text's data holds its height at byte 16, face at 18, style at 20 and color at 21. The
        // callers check the size before reading.
        f.height = GetI16(n.data.data() + 16);
        f.face = static_cast<uint16_t>(GetI16(n.data.data() + 18));
        f.style = n.data[20];
        f.color = n.data[21];
        return f;
    };
    for (auto& n : list_)
        if ((n->style & SS_SELECTED) && n->code == SO_TEXT && n->data.size() > static_cast<size_t>(kTextStringOffset)) {
            font = fontOf(*n);
            break;
        }
    if (!RunFontDialogOnRecord(this, font))
        return;
    int changed = 0;
    for (auto& n : list_) {
        if (!(n->style & SS_SELECTED) || n->code != SO_TEXT || n->data.size() <= static_cast<size_t>(kTextStringOffset))
            continue;
        uint8_t* d = n->data.data();
        PutI16(d + 16, font.height);
        PutI16(d + 18, static_cast<int16_t>(font.face));
        d[20] = font.style;
        // The whole field is zeroed first, so a shorter name leaves no tail of the longer one
        // before it.
        std::fill(d + kTextFaceOffset, d + kTextStringOffset, 0);
        const std::string face = FaceName(font.face);
        std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), d + kTextFaceOffset);
        // Measured again from its bottom-left corner.
        n->rect = {n->rect.left, n->rect.bottom - 1, n->rect.left, n->rect.bottom - 1};
        // The first 16 bytes of the data repeat the rectangle and must agree with n->rect.
        PutI32(d, n->rect.left);
        PutI32(d + 4, n->rect.top);
        PutI32(d + 8, n->rect.right);
        PutI32(d + 12, n->rect.bottom);
        ++changed;
    }
    if (changed) {
        DefaultShapeTextFont() = font;
        MarkChanged();
        Repaint();
    }
}

bool CShapeEditorDlg::RunObjectEditor(ShapeEditNode* first)
{
    const bool changed = RunObjectEditorDialog(*this, first);
    // The dialog may have altered any object, so the old step no longer fits. UNDO_NONE does not
    // mark the shape as changed; the caller does that from the result.
    if (changed)
        RecordUndo(UNDO_NONE);
    Repaint();
    return changed;
}

}  // namespace ob7
