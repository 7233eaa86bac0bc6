// Painting one pane of a schematic: the page's grid, graphic objects, wires, parts
// through their shapes with pin markers and attribute texts, grid texts, node labels and
// connection dots, the operating-point texts, and the printed-page tiles with their title
// blocks. World units are 8 to a grid step; the pane maps them by its scroll and scale.
#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "foundation/font_record.h"
#include "foundation/numbers.h"
#include "libraries/component_def.h"
#include "libraries/package.h"
#include "libraries/shape_edit.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "ui/framework/arrow_head.h"
#include "schematic/attribute_layout.h"
#include "schematic/object_bounds.h"
#include "schematic/part_painting.h"
#include "sim/digital/digital_state.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/text_items.h"
#include "ui/framework/title_block.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ob7 {

namespace {

constexpr int kNoColourSlot = 74;
constexpr int kRedSlot = 9, kMagentaSlot = 13;  // palette slots
// A connection dot and a pin marker: 5 x 5 world units.
constexpr int kDotSize = 5;
// Dots this many pixels across or fewer are drawn square.
constexpr int kSquareDotPixels = 3;
// The size of a printed page on the display when no sheet can be asked for: a landscape
// letter sheet at screen resolution.
constexpr int32_t kTileWidth = 1056, kTileHeight = 816;
constexpr const char* kMissingShape = "Shape '%.50s' not Found";
// How far a value text may stand from its anchor, world units (twelve grid steps).
constexpr int32_t kValuePlaceReach = 96;
// The view options that change what a value text must keep clear of.
constexpr int kValueObstacleOptions = kViewNodeNumbers | kViewNodeVoltages | kViewGridText | kViewAttributeText;

class PanePainter {
public:
    PanePainter(CCirDraw& view, CDrawContext& context, int pane, const PageRecord& record, int page)
        : view_(view), doc_(*view.document), context_(context), dc_(*context.Dc()), look_(doc_.appearance),
          page_(page), pane_(pane)
    {
        Place(view.PaneRect(pane), record.scrollX[pane], record.scrollY[pane],
              record.zoom[pane] > 0 ? record.zoom[pane] : 1.0);
        background_ = dc_.ResolveColor(SlotPen(context, look_.background).color);
    }
    // One printed sheet of a page (or its picture in a preview): the drawing from the
    // origin (world units) at `scale` world units a pixel, into the rectangle, with the
    // sheet's own border and title block in place of the tile outlines of the screen.
    PanePainter(CCirDraw& view, CDrawContext& context, int page, const SheetPlacement& sheet)
        : view_(view), doc_(*view.document), context_(context), dc_(*context.Dc()), look_(doc_.appearance),
          page_(page), pane_(CCirDraw::kMainPane), sheet_(sheet)
    {
        Place(sheet.rect, sheet.originX, sheet.originY, sheet.scale);
        background_ = view.UsesBackgroundColor(context)
                          ? dc_.ResolveColor(SlotPen(context, look_.background).color)
                          : platform::Rgb(255, 255, 255);
    }

    void Paint()
    {
        dc_.FillRect(rect_, platform::Brush::Solid(background_));
        dc_.SetSmoothing(true);
        dc_.SetBkOpaque(false);
        if (view_.viewOptions & kViewGrid)
            GridDots();
        if (block_)
            SelectionBlocks();
        GraphicObjects();
        Wires();
        Components();
        // A wire run over a part's body shows on it, as the short it is.
        Wires(true);
        std::erase_if(view_.nodeLabelBoxes, [this](const NodeLabelBox& b) { return b.page == page_; });
        PlaceRunValues();
        if (view_.viewOptions & kViewGridText)
            GridTexts();
        NodeLabelsAndDots();
        ValueTexts();
        Sliders();
        if (sheet_.sheets > 0)
            SheetFrame();
        else
            PageTiles();
        dc_.SetSmoothing(false);
    }

private:
    void Place(platform::Rect rect, int32_t originX, int32_t originY, double scale)
    {
        ShapeDrawContext::Init(painter_, &context_, 0);
        painter_.document = &doc_;
        if (view_.showCurrents)
            painter_.currents = &view_.Values();
        if (view_.DigitalStatesShown())
            painter_.digitalStates = &view_.digitalStates;
        painter_.scale = scale;
        painter_.originX = originX;
        painter_.originY = originY;
        rect_ = rect;
        painter_.paneOffset = {rect_.left, rect_.top};
        scale_ = painter_.scale;
        // The paint rectangle in world units, inflated by 2.
        paint_ = {painter_.originX - 2, painter_.originY - 2,
                  painter_.originX + static_cast<int32_t>((rect_.right - rect_.left) * scale_) + 2,
                  painter_.originY + static_cast<int32_t>((rect_.bottom - rect_.top) * scale_) + 2};
    }

    platform::Point At(int32_t x, int32_t y) const { return painter_.ToPixel(x, y); }
    platform::Point Grid(int32_t x, int32_t y) const { return At(x * 8, y * 8); }
    int32_t WorldX(int px) const { return painter_.originX + static_cast<int32_t>((px - rect_.left) * scale_); }
    int32_t WorldY(int py) const { return painter_.originY + static_cast<int32_t>((py - rect_.top) * scale_); }
    int Pixels(double units) const { return std::max(1, static_cast<int>(std::lround(units / scale_))); }
    bool Visible(const Rect32& r) const
    {
        return std::min(r.left, r.right) <= paint_.right && std::max(r.left, r.right) >= paint_.left &&
               std::min(r.top, r.bottom) <= paint_.bottom && std::max(r.top, r.bottom) >= paint_.top;
    }
    // A slot's colour, swapped for its opposite when it would vanish on the background.
    platform::Color Colour(int slot) const
    {
        platform::Color c = dc_.ResolveColor(SlotPen(context_, slot).color);
        if (slot != look_.background && c == background_ && slot != kNoColourSlot)
            c = dc_.ResolveColor(SlotPen(context_, slot ^ 15).color);
        return c;
    }
    platform::Font Font(const FontRecord& record) const
    {
        platform::Font font = CreateFontFromRecord(record);
        font.height = static_cast<int>(std::lround(font.height / scale_));
        if (font.height == 0)
            font.height = -1;
        return font;
    }
    static bool Readable(const platform::Font& font) { return std::abs(font.height) >= kSmallestTextPixels; }
    // Paper and copies show no selection: every object in its own colours.
    bool Selected(uint8_t state) const { return (state & 1) && sheet_.sheets == 0 && !view_.ignoreObjectFlags; }
    // A dragged part or wire is drawn by the drag's moving image, over a page without it.
    bool Dragged(uint8_t state) const { return Selected(state) && view_.DraggingSelection(); }
    // Drawn in the selection colour: a selection not shown by blocks under it.
    bool Marked(uint8_t state) const { return Selected(state) && !block_; }

    // A line pen of a weight in world units.
    void LinePen(platform::Color c, int weight, int pattern = 0)
    {
        platform::Pen pen = platform::Pen::Solid(c, Pixels(std::max(1, weight)));
        if (pattern >= 1 && pattern <= 4)
            pen.style = static_cast<platform::PenStyle>(pattern);
        dc_.SetPen(pen);
    }

    void Dot(platform::Point p, platform::Color c)
    {
        const int d = Pixels(kDotSize), half = d / 2;
        const platform::Rect box{p.x - half, p.y - half, p.x - half + d + 1, p.y - half + d + 1};
        // A dot of a few pixels shows no roundness; a filled square is many times cheaper
        // than a smoothed ellipse, and a zoomed-out page holds tens of thousands of them.
        if (d <= kSquareDotPixels) {
            dc_.FillRect(box, platform::Brush::Solid(c));
            return;
        }
        const bool smooth = dc_.Smoothing();
        dc_.SetSmoothing(true);
        dc_.SetPen(platform::Pen::Solid(c));
        dc_.SetBrush(platform::Brush::Solid(c));
        dc_.Ellipse(box);
        dc_.SetSmoothing(smooth);
    }

    // Lines of text from a top-left corner, each below the last.
    void TextLinesAt(platform::Point p, const std::string& text)
    {
        const int height = dc_.GetTextMetrics().height;
        for (const std::string& line : TextLines(text)) {
            dc_.TextOut(p, line);
            p.y += height;
        }
    }
    platform::Size MeasureLines(const std::string& text) const
    {
        platform::Size size{0, 0};
        const int height = dc_.GetTextMetrics().height;
        for (const std::string& line : TextLines(text)) {
            size.cx = std::max(size.cx, dc_.TextExtent(line).cx);
            size.cy += height;
        }
        return size;
    }

    void GridDots()
    {
        if (scale_ > 2)
            return;
        const platform::Color dot = platform::Rgb(
            platform::RedOf(background_) >= 128 ? 0 : 255, platform::GreenOf(background_) >= 128 ? 0 : 255,
            platform::BlueOf(background_) >= 128 ? 0 : 255);
        for (int32_t y = std::max(0, paint_.top / 8) * 8; y <= paint_.bottom; y += 8)
            for (int32_t x = std::max(0, paint_.left / 8) * 8; x <= paint_.right; x += 8)
                dc_.SetPixel(At(x, y), dot);
    }

    void GraphicObjects()
    {
        for (const auto& o : doc_.objects) {
            if (o->page != page_ || o->kind != OK_GRAPHIC)
                continue;
            const Rect32 world{o->coords[0] * 8, o->coords[1] * 8, o->coords[2] * 8, o->coords[3] * 8};
            if (!Visible(world))
                continue;
            const int pen = Selected(o->state) ? (block_ ? look_.blockSelectColour : look_.selectColour) : o->style.colour;
            if (pen == kNoColourSlot)
                dc_.SetPen(platform::Pen::Null());
            else
                LinePen(Colour(pen), o->style.weight, o->style.pattern);
            const int fill = o->style.fillColour;
            if (fill == kNoColourSlot)
                dc_.SetBrush(platform::Brush::Null());
            else if (o->style.fillPattern == kNoHatch)
                dc_.SetBrush(platform::Brush::Solid(Colour(fill)));
            else
                dc_.SetBrush(platform::Brush::Hatched(o->style.fillPattern, Colour(fill)));
            const platform::Point a = At(world.left, world.top), b = At(world.right, world.bottom);
            const platform::Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                                     std::max(a.y, b.y) + 1};
            switch (o->GraphicKind()) {
            case 0x100:
                dc_.MoveTo(a);
                dc_.LineTo(b);
                if (o->styleWord & (SW_ARROW_F | SW_ARROW))
                    ArrowHead(a, b, (o->styleWord & SW_ARROW_F) != 0, Colour(pen));
                break;
            case 0x200: dc_.Ellipse(box); break;
            case 0x300:
                if (o->styleWord & SW_ARROW)
                    dc_.RoundRect(box, {Pixels(24), Pixels(24)});
                else
                    dc_.Rectangle(box);
                break;
            case 0x400: {
                const int cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
                std::vector<platform::Point> points{{cx, box.top}, {box.right - 1, cy}, {cx, box.bottom - 1},
                                                    {box.left, cy}, {cx, box.top}};
                if (fill == kNoColourSlot)
                    dc_.Polyline(points);
                else
                    dc_.Polygon(points);
                break;
            }
            case 0x500:
            case 0x600: Quarter(a, b, o->GraphicKind() == 0x600); break;
            case 0xc00:
                // A schematic keeps no vertices: the polygon runs between its two points,
                // as its outline was drawn when it was placed.
                dc_.MoveTo(a);
                dc_.LineTo(b);
                break;
            case 0xf00: {
                // A text box: framed and filled in its own colours, its TEXT inside.
                dc_.Rectangle(box);
                const AttrNode* text = o->FindAttr(ATTR_TEXT);
                if (!text || text->value.empty())
                    break;
                const FontRecord font = ToFontRecord(text->font);
                dc_.SetFont(Font(font));
                dc_.SetTextColor(Colour(Marked(o->state) ? look_.selectColour : font.color));
                DrawTextItem(dc_, {box.left + Pixels(2), box.top + Pixels(1), box.right, box.bottom}, text->value,
                             TextPaint::Normal);
                break;
            }
            case 0xb00: {
                // The picture's file stretched into its frame; a file that cannot be read
                // leaves the frame alone.
                dc_.SetBrush(platform::Brush::Null());
                dc_.Rectangle(box);
                const AttrNode* file = o->FindAttr(ATTR_FILE);
                if (const platform::Image* picture = file ? view_.PictureOf(file->value) : nullptr)
                    dc_.StretchBlt({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, *picture,
                                   {0, 0, picture->Width(), picture->Height()});
                break;
            }
            default: break;
            }
        }
    }

    // A quarter ellipse from the second corner counter-clockwise to the first.
    void Quarter(platform::Point a, platform::Point b, bool pie)
    {
        const bool same = ((b.x - a.x) >= 0) == ((b.y - a.y) >= 0);
        const platform::Point centre = same ? platform::Point{a.x, b.y} : platform::Point{b.x, a.y};
        const int rx = std::abs(b.x - a.x), ry = std::abs(b.y - a.y);
        const platform::Rect box{centre.x - rx, centre.y - ry, centre.x + rx + (pie ? 1 : 0),
                                 centre.y + ry + (pie ? 1 : 0)};
        if (pie)
            dc_.Pie(box, b, a);
        else
            dc_.Arc(box, b, a);
    }

    // An arrow head of size 4 at the line's second point.
    void ArrowHead(platform::Point from, platform::Point tip, bool filled, platform::Color c)
    {
        if (filled)
            dc_.SetBrush(platform::Brush::Solid(c));
        DrawArrowHead(dc_, from, tip, filled, 4.0 / scale_);
    }

    // The world rectangles of the bodies of the visible parts: their boxes without the pins.
    std::vector<Rect32> VisibleBodies() const
    {
        std::vector<Rect32> bodies;
        for (const auto& o : doc_.objects) {
            if (o->page != page_ || o->kind != OK_COMPONENT || !o->def || !o->def->shape || o->def->shape == AutoMacroShape)
                continue;
            const int32_t x = o->coords[0] * 8, y = o->coords[1] * 8;
            const Rect32& b = o->def->shape->box;
            const Point32 p = OrientAndOffsetPoint(o->rotation, b.left, b.top, x, y);
            const Point32 q = OrientAndOffsetPoint(o->rotation, b.right, b.bottom, x, y);
            const Rect32 body{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
            if (Visible(body))
                bodies.push_back(body);
        }
        return bodies;
    }

    // Whether the wire passes inside the rectangle, not only along its edge or to it.
    static bool CrossesInside(const Rect32& world, const Rect32& r)
    {
        double t0 = 0, t1 = 1;
        const double x = world.left, y = world.top, dx = world.right - x, dy = world.bottom - y;
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x - r.left, r.right - x, y - r.top, r.bottom - y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] <= 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 >= t1)
            return false;
        const double mx = x + dx * (t0 + t1) / 2, my = y + dy * (t0 + t1) / 2;
        return mx > r.left && mx < r.right && my > r.top && my < r.bottom;
    }

    // A wire over a part's body is red (magenta when wires are red): drawn in the wires'
    // colour it would vanish in a symbol's own lines.
    int ShortColourSlot() const { return look_.wireColour == kRedSlot ? kMagentaSlot : kRedSlot; }

    // Every wire, or only those over a part's body (drawn again over the parts).
    void Wires(bool overBodies = false)
    {
        const std::vector<Rect32> bodies = overBodies ? VisibleBodies() : std::vector<Rect32>();
        if (overBodies && bodies.empty())
            return;
        for (const auto& o : doc_.objects) {
            if (o->page != page_ || o->kind != OK_WIRE || Dragged(o->state))
                continue;
            const Rect32 world{o->coords[0] * 8, o->coords[1] * 8, o->coords[2] * 8, o->coords[3] * 8};
            if (!Visible(world))
                continue;
            if (overBodies && std::none_of(bodies.begin(), bodies.end(), [&](const Rect32& b) { return CrossesInside(world, b); }))
                continue;
            // A wire of a digital node shows the node's level while a run's states are shown.
            const int state = o->pinNodes.empty() ? -1 : view_.DigitalNodeState(o->pinNodes[0]);
            const int slot = state >= 0                      ? DigitalColourSlot(doc_, state)
                             : Marked(o->state)              ? look_.selectColour
                             : (o->state & kPathHighlight)   ? look_.digitalPathColour
                             : overBodies                    ? ShortColourSlot()
                                                             : look_.wireColour;
            LinePen(Colour(slot), o->style.weight);
            // Straight wires stay on whole pixels; slanted ones are smoothed.
            dc_.SetSmoothing(world.left != world.right && world.top != world.bottom);
            dc_.MoveTo(At(world.left, world.top));
            dc_.LineTo(At(world.right, world.bottom));
        }
    }

    // The world rectangle of a part: its shape's box turned, and its pins.
    Rect32 PartBox(const CircuitObject& o) const
    {
        const int32_t x = o.coords[0] * 8, y = o.coords[1] * 8;
        Rect32 r{x, y, x, y};
        auto widen = [&](Point32 p) {
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        };
        const Shape* shape = o.def ? o.def->shape : nullptr;
        if (shape && shape != AutoMacroShape) {
            const Rect32& b = shape->box;
            widen(OrientAndOffsetPoint(o.rotation, b.left, b.top, x, y));
            widen(OrientAndOffsetPoint(o.rotation, b.right, b.bottom, x, y));
        }
        for (int pin = 0; o.def && pin < o.def->PinCount(); ++pin) {
            int32_t px = 0, py = 0;
            GetPinPosition(o, pin, px, py);
            widen({px * 8, py * 8});
        }
        return r;
    }

    // Block Select: selected wires and parts lie on blocks of the block colour, drawn
    // first, and keep their own colours over them.
    void SelectionBlocks()
    {
        const platform::Color block = Colour(look_.blockSelectColour);
        for (const auto& o : doc_.objects) {
            if (o->page != page_ || !Selected(o->state) || Dragged(o->state))
                continue;
            if (o->kind == OK_WIRE) {
                const Rect32 world{o->coords[0] * 8, o->coords[1] * 8, o->coords[2] * 8, o->coords[3] * 8};
                if (!Visible(world))
                    continue;
                LinePen(block, o->style.weight + 2);
                dc_.MoveTo(At(world.left, world.top));
                dc_.LineTo(At(world.right, world.bottom));
            } else if (o->kind == OK_COMPONENT) {
                const Rect32 box = PartBox(*o);
                if (Visible(box)) {
                    const platform::Point a = At(box.left, box.top), b = At(box.right, box.bottom);
                    dc_.FillRect({a.x - 1, a.y - 1, b.x + 2, b.y + 2}, platform::Brush::Solid(block));
                }
                if (view_.viewOptions & kViewAttributeText)
                    AttributeTexts(*o, true);
            }
        }
    }

    void Components()
    {
        dc_.SetSmoothing(true);
        for (const auto& o : doc_.objects) {
            if (o->page != page_ || o->kind != OK_COMPONENT || Dragged(o->state))
                continue;
            // The attribute texts may stand far from the part; they test themselves.
            if (Visible(PartBox(*o))) {
                const int colour = Marked(o->state)              ? look_.selectColour
                                   : (o->state & kPathHighlight) ? look_.digitalPathColour
                                                                 : look_.componentColour;
                painter_.colour = colour;
                if (!PartPainter::SetPart(painter_, *o))
                    MissingShape(*o);
                PinTextsAndMarkers(*o);
            }
            if (view_.viewOptions & kViewAttributeText)
                AttributeTexts(*o);
        }
    }

    void MissingShape(const CircuitObject& o)
    {
        char text[96];
        std::snprintf(text, sizeof text, kMissingShape, o.def ? o.def->shapeName.c_str() : "");
        FontRecord font = look_.attributeText;
        dc_.SetFont(Font(font));
        dc_.SetTextColor(Colour(look_.componentColour));
        dc_.TextOut(Grid(o.coords[0], o.coords[1]), text);
    }

    // A pin text of w by h units at offset (tx, ty) from the pin P lies in the rectangle
    // from P + turn(tx, ty - h) to P + turn(tx + w + 3, ty). Its corners are exchanged so
    // that the first one is where the text begins in the font the rotation turns: the
    // upright text of a part turned over starts at the left, the sideways text of a
    // mirrored part at its far side.
    platform::Point PinTextCorner(int rotation, Point32 p, int32_t tx, int32_t ty, int32_t w, int32_t h) const
    {
        const Point32 a = RotateOffset(rotation, tx, ty - h), b = RotateOffset(rotation, tx + w + 3, ty);
        const int32_t left = rotation == 2 || rotation >= 5 ? b.x : a.x;
        const int32_t top = rotation == 2 || rotation == 4 ? b.y : a.y;
        return At(p.x + left, p.y + top);
    }

    void PinTextsAndMarkers(const CircuitObject& o)
    {
        if (!o.def || !((o.styleWord & SW_SHOW_PIN_TEXT) || o.showPackagePins || o.showPinMarkers))
            return;
        FontRecord font = look_.pinConnection;
        if (o.rotation == 1 || o.rotation == 7)
            font.style |= kFontRotate270;
        else if (o.rotation == 3 || o.rotation == 5)
            font.style |= kFontRotate90;
        const platform::Color colour = Colour(Marked(o.state) ? look_.selectColour : look_.pinConnection.color);
        const platform::Font pinFont = Font(font);
        const bool names = (o.styleWord & SW_SHOW_PIN_TEXT) && Readable(pinFont);
        const bool packagePins = o.showPackagePins && Readable(pinFont);
        const AttrNode* packageAttr = o.FindAttr(ATTR_PACKAGE);
        const AttrNode* gateAttr = o.FindAttr(ATTR_GATE);
        const std::string package = packageAttr ? packageAttr->value : std::string();
        const std::string gate = gateAttr ? gateAttr->value : std::string();
        dc_.SetFont(pinFont);
        dc_.SetTextColor(colour);
        for (int pin = 0; pin < o.def->PinCount(); ++pin) {
            int32_t px = 0, py = 0;
            GetPinPosition(o, pin, px, py);
            const Point32 p{px * 8, py * 8};
            if (packagePins) {
                // The pin's name on the board, above and after the pin point.
                const std::string name = PackagePinName(PackageList(), *o.def, package, gate, pin);
                const platform::Size size = dc_.TextExtent(name);
                const int32_t w = static_cast<int32_t>(size.cx * scale_), h = static_cast<int32_t>(size.cy * scale_);
                if (!name.empty())
                    dc_.TextOut(PinTextCorner(o.rotation, p, 0, 0, w, h), name);
            }
            if (names) {
                const std::string name = GetPinName(*o.def, pin);
                const platform::Size size = dc_.TextExtent(name);
                const ComponentPin& record = o.def->pins[static_cast<size_t>(pin)];
                const int32_t w = static_cast<int32_t>(size.cx * scale_), h = static_cast<int32_t>(size.cy * scale_);
                dc_.TextOut(PinTextCorner(o.rotation, p, record.nameDx, record.nameDy, w, h), name);
            }
            if (o.showPinMarkers)
                Dot(At(p.x, p.y), colour);
        }
    }

    // The attribute texts of a part, or with `blocks` the blocks under them.
    void AttributeTexts(const CircuitObject& o, bool blocks = false)
    {
        for (const AttrNode& a : o.attrs) {
            if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN))
                continue;
            const FontRecord font = ToFontRecord(a.font);
            const platform::Font shown = Font(font);
            if (!Readable(shown))
                continue;
            const std::string text = AttrDisplayText(a);
            if (text.empty())
                continue;
            dc_.SetFont(shown);
            const platform::Size size = dc_.TextExtent(text);
            const int32_t x = o.coords[0] * 8 + a.dx, y = o.coords[1] * 8 + a.dy;
            if (!Visible({x, y, x + static_cast<int32_t>(size.cx * scale_), y + static_cast<int32_t>(size.cy * scale_)}))
                continue;
            if (blocks) {
                const platform::Point at = At(x, y);
                dc_.FillRect({at.x - 1, at.y, at.x + size.cx + 2, at.y + size.cy + 1},
                             platform::Brush::Solid(Colour(look_.blockSelectColour)));
                continue;
            }
            dc_.SetTextColor(Colour(Marked(o.state) ? look_.selectColour : font.color));
            dc_.TextOut(At(x, y), text);
        }
    }

    void GridTexts()
    {
        dc_.SetSmoothing(false);
        for (size_t k = 0; k < doc_.gridTexts.size(); ++k) {
            const GridText* t = doc_.gridTexts[k].get();
            if (t->page != page_ || t->text.empty())
                continue;
            const FontRecord font = ToFontRecord(t->font);
            dc_.SetFont(Font(font));
            const std::string text = ShownGridText(*t);
            const platform::Point p = Grid(t->x, t->y);
            const platform::Size size = MeasureLines(text);
            const platform::Rect box{p.x, p.y, p.x + size.cx, p.y + size.cy};
            const int32_t wx = t->x * 8, wy = t->y * 8;
            if (!Visible({wx, wy, wx + static_cast<int32_t>(size.cx * scale_), wy + static_cast<int32_t>(size.cy * scale_)}))
                continue;
            if (Dragged(t->state)) {
                // Its place is cleared: the drag's image shows it where it goes.
                dc_.SetPen(platform::Pen::Null());
                dc_.SetBrush(platform::Brush::Solid(background_));
                DrawTextItem(dc_, box, text, TextPaint::Erase, (t->textFlags & GT_FLAG) ? Pixels(4) : 0);
                continue;
            }
            const platform::Color colour = Colour(Marked(t->state) ? look_.selectColour : font.color);
            if (block_ && Selected(t->state)) {
                const platform::Color block = Colour(look_.blockSelectColour);
                LinePen(block, t->style.weight);
                dc_.SetBrush(platform::Brush::Solid(block));
                dc_.Rectangle({box.left - 2, box.top - 1, box.right + 3, box.bottom + 1});
            } else if (t->style.colour != kNoColourSlot || t->style.fillColour != kNoColourSlot) {
                if (t->style.colour == kNoColourSlot)
                    dc_.SetPen(platform::Pen::Null());
                else
                    LinePen(Colour(t->style.colour), t->style.weight);
                dc_.SetBrush(t->style.fillColour == kNoColourSlot ? platform::Brush::Null()
                                                                  : platform::Brush::Solid(Colour(t->style.fillColour)));
                dc_.Rectangle({box.left - 2, box.top - 1, box.right + 3, box.bottom + 1});
            }
            if (t->textFlags & GT_FLAG) {
                platform::Pen pen = platform::Pen::Solid(
                    Colour(t->style.colour == kNoColourSlot ? font.color : t->style.colour), Pixels(1));
                pen.style = platform::PenStyle::Dot;
                dc_.SetPen(pen);
                dc_.SetBrush(platform::Brush::Null());
                dc_.Rectangle({box.left - Pixels(4), box.top - Pixels(3), box.right + Pixels(4), box.bottom + Pixels(3)});
            }
            dc_.SetTextColor(colour);
            DrawTextItem(dc_, box, text, TextPaint::Normal);
            // A node's name shows the node's voltage below it, or as near as there is room.
            if (k < nameValues_.size() && nameValues_[k].right > nameValues_[k].left) {
                dc_.SetFont(Font(look_.nodeNumber));
                const Rect32& at = nameValues_[k];
                BoxedNodeLabel(At((at.left + at.right) / 2, (at.top + at.bottom) / 2), {},
                               NodeValueText(t->node, NodeVoltage(t->node)));
                view_.nodeLabelBoxes.push_back({t->node, page_, at, true});
            }
        }
    }

    std::string VoltageText(double value) const
    {
        return FormatNumberText(value, view_.valueDigits, view_.valueStyle, kNumLowerCase);
    }
    // A node's value as its label shows it: a digital node's level letter, else the voltage.
    std::string NodeValueText(int32_t node, double voltage) const
    {
        const int state = view_.DigitalNodeState(node);
        return state >= 0 ? std::string(1, kLevelLetters[DigitalStateLevel(state)]) : VoltageText(voltage);
    }

    // The voltage the last run left at a node of the drawing's numbering.
    double NodeVoltage(int32_t node) const
    {
        for (const NodeTableEntry& e : doc_.nodeTable)
            if (e.kind != 99 && e.node == node)
                return e.value;
        return 0.0;
    }

    // The node labels of the view's node options, then the connection dots they leave free.
    void NodeLabelsAndDots()
    {
        dc_.SetSmoothing(false);
        const int options = view_.viewOptions;
        std::vector<platform::Rect> labels;
        if (options & (kViewNodeNumbers | kViewNodeVoltages)) {
            dc_.SetFont(Font(look_.nodeNumber));
            for (int i = 1; i <= doc_.nodeCount && i < static_cast<int>(doc_.nodeTable.size()); ++i) {
                const NodeTableEntry& e = doc_.nodeTable[static_cast<size_t>(i)];
                if (e.page != page_ || e.node <= 0)
                    continue;
                const bool placed = static_cast<size_t>(i) < labelValues_.size() &&
                                    labelValues_[static_cast<size_t>(i)].right > labelValues_[static_cast<size_t>(i)].left;
                if (placed) {
                    const Rect32& at = labelValues_[static_cast<size_t>(i)];
                    labels.push_back(BoxedNodeLabel(At((at.left + at.right) / 2, (at.top + at.bottom) / 2),
                                                    NodeNumberText(e, options), NodeVoltageText(e, options)));
                } else {
                    labels.push_back(NodeLabel(e, options));
                }
                // Where the mouse finds the label, in drawing units.
                const platform::Rect& b = labels.back();
                view_.nodeLabelBoxes.push_back({i, page_, {WorldX(b.left), WorldY(b.top), WorldX(b.right), WorldY(b.bottom)}});
            }
        }
        // Junctions always; label points with grid texts, bare pin connections on request.
        const platform::Color colour = Colour(look_.pinConnection.color);
        for (const NodeMark& m : doc_.nodeMarks) {
            if (m.page != page_)
                continue;
            const bool shown = m.junction == 1 || (m.junction == 3 && (options & kViewGridText)) ||
                               (m.junction == 0 && (options & kViewPinConnections));
            if (!shown)
                continue;
            const platform::Point p = Grid(m.x, m.y);
            const bool covered = std::any_of(labels.begin(), labels.end(), [&](const platform::Rect& r) {
                return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            });
            if (!covered)
                Dot(p, colour);
        }
    }

    // A node's number and its voltage while the run's values are shown.
    std::string NodeNumberText(const NodeTableEntry& e, int options) const
    {
        return (options & kViewNodeNumbers) ? FormatNodeName(e, 1) : std::string();
    }
    // A node whose name on this page shows its voltage shows it there alone.
    std::string NodeVoltageText(const NodeTableEntry& e, int options) const
    {
        const bool named = std::binary_search(namedNodes_.begin(), namedNodes_.end(), e.node);
        return (options & kViewNodeVoltages) && view_.NodeVoltagesShown() && !named ? NodeValueText(e.node, e.value)
                                                                                    : std::string();
    }
    std::string NodeLabelText(const NodeTableEntry& e, int options) const
    {
        return LabelText(NodeNumberText(e, options), NodeVoltageText(e, options));
    }
    static std::string LabelText(const std::string& number, const std::string& voltage)
    {
        return number.empty() ? voltage : voltage.empty() ? number : number + ":" + voltage;
    }

    platform::Rect NodeLabel(const NodeTableEntry& e, int options)
    {
        return BoxedNodeLabel(At(e.x * 8 + e.dx, e.y * 8 + e.dy), NodeNumberText(e, options),
                              NodeVoltageText(e, options));
    }

    // A node label centred on c: "number:voltage", or either alone, framed.
    platform::Rect BoxedNodeLabel(platform::Point c, const std::string& number, const std::string& voltage)
    {
        const std::string text = LabelText(number, voltage);
        if (text.empty())
            return {};
        const platform::Size size = dc_.TextExtent(text);
        int width = size.cx + Pixels(5);
        if (width % 2 == 0)
            ++width;
        const platform::Rect box{c.x - width / 2, c.y - size.cy / 2 - 1, c.x - width / 2 + width, c.y + size.cy / 2 + 1};
        dc_.SetPen(platform::Pen::Solid(Colour(look_.nodeNumber.color)));
        dc_.SetBrush(platform::Brush::Solid(background_));
        dc_.Rectangle(box);
        int x = box.left + (width - size.cx) / 2;
        const int y = c.y - size.cy / 2;
        if (!number.empty()) {
            const std::string head = voltage.empty() ? number : number + ":";
            dc_.SetTextColor(Colour(look_.nodeNumber.color));
            dc_.TextOut({x, y}, head);
            x += dc_.TextExtent(head).cx;
        }
        if (!voltage.empty()) {
            dc_.SetTextColor(Colour(look_.nodeVoltageColour));
            dc_.TextOut({x, y}, voltage);
        }
        return box;
    }

    // Dynamic DC's sliders: a track line beside each slider part and a raised knob at
    // the value's place on it.
    void Sliders()
    {
        for (const auto& o : view_.document->objects) {
            if (o->page != page_ || o->kind != OK_COMPONENT)
                continue;
            Point32 track[2];
            Rect32 knob;
            if (!view_.SliderShape(*o, track, knob))
                continue;
            dc_.SetPen(platform::Pen::Solid(platform::Rgb(96, 96, 96), Pixels(2)));
            dc_.MoveTo(At(track[0].x, track[0].y));
            dc_.LineTo(At(track[1].x, track[1].y));
            const platform::Point a = At(knob.left, knob.top), b = At(knob.right, knob.bottom);
            const platform::Rect face{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
            dc_.FillRect(face, platform::Brush::Solid(platform::Rgb(212, 208, 200)));
            dc_.SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
            dc_.MoveTo({face.left, face.bottom - 1});
            dc_.LineTo({face.left, face.top});
            dc_.LineTo({face.right - 1, face.top});
            dc_.SetPen(platform::Pen::Solid(platform::Rgb(64, 64, 64)));
            dc_.LineTo({face.right - 1, face.bottom - 1});
            dc_.LineTo({face.left, face.bottom - 1});
        }
    }

    // A node label's box around its text, pixels: 5 wider than the text and of an odd
    // width, a pixel above and below it.
    platform::Size NodeLabelSize(const std::string& text) const
    {
        const platform::Size size = dc_.TextExtent(text);
        int width = size.cx + Pixels(5);
        if (width % 2 == 0)
            ++width;
        return {width, size.cy / 2 * 2 + 2};
    }

    // While a run's values are shown, the boxed values of this page (node labels, the
    // voltages below node names and the parts' value texts) each stand where the user put
    // them, else at the nearest place around their own where they cover no part, pin,
    // text, wire of another node, slider or other value.
    void PlaceRunValues()
    {
        labelValues_.clear();
        nameValues_.clear();
        namedNodes_.clear();
        shown_.clear();
        if (!view_.RunValuesShown())
            return;
        const int options = view_.viewOptions;
        const int placementKey = (options & kValueObstacleOptions) | (view_.showCurrents ? 0x10000 : 0) |
                                 (view_.showPower ? 0x20000 : 0) | (view_.showConditions ? 0x40000 : 0);
        if (placementKey != view_.valuePlacementKey || view_.nodePlacesChangeCount != doc_.changeCount ||
            view_.nodeLabelPlaces.size() != doc_.nodeTable.size() ||
            view_.nodeNamePlaces.size() != doc_.gridTexts.size()) {
            if (placementKey != view_.valuePlacementKey)
                for (OperatingPointEntry& e : view_.Values())
                    e.placement = {};
            view_.valuePlacementKey = placementKey;
            view_.nodePlacesChangeCount = doc_.changeCount;
            view_.nodeLabelPlaces.assign(doc_.nodeTable.size(), {});
            view_.nodeNamePlaces.assign(doc_.gridTexts.size(), {});
        }
        std::vector<ValueBox> boxes;
        // What each box is: 0 a node label, 1 a name's voltage, 2 a value text; its index.
        std::vector<std::pair<int, size_t>> owners;
        auto add = [&](ValueBox b, int kind, size_t index) {
            boxes.push_back(b);
            owners.emplace_back(kind, index);
        };
        auto world = [this](int px) { return static_cast<int32_t>(px * scale_); };
        if ((options & kViewGridText) && (options & kViewNodeVoltages) && view_.NodeVoltagesShown())
            for (const auto& t : doc_.gridTexts)
                if (t->page == page_ && !t->text.empty() && (t->textFlags & GT_NODE_NAME) && t->node > 0)
                    namedNodes_.push_back(t->node);
        std::sort(namedNodes_.begin(), namedNodes_.end());
        dc_.SetFont(Font(look_.nodeNumber));
        if (options & (kViewNodeNumbers | kViewNodeVoltages))
            for (int i = 1; i <= doc_.nodeCount && i < static_cast<int>(doc_.nodeTable.size()); ++i) {
                const NodeTableEntry& e = doc_.nodeTable[static_cast<size_t>(i)];
                const std::string text = NodeLabelText(e, options);
                if (e.page != page_ || e.node <= 0 || text.empty())
                    continue;
                const platform::Size size = NodeLabelSize(text);
                ValueBox b;
                b.w = world(size.cx);
                b.h = world(size.cy);
                b.origin = {e.x * 8 + e.dx - b.w / 2, e.y * 8 + e.dy - b.h / 2};
                b.node = e.node;
                b.place = e.dx || e.dy ? nullptr : &view_.nodeLabelPlaces[static_cast<size_t>(i)];
                add(b, 0, static_cast<size_t>(i));
            }
        if (!namedNodes_.empty())
            for (size_t k = 0; k < doc_.gridTexts.size(); ++k) {
                const GridText& t = *doc_.gridTexts[k];
                if (t.page != page_ || t.text.empty() || !(t.textFlags & GT_NODE_NAME) || t.node <= 0)
                    continue;
                dc_.SetFont(Font(ToFontRecord(t.font)));
                const platform::Size name = MeasureLines(ShownGridText(t));
                dc_.SetFont(Font(look_.nodeNumber));
                const platform::Size size = NodeLabelSize(NodeValueText(t.node, NodeVoltage(t.node)));
                ValueBox b;
                b.w = world(size.cx);
                b.h = world(size.cy);
                // Centred below the name.
                b.origin = {t.x * 8 + world(name.cx) / 2 - b.w / 2, t.y * 8 + world(name.cy + Pixels(2) - 1)};
                b.node = t.node;
                b.place = &view_.nodeNamePlaces[k];
                add(b, 1, k);
            }
        if (view_.showCurrents || view_.showPower || view_.showConditions)
            for (OperatingPointEntry& e : view_.Values()) {
                const CircuitObject* part = view_.ValueTextPart(e);
                if (!part || part->page != page_)
                    continue;
                std::string text = ValueEntryText(e, view_.showCurrents, view_.showPower, view_.showConditions,
                                                  view_.valueDigits, view_.valueStyle);
                if (text.empty()) {
                    e.rect = {};
                    continue;
                }
                const FontRecord& font = (e.flags & VE_CURRENT) ? look_.current : look_.powerCondition;
                dc_.SetFont(Font(font));
                const platform::Size size = MeasureLines(text);
                ValueBox b;
                b.w = world(size.cx + Pixels(4) + 1);
                b.h = world(size.cy + 1);
                b.origin = {e.x + e.dx, e.y + e.dy};
                b.place = e.dx || e.dy ? nullptr : &e.placement;
                add(b, 2, shown_.size());
                shown_.push_back({&e, part, std::move(text), &font, size});
            }
        const bool search = std::any_of(boxes.begin(), boxes.end(), [](const ValueBox& b) {
            return b.place && !(b.place->placed && b.w <= b.place->width && b.h <= b.place->height);
        });
        PlaceValueBoxes(boxes, search ? ValueObstacles() : std::vector<ValueObstacle>{});
        labelValues_.assign(doc_.nodeTable.size(), {});
        nameValues_.assign(doc_.gridTexts.size(), {});
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto [kind, index] = owners[i];
            if (kind == 0)
                labelValues_[index] = boxes[i].at;
            else if (kind == 1)
                nameValues_[index] = boxes[i].at;
            else
                shown_[index].at = boxes[i].at;
        }
    }

    // The parts' operating-point texts, boxed, where PlaceRunValues stood them.
    void ValueTexts()
    {
        for (const Shown& s : shown_) {
            OperatingPointEntry& e = *s.entry;
            e.rect = {s.at.left, s.at.top, s.at.left + static_cast<int32_t>((s.size.cx + Pixels(4)) * scale_),
                      s.at.top + static_cast<int32_t>(s.size.cy * scale_)};
            if (!Visible(e.rect))
                continue;
            dc_.SetFont(Font(*s.font));
            const platform::Color colour = Colour(Marked(s.part->state) ? look_.selectColour : s.font->color);
            const platform::Point p = At(s.at.left, s.at.top);
            dc_.SetPen(platform::Pen::Solid(colour));
            dc_.SetBrush(platform::Brush::Solid(background_));
            dc_.Rectangle({p.x, p.y, p.x + s.size.cx + Pixels(4) + 1, p.y + s.size.cy + 1});
            dc_.SetTextColor(colour);
            TextLinesAt({p.x + Pixels(2), p.y}, s.text);
        }
    }

    // What the run's values keep clear of, in world units: the page's parts (their pins
    // within) and their shown attribute texts, wires with their nodes, shown grid texts
    // and Dynamic DC's sliders.
    std::vector<ValueObstacle> ValueObstacles()
    {
        std::vector<ValueObstacle> taken;
        const int options = view_.viewOptions;
        auto measured = [&](int32_t x, int32_t y, const std::string& text) {
            const platform::Size size = MeasureLines(text);
            return Rect32{x, y, x + static_cast<int32_t>(size.cx * scale_), y + static_cast<int32_t>(size.cy * scale_)};
        };
        for (const auto& o : doc_.objects) {
            if (o->page != page_)
                continue;
            if (o->kind == OK_WIRE) {
                taken.push_back({{o->coords[0] * 8, o->coords[1] * 8, o->coords[2] * 8, o->coords[3] * 8},
                                 o->pinNodes.empty() || o->pinNodes[0] <= 0 ? -1 : o->pinNodes[0]});
                continue;
            }
            if (o->kind != OK_COMPONENT)
                continue;
            taken.push_back({ObjectBounds(*o)});
            Point32 track[2];
            Rect32 knob;
            if (view_.SliderShape(*o, track, knob)) {
                taken.push_back({{track[0].x, track[0].y, track[1].x, track[1].y}});
                taken.push_back({knob});
            }
            if (!(options & kViewAttributeText))
                continue;
            for (const AttrNode& a : o->attrs) {
                if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN))
                    continue;
                const std::string text = AttrDisplayText(a);
                if (text.empty())
                    continue;
                dc_.SetFont(Font(ToFontRecord(a.font)));
                taken.push_back({measured(o->coords[0] * 8 + a.dx, o->coords[1] * 8 + a.dy, text)});
            }
        }
        if (options & kViewGridText)
            for (const auto& t : doc_.gridTexts) {
                if (t->page != page_ || t->text.empty())
                    continue;
                dc_.SetFont(Font(ToFontRecord(t->font)));
                taken.push_back({measured(t->x * 8, t->y * 8, ShownGridText(*t))});
            }
        return taken;
    }

    // The outlines of the printed pages over the drawing, each with its title block.
    void PageTiles()
    {
        dc_.SetSmoothing(false);
        const bool border = doc_.titleBlock.border != 0, title = doc_.titleBlock.show != 0;
        if (!border && !title)
            return;
        const CCirDraw::PageExtents& cached = view_.CachedPageExtents(page_);
        const Rect32 extents = cached.any ? cached.drawing : Rect32{0, 0, 1, 1};
        platform::Size size = view_.GetCachedTileSize();
        if (size.cx <= 0 || size.cy <= 0)
            size = {kTileWidth, kTileHeight};
        const int32_t tileW = size.cx, tileH = size.cy;
        // Auto prints every page on one sheet.
        const bool one = view_.PrintScaleSetting() < 0;
        const int columns = one ? 1 : std::max(1, (extents.right + tileW - 1) / tileW);
        const int rows = one ? 1 : std::max(1, (extents.bottom + tileH - 1) / tileH);
        const int count = columns * rows;
        int number = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                ++number;
                const Rect32 tile{column * tileW, row * tileH, (column + 1) * tileW, (row + 1) * tileH};
                if (!Visible(tile))
                    continue;
                const platform::Point a = At(tile.left, tile.top), b = At(tile.right, tile.bottom);
                dc_.SetPen(platform::Pen::Solid(Colour(look_.selectBoxColour)));
                dc_.SetBrush(platform::Brush::Null());
                if (border)
                    dc_.Rectangle({a.x, a.y, b.x, b.y});
                if (title && (!doc_.titleBlock.oneTitle || number == count))
                    TitleBox({a.x, a.y, b.x, b.y}, number, count);
            }
    }

    // A printed sheet: its border and, on every sheet or the last alone, its title block.
    void SheetFrame()
    {
        dc_.SetSmoothing(false);
        const platform::Rect r{rect_.left, rect_.top, rect_.right - 1, rect_.bottom - 1};
        if (doc_.titleBlock.border) {
            dc_.SetPen(platform::Pen::Solid(Colour(look_.selectBoxColour), Pixels(1)));
            dc_.SetBrush(platform::Brush::Null());
            dc_.Rectangle(r);
        }
        if (doc_.titleBlock.show && (!doc_.titleBlock.oneTitle || sheet_.sheet == sheet_.sheets))
            TitleBox(r, sheet_.sheet, sheet_.sheets);
    }

    void TitleBox(const platform::Rect& tile, int sheet, int sheets)
    {
        TitleBlockSettings settings;
        for (int i = 0; i < 5; ++i)
            settings.fields[static_cast<size_t>(i)] = doc_.titleBlock.fields[i];
        settings.oneTitle = doc_.titleBlock.oneTitle;
        platform::Font large = Font(look_.titleBlock);
        platform::Font small = large;
        small.height = large.height / 2;
        // On screen the block is read at any zoom that shows it: its smaller lines never
        // below the desktop's own text, the name line twice that; the block grows with them.
        if (sheet_.sheets > 0) {
            // On paper the smaller lines are never below 7 points, the name line twice that.
            const int least = static_cast<int>(std::lround(7 * sheet_.pixelsPerInch / 72));
            if (std::abs(small.height) < least)
                small.height = -least;
            if (std::abs(large.height) < 2 * least)
                large.height = -2 * least;
        } else if (dc_.Kind() == platform::DeviceKind::Display || dc_.Kind() == platform::DeviceKind::Memory) {
            const int least = platform::desktop::SystemFontHeight();
            if (std::abs(small.height) < least)
                small.height = least;
            if (std::abs(large.height) < 2 * least)
                large.height = 2 * least;
        }
        dc_.SetFont(large);
        const std::string pageName = doc_.pages[static_cast<size_t>(page_)].name;
        const TitleBlockLayout layout = LayoutTitleBlock(settings, dc_, doc_.displayName, pageName, page_ + 1,
                                                         static_cast<int>(doc_.pages.size()), sheet, sheets);
        int m = dc_.GetTextMetrics().height;
        if (small.height != 0) {
            dc_.SetFont(small);
            m = std::max(m, 2 * dc_.GetTextMetrics().height);
            dc_.SetFont(large);
        }
        const int tileWidth = tile.right - tile.left;
        const int width = std::clamp(layout.width + dc_.TextExtent("WWWWWW").cx, tileWidth / 4, tileWidth);
        const platform::Rect box{tile.right - width, tile.bottom - 3 * m, tile.right, tile.bottom};
        dc_.SetPen(platform::Pen::Solid(Colour(look_.selectBoxColour)));
        dc_.SetBrush(platform::Brush::Solid(background_));
        dc_.Rectangle(box);
        for (double rule : {1.5, 2.0, 2.5}) {
            const int y = box.top + static_cast<int>(std::ceil(rule * m));
            dc_.MoveTo({box.left, y});
            dc_.LineTo({box.right, y});
        }
        dc_.SetTextColor(Colour(look_.titleBlock.color));
        auto centred = [&](const std::string& text, int y) {
            dc_.TextOut({box.left + (width - dc_.TextExtent(text).cx) / 2, y}, text);
        };
        centred(layout.fields[0], box.top + m / 4);
        if (small.height == 0)
            return;
        dc_.SetFont(small);
        const double lines[4] = {1.0, 1.5, 2.0, 2.5};
        for (int i = 1; i < 5; ++i)
            centred(layout.fields[static_cast<size_t>(i)], box.top + static_cast<int>(std::ceil(lines[i - 1] * m)));
    }

    CCirDraw& view_;
    const CircuitDocument& doc_;
    CDrawContext& context_;
    platform::DrawContext& dc_;
    const CircuitAppearance& look_;
    ShapeDrawContext painter_;
    platform::Rect rect_{};
    Rect32 paint_{};
    platform::Color background_ = 0;
    double scale_ = 1.0;
    int page_ = 0;
    int pane_ = 0;
    SheetPlacement sheet_{};
    const bool block_ = BlockSelectOn();
    // Where PlaceRunValues stood the run's values of this page, world units: node labels
    // by node table entry and node names' voltages by grid text (empty: none placed), and
    // the parts' value texts to draw.
    std::vector<Rect32> labelValues_, nameValues_;
    // The nodes whose names on this page show their voltages, in order.
    std::vector<int32_t> namedNodes_;
    struct Shown {
        OperatingPointEntry* entry;
        const CircuitObject* part;
        std::string text;
        const FontRecord* font;
        platform::Size size;  // pixels
        Rect32 at{};
    };
    std::vector<Shown> shown_;
};

}  // namespace

void CCirDraw::PaintPane(CDrawContext& context, int pane)
{
    if (!document || pane < 0 || pane > 3 || !context.Dc())
        return;
    const int page = panePage[pane];
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    const platform::Rect rect = PaneRect(pane);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    PanePainter(*this, context, pane, document->pages[static_cast<size_t>(page)], page).Paint();
}

void CCirDraw::PaintSheet(CDrawContext& context, int page, const SheetPlacement& sheet)
{
    if (!document || page < 0 || page >= static_cast<int>(document->pages.size()) || !context.Dc())
        return;
    platform::DrawContext& dc = *context.Dc();
    dc.Save();
    dc.ClipToRect(sheet.rect);
    PanePainter(*this, context, page, sheet).Paint();
    dc.Restore();
}

}  // namespace ob7
