/*
 * Edits a copy of one attribute value in a small window that is reused from one edit to the next.
 * Start loads the copy and shows the window, the key and character handlers change the text and
 * caret, and Commit writes the result to the part. A non-null part_ marks an open edit, and the
 * caret stays between 0 and the text's length.
 */
#include "schematic/inplace_edit.h"

#include "circuit/node_numbering.h"
#include "platform/image.h"
#include "platform/input.h"
#include "schematic/attribute_dialog.h"
#include "schematic/attribute_layout.h"
#include "schematic/part_naming.h"
#include "schematic/schematic_view.h"

#include <algorithm>

namespace ob7 {

void CInPlaceAttrEdit::Start(CircuitObject& part, int attrId, const platform::Rect& at, const platform::Font& font)
{
    // Only the pointer is kept, so the part must stay alive until Commit has run.
    part_ = &part;
    attrId_ = attrId;
    const AttrNode* node = part.FindAttr(attrId);
    text_ = node ? node->value : std::string();
    caret_ = text_.size();
    font_ = font;
    rect_ = at;
    // The window is made on the first Start only; later ones move and show the same one, as Commit
    // just hides it.
    if (!IsCreated())
        Create(&view_, rect_, platform::kVisible | platform::kBorder, 10);
    Move(rect_);
    Show(true);
    Grow();
    SetFocus();
    Invalidate();
}

// Measures on a scratch image, outside any painting. The extra "W" leaves room for the next
// character. The window only widens: deleting text does not shrink it.
void CInPlaceAttrEdit::Grow()
{
    platform::Image scratch(1, 1);
    platform::DrawContext dc(scratch);
    dc.SetFont(font_);
    const int want = dc.TextExtent(text_ + "W").cx + 6;
    if (want > rect_.right - rect_.left) {
        rect_.right = rect_.left + want;
        Move(rect_);
    }
}

void CInPlaceAttrEdit::OnPaint(platform::DrawContext& dc)
{
    const platform::Rect r = ClientRect();
    dc.FillRect(r, platform::Brush::Solid(platform::Rgb(255, 255, 255)));
    dc.SetFont(font_);
    dc.SetTextColor(platform::Rgb(0, 0, 0));
    dc.SetBkOpaque(false);
    dc.SetTextAlign(platform::kAlignLeft | platform::kAlignTop);
    dc.TextOut({2, 1}, text_);
    // The caret: a thin line after the characters before it.
    const int x = 2 + dc.TextExtent(text_.substr(0, caret_)).cx;
    dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
    dc.MoveTo({x, 1});
    dc.LineTo({x, r.bottom - 1});
}

void CInPlaceAttrEdit::OnKeyDown(const platform::KeyEvent& event)
{
    namespace key = platform::key;
    switch (event.key) {
    case key::kReturn:
    case key::kEscape:
        // Esc keeps what was typed as well.
        Commit();
        return;
    case key::kBack:
        if (caret_ > 0)
            text_.erase(--caret_, 1);
        break;
    case key::kDelete:
        if (caret_ < text_.size())
            text_.erase(caret_, 1);
        break;
    case key::kLeft: caret_ = caret_ ? caret_ - 1 : 0; break;
    case key::kRight: caret_ = std::min(text_.size(), caret_ + 1); break;
    case key::kHome: caret_ = 0; break;
    case key::kEnd: caret_ = text_.size(); break;
    default: return;
    }
    Invalidate();
}

void CInPlaceAttrEdit::OnChar(char32_t ch)
{
    // Control characters such as Enter and Backspace stop here, since OnKeyDown handles those
    // keys.
    if (!part_ || ch < 32 || ch > 126)
        return;
    text_.insert(caret_++, 1, static_cast<char>(ch));
    Grow();
    Invalidate();
}

void CInPlaceAttrEdit::OnKillFocus()
{
    Commit();
}

void CInPlaceAttrEdit::Commit()
{
    if (!part_ || committing_)
        return;
    committing_ = true;
    CircuitObject& part = *part_;
    // Cleared before hiding, because losing the focus calls Commit again through OnKillFocus; the
    // nested call then returns at the top.
    part_ = nullptr;
    Show(false);
    const AttrNode* node = part.FindAttr(attrId_);
    // An empty text for an attribute the part lacks counts as no change, so none is made. An
    // existing attribute can be emptied.
    if (view_.document && (node ? node->value != text_ : !text_.empty())) {
        // The undo step is opened before the attribute is touched, so that it can hold the old
        // value.
        view_.BeginEditUndo("Text change");
        AttrNode& changed = SetPartAttr(*view_.document, part, attrId_, ClipAttrValue(attrId_, text_));
        // An attribute showing neither name nor value would leave the typed text unseen on the
        // schematic, so its value is switched on before the layout.
        if (!(changed.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)))
            changed.flags |= AF_SHOW_VALUE;
        view_.NotePartName(part);
        LayoutAttrTexts(part);
        view_.OnDocumentChanged();
        view_.Invalidate();
    }
    committing_ = false;
    if (view_.IsCreated())
        view_.SetFocus();
}

}  // namespace ob7
