// Dragging the selection of a schematic: the selected parts, wires, texts and graphic
// objects move in whole grid steps, shown as an inverted image that is drawn again to
// erase it, so that a move repaints only what moves. With Rubberbanding the wires that
// meet the selection stretch to keep every connection, and where a moving pin meets
// more than one thing a new short wire bridges the gap.

#include "schematic/selection_drag.h"

#include "circuit/node_numbering.h"
#include "platform/draw_context.h"
#include "schematic/object_bounds.h"
#include "schematic/object_transfer.h"
#include "schematic/part_painting.h"
#include "schematic/schematic_view.h"
#include "schematic/wires.h"
#include "sim/engine/run_control.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/text_items.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ob7 {

namespace {


// Files unselected pins and wire ends under {page, x, y}, so that AddPoint can ask what stays at a
// point. A wire (4,5)-(9,5) on page 0 is entered at {0,4,5} with end 0 and at {0,9,5} with end 1.
// The items are plain pointers, so the index must not outlive the objects.
PinPointIndex BuildPinPointIndex(CircuitDocument& doc)
{
    PinPointIndex index;
    for (auto& o : doc.objects) {
        if (o->state & 1)
            continue;
        if (o->kind == OK_COMPONENT) {
            for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*o, pin, x, y);
                index[{o->page, x, y}].push_back({o.get(), -1});
            }
        } else if (o->kind == OK_WIRE) {
            index[{o->page, o->coords[0], o->coords[1]}].push_back({o.get(), 0});
            index[{o->page, o->coords[2], o->coords[3]}].push_back({o.get(), 1});
        }
    }
    return index;
}

// End 0 is coords[0] and coords[1], end 1 is coords[2] and coords[3]. An end of -1 must be ruled
// out before the call.
int32_t* EndOf(CircuitObject& wire, int end) { return &wire.coords[end * 2]; }

}  // namespace

// Enters what has to follow at one point of the selection. A moving pin comes with its part and
// pin number, a selected wire with selectedWire and its end. The wire call adds two entries, one
// for what stays and one for the selected wire itself.
void SelectionDrag::AddPoint(const PinPointIndex& index, int32_t x, int32_t y, int page, CircuitObject* selectedWire,
                             int wireEnd, const CircuitObject* part, int pin)
{
    // The first entry at a point wins: two moving pins on one spot share one stretched or new
    // wire.
    for (const ConnectionPointEntry& e : table)
        if (e.x == x && e.y == y && e.page == page)
            return;
    const auto found = index.find({page, x, y});
    if (found == index.end())
        return;
    ConnectionPointEntry entry;
    entry.x = x;
    entry.y = y;
    entry.page = page;
    entry.part = part;
    entry.pin = pin;
    int items = 0;
    // A single wire end is stretched directly. Two wire ends count 2, and a pin clears the wire,
    // so both cases end in a new wire below.
    for (const PointItem& item : found->second) {
        if (item.end < 0 && !selectedWire) {
            // A moving pin on a pin that stays: a new wire bridges them.
            items = 2;
            break;
        }
        ++items;
        if (item.end >= 0) {
            entry.wire = item.object;
            entry.end = item.end;
        } else {
            entry.wire = nullptr;
        }
    }
    if (items == 0)
        return;
    if (items != 1 || !entry.wire) {
        entry.wire = nullptr;
        entry.newWire = true;
    }
    if (selectedWire) {
        // A vertical wire lets its end slide in x and keeps y; any other wire keeps x and slides
        // in y. So the wire holds its direction.
        const bool vertical = selectedWire->coords[0] == selectedWire->coords[2];
        entry.yFixed = vertical;
        entry.xFixed = !vertical;
    }
    table.push_back(entry);
    if (!selectedWire)
        return;
    // The selected wire itself follows at this end across its own direction only; held
    // at both ends it moves only across it.
    ConnectionPointEntry own = entry;
    own.wire = selectedWire;
    own.end = wireEnd;
    own.newWire = false;
    own.otherEnd = 1 - wireEnd;
    // An earlier own entry means the wire's other end is held too, so neither entry may carry the
    // opposite end along. A vertical wire (10,10)-(10,20) held at end 0 alone goes to
    // (13,10)-(13,22) for a step of (3,2); held at both ends it goes to (13,10)-(13,20).
    for (ConnectionPointEntry& e : table)
        if (e.ownWire && e.wire == selectedWire) {
            e.otherEnd = -1;
            own.otherEnd = -1;
        }
    own.ownWire = true;
    table.push_back(own);
}

void SelectionDrag::BuildConnectionTable(CCirDraw& view)
{
    CircuitDocument& doc = *view.document;
    table.clear();
    const PinPointIndex index = BuildPinPointIndex(doc);
    std::vector<CircuitObject*> selected;
    for (auto& o : doc.objects)
        if (o->state & 1)
            selected.push_back(o.get());
    for (CircuitObject* o : selected) {
        if (o->kind == OK_COMPONENT) {
            for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*o, pin, x, y);
                AddPoint(index, x, y, o->page, nullptr, -1, o, pin);
            }
        } else if (o->kind == OK_WIRE) {
            AddPoint(index, o->coords[0], o->coords[1], o->page, o, 0);
            AddPoint(index, o->coords[2], o->coords[3], o->page, o, 1);
        }
    }
    for (ConnectionPointEntry& e : table) {
        if (e.newWire) {
            // The bridge starts with no length: end 0 stays at the old point and end 1 moves. From
            // (6,4), a pin's step of (2,0) gives the wire (6,4)-(8,4).
            CircuitObject& w = doc.AddWire(e.x, e.y, e.x, e.y, e.page);
            e.wire = &w;
            e.end = 1;
            e.newWire = false;
        }
        if (!e.wire)
            continue;
        // The old state is kept for the drop; the bit then makes the wire part of the drag image.
        e.savedState = e.wire->state;
        e.wire->state |= 1;
    }
}

// Moves the ends by one step, not to a position, so it has to run once for each step of the
// selection. Setting the bit again brings the wires back into the drag image.
void SelectionDrag::StretchWires(int32_t dx, int32_t dy)
{
    for (ConnectionPointEntry& e : table) {
        if (!e.wire)
            continue;
        e.wire->state |= 1;
        int32_t* end = EndOf(*e.wire, e.end);
        if (!e.xFixed)
            end[0] += dx;
        if (!e.yFixed)
            end[1] += dy;
        if (e.otherEnd >= 0) {
            int32_t* other = EndOf(*e.wire, e.otherEnd);
            other[0] += dx;
            other[1] += dy;
        }
    }
}

// A turn moves each pin by a different amount, so the ends are set to the pins' positions instead
// of being shifted. Entries made for selected wires have no part and are left as they are.
void SelectionDrag::FollowTurnedPins()
{
    for (ConnectionPointEntry& e : table) {
        if (!e.wire || !e.part)
            continue;
        int32_t x = 0, y = 0;
        GetPinPosition(*e.part, e.pin, x, y);
        int32_t* end = EndOf(*e.wire, e.end);
        end[0] = x;
        end[1] = y;
    }
}

// Phase 1 starts a drag, phase 2 moves it, phase 3 makes the last move and drops it. Bit 0 of
// options opens an undo step and permits Rubberbanding. The result is 1 when the drop is at
// another grid point than the start, so dragging away and back gives 0.
int CCirDraw::DragSelection(platform::Point client, int mouseFlags, int options, int phase)
{
    SelectionDrag& d = drag_;
    if (!document)
        return 0;
    CircuitDocument& doc = *document;
    // Reads the pointer in the pane where the drag began, so d.pane has to be set before the first
    // use.
    auto gridAt = [&](platform::Point p) {
        const platform::Rect r = PaneRect(d.pane);
        return PixelToGrid(d.pane, {p.x - r.left, p.y - r.top});
    };
    if (phase == 1) {
        d = SelectionDrag{};
        d.active = true;
        d.rubber = OptionOn(kOptionRubberbanding) && (options & 1);
        if (options & 1)
            BeginEditUndo("Move");
        if (mouseFlags & platform::kMouseCtrl) {
            TransferObjects(0, 0, 0, kTransferDuplicateDrag, 1);
            d.rubber = false;
        } else if ((options & 1) && !d.rubber) {
            // Wires stay behind a moved part unless Rubberbanding is on: say how to
            // take them along.
            for (auto& o : doc.objects)
                if ((o->state & 1) && o->kind == OK_COMPONENT) {
                    ShowPrompt("Ctrl+Shift+R: drag with wires");
                    d.wiresStayPrompt = true;
                    break;
                }
        }
        d.pane = PaneFromPoint(client);
        if (d.pane < 0 || IsTextPane(d.pane))
            d.pane = GetActivePane();
        d.page = panePage[std::max(0, d.pane)];
        // Built while everything is in its old place, since pins and wires are matched by equal
        // grid positions.
        if (d.rubber)
            d.BuildConnectionTable(*this);
        d.start = d.last = gridAt(client);
        // -10000 marks the lock point as not yet set; the first move fills it in.
        d.lockX = -10000;
        Rect32 grid;
        d.hasBounds = PageBounds(doc, d.page, true, grid, nullptr);
        d.bounds = grid;
        DrawDragImage();
        return 0;
    }
    if (!d.active)
        return 0;
    platform::Point now = gridAt(client);
    if (phase == 2 || phase == 3) {
        d.constrain = (mouseFlags & platform::kMouseShift) != 0;
        // The right edge would come to right + now.x - last.x, which must not pass kGridLimit.
        // With the edge 5 short of the limit and last.x at 40, now.x stops at 45. The left and top
        // edges are left to ShiftIntoDrawingArea after the drop.
        if (d.hasBounds) {
            now.x = std::min(now.x, kGridLimit - d.bounds.right + d.last.x);
            now.y = std::min(now.y, kGridLimit - d.bounds.bottom + d.last.y);
        }
        if (d.lockX == -10000)
            d.lockX = now.x, d.lockY = now.y;
        // Shift keeps the larger of the two distances from the lock point: with the lock at
        // (10,10), a pointer at (14,12) becomes (14,10). Equal distances move vertically.
        if (d.constrain) {
            if (std::abs(now.y - d.lockY) < std::abs(now.x - d.lockX))
                now.y = d.lockY;
            else
                now.x = d.lockX;
        }
        const int32_t dx = now.x - d.last.x, dy = now.y - d.last.y;
        if (dx || dy) {
            // The old image is erased while the objects still stand where it was drawn; after the
            // move the XOR would no longer meet the same pixels.
            DrawDragImage();
            OnDocumentChanged();
            // The table's wires give up their selection bit for the transfer, so that they are not
            // shifted whole on top of the step StretchWires gives their ends.
            for (ConnectionPointEntry& e : d.table)
                if (e.wire)
                    e.wire->state &= ~1;
            TransferObjects(dx, dy, 0, kTransferMoveInPlace, 1);
            d.StretchWires(dx, dy);
            d.bounds.left += dx;
            d.bounds.right += dx;
            d.bounds.top += dy;
            d.bounds.bottom += dy;
            // The box is kept in drawing units, 8 to a grid step.
            if (HasSelectionBox()) {
                selectionBox.left += dx * 8;
                selectionBox.right += dx * 8;
                selectionBox.top += dy * 8;
                selectionBox.bottom += dy * 8;
            }
            d.last = now;
            DrawDragImage();
        }
    }
    if (phase != 3)
        return 0;
    // The last image goes before snapping and the restored states change what it is made of.
    DrawDragImage();
    // Node Snap: one dropped object or text lands on the nearest connection point.
    if (OptionOn(kOptionNodeSnap) && CountSelected(3) == 1) {
        for (auto& o : doc.objects)
            if (o->state & 1)
                SnapObjectToConnection(doc, *o);
        for (auto& t : doc.gridTexts)
            if (t->state & 1)
                SnapGridTextToConnection(doc, *t);
    }
    for (ConnectionPointEntry& e : d.table)
        if (e.wire)
            e.wire->state = e.savedState;
    // Both are read before the reset empties the table. An unmoved drag with entries still goes to
    // Rewire, because the table may have added wires with no length.
    const bool moved = d.last.x != d.start.x || d.last.y != d.start.y;
    const bool bridged = !d.table.empty();
    if (d.wiresStayPrompt)
        ShowPrompt("");
    d = SelectionDrag{};
    ShiftIntoDrawingArea();
    if (moved || bridged)
        Rewire(nullptr, false);
    return moved;
}

void CCirDraw::RotateDraggedSelection()
{
    if (!drag_.active)
        return;
    DrawDragImage();
    TransferObjects(0, 0, 1, kTransferMoveInPlace, 1);
    // The parts must have turned already, since the new pin positions are read from them.
    drag_.FollowTurnedPins();
    OnDocumentChanged();
    DrawDragImage();
}

bool CCirDraw::ShiftIntoDrawingArea()
{
    if (!document)
        return false;
    const int page = ActivePage();
    // The lowest grid column and row anything of the page reaches: outlines off the
    // drawing's edge, and grid points below 1, which a circuit file cannot keep.
    int32_t minX = 1, minY = 1;
    auto reach = [&](int32_t x, int32_t y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    };
    for (const auto& o : document->objects) {
        if (o->page != page)
            continue;
        const Rect32 b = ObjectBounds(*o);
        // Bounds are in eighths of a grid step: a left edge of -12 gives floor(-1.5) = -2. An edge
        // at 0 or more counts as 1 and asks for no shift.
        reach(b.left < 0 ? static_cast<int32_t>(std::floor(b.left / 8.0)) : 1,
              b.top < 0 ? static_cast<int32_t>(std::floor(b.top / 8.0)) : 1);
        reach(o->coords[0], o->coords[1]);
        if (o->kind != OK_COMPONENT)
            reach(o->coords[2], o->coords[3]);
    }
    for (const auto& t : document->gridTexts)
        if (t->page == page)
            reach(t->x, t->y);
    // The lowest point lands on 2, one step inside the limit: a minimum of -3 gives a shift of 5.
    const int32_t sx = minX < 1 ? 2 - minX : 0, sy = minY < 1 ? 2 - minY : 0;
    if (!sx && !sy)
        return false;
    TransferObjects(sx, sy, 0, kTransferMoveInPlace | kTransferEvery, 0);
    return true;
}

// Tries each palette colour XOR the page colour and returns the slot that comes nearest to the
// wanted colour by squared RGB distance. With blue wanted on white, yellow XOR white is blue at
// distance 0, so yellow's slot is returned. A slot or background outside the palette gives the
// slot back unchanged.
int XorSlotShowing(const CircuitDocument& doc, int slot)
{
    const auto palette = PaletteColours();
    const int n = static_cast<int>(palette.size());
    if (doc.appearance.background < 0 || doc.appearance.background >= n || slot < 0 || slot >= n)
        return slot;
    const platform::Color page = palette[doc.appearance.background];
    const platform::Color wanted = palette[slot];
    int best = slot;
    long bestDistance = -1;
    for (int i = 0; i < n; ++i) {
        const platform::Color shown = (palette[i] ^ page) & 0xFFFFFF;
        const long dr = platform::RedOf(shown) - platform::RedOf(wanted);
        const long dg = platform::GreenOf(shown) - platform::GreenOf(wanted);
        const long db = platform::BlueOf(shown) - platform::BlueOf(wanted);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance)
            best = i, bestDistance = distance;
    }
    return best;
}

// Works as a toggle: a second call with the same positions and view erases what the first one
// drew.
void CCirDraw::DrawDragImage()
{
    if (drag_.pane < 0 || !IsCreated())
        return;
    if (std::unique_ptr<platform::DrawContext> dc = GetDC())
        PaintDragImage(*dc);
}

void CCirDraw::PaintDragImage(platform::DrawContext& dcRef)
{
    const PageRecord* record = PanePageRecord(drag_.pane);
    if (!document || drag_.pane < 0 || !record)
        return;
    platform::DrawContext* dc = &dcRef;
    const platform::Rect r = PaneRect(drag_.pane);
    CDrawContext context(dc);
    SelectAndRealizePalette(context);
    dc->Save();
    dc->ClipToRect(r);
    dc->SetSmoothing(false);
    dc->SetRasterOp(platform::RasterOp::Xor);
    ShapeDrawContext painter;
    ShapeDrawContext::Init(painter, &context, 2);
    painter.document = document.get();
    // A zoom of 0 or less falls back to 1, which also keeps the font height below from being
    // divided by zero.
    painter.scale = record->zoom[drag_.pane] > 0 ? record->zoom[drag_.pane] : 1.0;
    painter.originX = record->scrollX[drag_.pane];
    painter.originY = record->scrollY[drag_.pane];
    painter.paneOffset = {r.left, r.top};
    const int slot = XorSlotShowing(*document, document->appearance.selectColour);
    const platform::Pen pen = SlotPen(context, slot);
    for (const auto& o : document->objects) {
        if (!(o->state & 1) || o->page != drag_.page)
            continue;
        if (o->kind == OK_COMPONENT) {
            painter.colour = slot;
            // A part the painter accepts is done; one it refuses falls through to the rectangle of
            // its bounds.
            if (PartPainter::SetPart(painter, *o))
                continue;
        }
        dc->SetPen(pen);
        dc->SetBrush(platform::Brush::Null());
        if (o->kind == OK_WIRE) {
            dc->MoveTo(painter.ToPixel(o->coords[0] * 8, o->coords[1] * 8));
            dc->LineTo(painter.ToPixel(o->coords[2] * 8, o->coords[3] * 8));
        } else {
            const Rect32 b = ObjectBounds(*o);
            const platform::Point a = painter.ToPixel(b.left, b.top), c = painter.ToPixel(b.right, b.bottom);
            dc->Rectangle({a.x, a.y, c.x, c.y});
        }
    }
    // Texts move as themselves, their letters inverted.
    for (const auto& t : document->gridTexts) {
        if (!(t->state & 1) || t->page != drag_.page || t->text.empty())
            continue;
        platform::Font font = CreateFontFromRecord(ToFontRecord(t->font));
        // Font heights shrink with the scale: -16 at scale 2 gives -8. A height of -1 at scale 4
        // rounds to 0 and is set back to -1.
        font.height = static_cast<int>(std::lround(font.height / painter.scale));
        if (font.height == 0)
            font.height = -1;
        dc->SetFont(font);
        const std::string text = ShownGridText(*t);
        platform::Size size{0, 0};
        for (const std::string& line : TextLines(text)) {
            size.cx = std::max(size.cx, dc->TextExtent(line).cx);
            size.cy += dc->GetTextMetrics().height;
        }
        const platform::Point at = painter.ToPixel(t->x * 8, t->y * 8);
        DrawTextItem(*dc, {at.x, at.y, at.x + size.cx, at.y + size.cy}, text, TextPaint::Xor);
    }
    dc->Restore();
}

}  // namespace ob7
