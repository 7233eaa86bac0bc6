// The Edit commands of a schematic: Cut, Copy, Paste, Delete and Select All on the
// drawing through the internal clipboard, or on the text area when it has the focus.
// Grid texts also travel as plain text through the system clipboard.

#include "schematic/schematic_view.h"

#include "foundation/messages.h"
#include "platform/clipboard.h"
#include "schematic/grid_text_clipboard.h"
#include "schematic/object_bounds.h"
#include "schematic/object_transfer.h"
#include "ui/framework/shell_state.h"

#include <algorithm>

namespace ob7 {

namespace {

constexpr int kMsgPasteOutside = 13557;
// Copy 0x124 and Cut 0x126 of the selection, Paste 0x211 of everything (0x4219 keeping
// the pages and names of what is pasted).
constexpr int kTransferCopy = 0x124, kTransferCut = 0x126, kTransferPaste = 0x211, kTransferPasteKeeping = 0x4219;

// The grid rectangle the clipboard's elements cover, from (0, 0).
Rect32 ClipboardExtent(const ObjectLists& lists)
{
    Rect32 r{0, 0, 0, 0};
    auto widen = [&r](const Rect32& world) {
        r.right = std::max(r.right, (world.right + 7) / 8);
        r.bottom = std::max(r.bottom, (world.bottom + 7) / 8);
    };
    for (const auto& o : lists.objects)
        widen(ObjectBounds(*o));
    for (const auto& t : lists.gridTexts)
        widen(GridTextBounds(*t));
    return r;
}

}  // namespace

bool CCirDraw::InternalClipboardHasObjects()
{
    const ObjectLists& clipboard = EditClipboard();
    return !clipboard.objects.empty() || !clipboard.gridTexts.empty();
}

int CCirDraw::ObjectCount()
{
    return document ? static_cast<int>(document->objects.size() + document->gridTexts.size()) : 0;
}

void CCirDraw::GridTextsToClipboard()
{
    if (!document)
        return;
    platform::clipboard::Clear();
    platform::clipboard::SetText(GridTextsToText(document->gridTexts));
}

void CCirDraw::TextAreaToEditClipboard()
{
    if (!document || !platform::clipboard::HasText())
        return;
    ObjectLists& clipboard = EditClipboard();
    clipboard.objects.clear();
    clipboard.gridTexts = GridTextsFromText(platform::clipboard::Text(), document->appearance.gridText, ActivePage());
}

void CCirDraw::Copy()
{
    if (TextEditor() && IsTextFocus()) {
        textArea.Copy();
        TextAreaToEditClipboard();
        textArea.SetFocus();
        return;
    }
    if (!document)
        return;
    GridTextsToClipboard();
    Rect32 grid;
    PageBounds(*document, ActivePage(), true, grid, nullptr);
    TransferObjects(-grid.left, -grid.top, 0, kTransferCopy, 1);
}

void CCirDraw::Cut(int)
{
    if (TextEditor() && IsEditable()) {
        textArea.Cut();
        TextAreaToEditClipboard();
        textArea.SetFocus();
        return;
    }
    if (!document || Shell.analysisKind != -1)
        return;
    GridTextsToClipboard();
    const Point32 origin = GetSelectionOrigin();
    BeginEditUndo("Cut");
    if (TransferObjects(-origin.x, -origin.y, 0, kTransferCut, 1)) {
        OnDocumentChanged();
        RewireAfterEdit();
        Invalidate();
    }
    RecountPartNames();
}

void CCirDraw::Clear()
{
    if (TextEditor() && IsEditable()) {
        textArea.DeleteSelOrChar();
        textArea.SetFocus();
        return;
    }
    if (!document || Shell.analysisKind != -1)
        return;
    BeginEditUndo("Clear");
    DeleteSelection(1);
    OnDocumentChanged();
    RecountPartNames();
    RewireAfterEdit();
    Invalidate();
}

void CCirDraw::SelectAll()
{
    if (TextEditor() && IsTextFocus()) {
        textArea.SelectAll();
        return;
    }
    if (Shell.analysisKind == -1)
        SetAllSelected(1);
}

void CCirDraw::Paste()
{
    if (TextEditor() && IsEditable()) {
        textArea.Paste();
        textArea.SetFocus();
        return;
    }
    PasteObjects();
}

void CCirDraw::PasteObjects()
{
    const int pane = GetActivePane();
    PageRecord* record = PanePageRecord(pane);
    if (!document || !record || Shell.analysisKind != -1 || !InternalClipboardHasObjects())
        return;
    const Rect32 extent = ClipboardExtent(EditClipboard());
    const platform::Rect r = PaneRect(pane);
    const double zoom = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const int32_t visibleW = static_cast<int32_t>(zoom * r.Width() / 8), visibleH = static_cast<int32_t>(zoom * r.Height() / 8);
    const int32_t left = record->scrollX[pane] / 8, top = record->scrollY[pane] / 8;
    // The block goes where the pointer is over the pane; else to the paste position while
    // that shows, else to the top left of what the pane shows.
    int32_t x = std::max(1, record->gridX), y = std::max(1, record->gridY);
    const platform::Point origin = ClientToScreen({0, 0}), screen = CursorPos();
    const platform::Point pointer{screen.x - origin.x, screen.y - origin.y};
    if (pointer.x >= r.left && pointer.x < r.right && pointer.y >= r.top && pointer.y < r.bottom) {
        const platform::Point grid = GridAt(pane, pointer);
        x = std::max(1, grid.x), y = std::max(1, grid.y);
    } else if (x < left || y < top || x >= left + visibleW || y >= top + visibleH) {
        x = std::max(1, left + 1), y = std::max(1, top + 1);
    }
    if (x + extent.right > kGridLimit || y + extent.bottom > kGridLimit) {
        ReportMessage("PE", this, kMsgPasteOutside);
        return;
    }
    BeginEditUndo("Paste");
    InsertClipboardAt(x, y, 0);
    RecountPartNames();

    // The pane follows a block pasted below what it shows; the next paste goes beside it,
    // or to the next row when the pane's width is used up.
    const int32_t w = extent.right, h = extent.bottom;
    if (y + h > top + visibleH)
        ScrollPane(pane, -1, h > visibleH ? (y + h / 2) * 8 : (top + y) / 2 * 8);
    int32_t nx = x + w, ny = y;
    if (nx - left > visibleW) {
        nx = std::max(1, left);
        ny += h;
        if (ny - top > visibleH)
            ny = std::max(1, top);
    }
    record = PanePageRecord(pane);
    record->gridX = nx;
    record->gridY = ny;
}

void CCirDraw::InsertClipboardAt(int x, int y, int flag)
{
    SetSelection(3, 0);
    selectionBox = platform::Rect{-1, -1, -1, -1};
    if (TransferObjects(x, y, 0, flag ? kTransferPasteKeeping : kTransferPaste, 0)) {
        OnDocumentChanged();
        RewireAfterEdit();
        Invalidate();
    }
}

}  // namespace ob7
