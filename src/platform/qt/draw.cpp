// Drawing: images, recorded pictures, regions and the drawing context over QPainter.
// Antialiasing stays off so raster operations are exact per pixel.

#include <optional>
#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTextLayout>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/picture.h"
#include "platform/qt/native.h"

namespace platform {

// ---- Image ---------------------------------------------------------------------------

Image::Image() : data_(std::make_unique<ImageData>()) {}

// Sizes below one are raised to one, so a 0 by 0 request gives a 1 by 1 image and this constructor
// doesn't ask for an empty QImage. RGB32 is also the one format the direct XOR routine further
// down accepts.
Image::Image(int width, int height, Color fill) : Image() {
    data_->image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    data_->image.fill(ToQColor(fill));
}

// QImage shares its pixels between copies until one of them is written to, so copying here is
// cheap. While the pixels are shared, a context on the image fails the isDetached test in
// XorSpans::For.
Image::Image(const Image& other) : data_(std::make_unique<ImageData>(*other.data_)) {}
Image& Image::operator=(const Image& other) {
    *data_ = *other.data_;
    return *this;
}
Image::~Image() = default;

bool Image::IsNull() const { return data_->image.isNull(); }
int Image::Width() const { return data_->image.width(); }
int Image::Height() const { return data_->image.height(); }

Color Image::Pixel(int x, int y) const {
    // Reading outside the image gives 0, which a caller can't tell apart from a pixel whose colour
    // value is 0. SetPixel ignores such coordinates in the same way.
    if (!data_->image.valid(x, y)) return 0;
    QRgb p = data_->image.pixel(x, y);
    return Rgb(qRed(p), qGreen(p), qBlue(p));
}

void Image::SetPixel(int x, int y, Color c) {
    if (data_->image.valid(x, y)) data_->image.setPixel(x, y, ToQColor(c).rgb());
}

void Image::Fill(Color c) { data_->image.fill(ToQColor(c)); }

Image Image::Copy(const Rect& area) const {
    Image out;
    // QImage::copy takes a rectangle of zero width and zero height to mean the whole image, and
    // fills the parts of a larger rectangle that lie outside the image with zero.
    out.data_->image = data_->image.copy(ToQRect(area));
    return out;
}

bool Image::SavePng(const std::string& path) const { return data_->image.save(ToQString(path), "PNG"); }

Image Image::Load(const std::string& path) {
    Image out;
    QImage loaded(ToQString(path));
    // A file that can't be read leaves the result null, so callers test IsNull. Converting to
    // RGB32 gives loaded images the same layout as those built with a size and colour.
    if (!loaded.isNull()) out.data_->image = loaded.convertToFormat(QImage::Format_RGB32);
    return out;
}

// Compares by colour only: the top byte of each pixel is masked off because it carries no colour
// in RGB32. Sizes are compared first so that both images can be read with the same coordinates.
// Two null images have equal sizes and no pixels, so they compare equal.
bool Image::operator==(const Image& other) const {
    const QImage& a = data_->image;
    const QImage& b = other.data_->image;
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
    return true;
}

// ---- Picture -------------------------------------------------------------------------

Picture::Picture() : data_(std::make_unique<PictureData>()) {}
Picture::Picture(const Picture& other) : data_(std::make_unique<PictureData>(*other.data_)) {}
Picture& Picture::operator=(const Picture& other) {
    *data_ = *other.data_;
    return *this;
}
Picture::~Picture() = default;

bool Picture::IsEmpty() const { return data_->picture.isNull(); }
Rect Picture::Bounds() const { return FromQRect(data_->picture.boundingRect()); }

std::vector<unsigned char> Picture::Bytes() const {
    QByteArray bytes(data_->picture.data(), data_->picture.size());
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool Picture::SetBytes(const std::vector<unsigned char>& bytes) {
    QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    // Loading goes into a local picture, so bytes that are rejected leave the current recording as
    // it was. Load from a path works the same way.
    QPicture loaded;
    if (!loaded.load(&buffer)) return false;
    data_->picture = loaded;
    return true;
}

bool Picture::Load(const std::string& path) {
    QPicture loaded;
    if (!loaded.load(ToQString(path))) return false;
    data_->picture = loaded;
    return true;
}

// ---- Region --------------------------------------------------------------------------

Region::Region() : data_(std::make_unique<Data>()) {}
Region::Region(const Region& other) : data_(std::make_unique<Data>(*other.data_)) {}
Region& Region::operator=(const Region& other) {
    *data_ = *other.data_;
    return *this;
}
Region::~Region() = default;

Region Region::FromRect(const Rect& r) {
    Region out;
    out.data_->region = QRegion(ToQRect(r));
    return out;
}

namespace {
QPolygon ToQPolygon(const std::vector<Point>& points) {
    QPolygon poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    for (Point p : points) poly << ToQPoint(p);
    return poly;
}
}  // namespace

Region Region::FromPolygon(const std::vector<Point>& points) {
    Region out;
    // With the odd-even rule, an area the outline encloses twice is outside the region. Polygon
    // and ToQPath fill by the same rule, so a region made from the same points agrees with the
    // drawn shape about holes.
    out.data_->region = QRegion(ToQPolygon(points), Qt::OddEvenFill);
    return out;
}

Region Region::FromEllipse(const Rect& r) {
    Region out;
    out.data_->region = QRegion(ToQRect(r), QRegion::Ellipse);
    return out;
}

// Order matters for Diff, which takes other away from this region, and for Copy, which ignores
// this region altogether. With spans 0 to 10 and 5 to 15, And gives 5 to 10, Diff gives 0 to 5,
// and Xor gives 0 to 5 and 10 to 15.
Region Region::Combined(const Region& other, RegionOp op) const {
    Region out;
    const QRegion& a = data_->region;
    const QRegion& b = other.data_->region;
    switch (op) {
    case RegionOp::And: out.data_->region = a.intersected(b); break;
    case RegionOp::Or: out.data_->region = a.united(b); break;
    case RegionOp::Xor: out.data_->region = a.xored(b); break;
    case RegionOp::Diff: out.data_->region = a.subtracted(b); break;
    case RegionOp::Copy: out.data_->region = b; break;
    }
    return out;
}

bool Region::Contains(Point p) const { return data_->region.contains(ToQPoint(p)); }
bool Region::IsEmpty() const { return data_->region.isEmpty(); }
Rect Region::Bounds() const { return FromQRect(data_->region.boundingRect()); }

// ---- DrawContext ---------------------------------------------------------------------

namespace {

Qt::PenStyle QtPenStyle(PenStyle s) {
    switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Null: return Qt::NoPen;
    case PenStyle::Solid: break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle QtHatch(int hatch) {
    switch (hatch) {
    case 1: return Qt::VerPattern;
    case 2: return Qt::BDiagPattern;  // forward diagonal: lower left to upper right
    case 3: return Qt::FDiagPattern;
    case 4: return Qt::CrossPattern;
    case 5: return Qt::DiagCrossPattern;
    // Hatch 0 and numbers outside 1 to 5 end up here as horizontal lines.
    default: return Qt::HorPattern;
    }
}

QPainter::CompositionMode QtRop(RasterOp op) {
    switch (op) {
    case RasterOp::Xor: return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::Invert: return QPainter::RasterOp_NotDestination;
    case RasterOp::Copy: break;
    }
    // Copy maps to SourceOver, so the soft edges of smoothed shapes blend with what is beneath,
    // while opaque colours simply replace it.
    return QPainter::CompositionMode_SourceOver;
}

// Gives the angle in degrees, counterclockwise from the positive x axis, as Qt's arc calls expect.
// The y difference is reversed because y grows downwards: with the centre at (10, 10), the point
// (10, 0) gives dx 0 and dy 10, so 90. The result lies between -180 and 180, which is why Arc and
// Pie may have to add a full turn.
double AngleOf(const QRectF& r, Point p) {
    double dx = p.x - r.center().x();
    double dy = r.center().y() - p.y;
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

}  // namespace

QFont ToQFont(const Font& font) {
    QFont f(ToQString(font.face));
    // Height 0 selects 13 pixels. A negative height is the size of the characters themselves and
    // is used without its sign; a positive one is corrected below.
    int h = font.height == 0 ? 13 : std::abs(font.height);
    f.setPixelSize(std::max(h, 1));
    if (font.height > 0) {
        // A positive height is the whole cell (ascent + descent), not the characters.
        int cell = QFontMetrics(f).height();
        // Shrinks the font by the ratio of wanted to measured cell height. For height 16, a font
        // of 16 pixels measuring 20 becomes 16 * 16 / 20 = 12 pixels, whose cell is then about 15.
        // The integer division rounds down, so the cell tends to come out slightly under the
        // request.
        if (cell > 0) f.setPixelSize(std::max(1, h * h / cell));
    }
    // Weight 0 means unspecified and becomes 400, the normal weight; the rest is held to 100 to
    // 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

bool DrawContextImpl::Begin(QPaintDevice* target, DeviceKind deviceKind) {
    device = target;
    kind = deviceKind;
    // The image pointer is set only when the device really is a QImage. GetPixel and XorSpans rely
    // on it being null for other devices, since they read or write pixels directly.
    image = target && target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    if (!target || !own.begin(target)) return false;
    if (kind != DeviceKind::Picture) {
        dpiX = target->logicalDpiX();
        dpiY = target->logicalDpiY();
    }
    own.setRenderHint(QPainter::Antialiasing, false);
    own.setRenderHint(QPainter::TextAntialiasing, false);
    // A painter that has just begun has default pen, brush and modes, so the record of what was
    // last sent to it must be cleared or PrepareContext could skip a needed update.
    prepared->Forget();
    return true;
}

// Draws through the painter of another context instead of opening one. This object keeps a pointer
// to that painter, so it must be destroyed before the context that owns it. The save here is
// matched by the restore in the destructor.
void DrawContextImpl::BeginBorrowed(DrawContextImpl& active) {
    borrowed = &active.P();
    kind = active.kind;
    device = active.device;
    image = active.image;
    dpiX = active.dpiX;
    dpiY = active.dpiY;
    monochrome = active.monochrome;
    borrowed->save();
    // Clears the lender's mapping so that this context starts in device coordinates, in line with
    // a mapping of its own that hasn't been set yet.
    borrowed->setWorldTransform(QTransform());
    // Both contexts use one record because they drive one painter. It needs no clearing here: save
    // and the transform change leave the painter's pen, brush and modes as they were.
    prepared = active.prepared;
}

DrawContextImpl::~DrawContextImpl() {
    if (borrowed) {
        borrowed->restore();
        // The restore brings back the lender's pen, brush and modes, while the shared record still
        // describes what this context set last. Forgetting it makes the lender's next drawing send
        // its state again.
        prepared->Forget();
    }
    else if (own.isActive()) own.end();
    // The callback comes last, when the painter has been restored or ended, so it can use the
    // device without an active painter of this context on it.
    if (onEnd) onEnd();
}

// Paints straight into the caller's image, which must therefore outlive the context. The same
// holds for the picture in the next constructor, whose recording is finished when the context is
// destroyed.
DrawContext::DrawContext(Image& target) : impl_(std::make_unique<DrawContextImpl>()) {
    impl_->Begin(&target.Data().image, DeviceKind::Memory);
}

DrawContext::DrawContext(Picture& recording) : impl_(std::make_unique<DrawContextImpl>()) {
    impl_->Begin(&recording.Data().picture, DeviceKind::Picture);
}

DrawContext::DrawContext(std::unique_ptr<DrawContextImpl> impl) : impl_(std::move(impl)) {}
DrawContext::~DrawContext() = default;

DeviceKind DrawContext::Kind() const { return impl_->kind; }
bool DrawContext::IsMonochrome() const { return impl_->monochrome; }
int DrawContext::DpiX() const { return impl_->dpiX; }
int DrawContext::DpiY() const { return impl_->dpiY; }
Size DrawContext::DeviceSize() const {
    return impl_->device ? Size{impl_->device->width(), impl_->device->height()} : Size{};
}

// A palette colour carries its slot in the low 16 bits; a slot beyond the palette gives 0. Other
// colours lose everything above their 24 colour bits. The lookup happens at drawing time, so
// SetPalette also affects pens and brushes chosen earlier.
Color DrawContext::ResolveColor(Color c) const {
    if (!IsPaletteIndex(c)) return c & 0xFFFFFF;
    size_t slot = c & 0xFFFF;
    return slot < impl_->palette.size() ? impl_->palette[slot] : 0;
}

// This setter and those after it only store the value. The painter learns of it when the next
// drawing call runs PrepareContext or PrepareText, so setting a pen that is never used costs no
// painter call.
void DrawContext::SetPen(const Pen& pen) { impl_->pen = pen; }
void DrawContext::SetBrush(const Brush& brush) { impl_->brush = brush; }
void DrawContext::SetFont(const Font& font) { impl_->font = font; }
Font DrawContext::GetFont() const { return impl_->font; }
void DrawContext::SetTextColor(Color c) { impl_->textColor = c; }
void DrawContext::SetBkColor(Color c) { impl_->bkColor = c; }
void DrawContext::SetBkOpaque(bool opaque) { impl_->bkOpaque = opaque; }
void DrawContext::SetTextAlign(int align) { impl_->textAlign = align; }
void DrawContext::SetRasterOp(RasterOp op) { impl_->rop = op; }
void DrawContext::SetSmoothing(bool on) { impl_->smooth = on; }
bool DrawContext::Smoothing() const { return impl_->smooth; }
void DrawContext::SetPalette(std::vector<Color> palette) { impl_->palette = std::move(palette); }

void DrawContext::Save() {
    DrawContextImpl& d = *impl_;
    // Current position, palette, smoothing and base clip are not part of the saved entry, so they
    // keep their latest values across Restore. The clip in force and the world transform are kept
    // by the painter's own save.
    d.saved.push_back({d.pen, d.brush, d.font, d.textColor, d.bkColor, d.bkOpaque, d.textAlign, d.rop, d.windowOrg,
                       d.viewportOrg, d.windowExt, d.viewportExt});
    d.P().save();
}

void DrawContext::Restore() {
    DrawContextImpl& d = *impl_;
    // An unmatched Restore does nothing, which also keeps the painter's restore calls paired with
    // its saves.
    if (d.saved.empty()) return;
    // This refers into the stack, so all values must be copied out before pop_back destroys the
    // entry.
    const auto& s = d.saved.back();
    d.pen = s.pen; d.brush = s.brush; d.font = s.font; d.textColor = s.textColor; d.bkColor = s.bkColor;
    d.bkOpaque = s.bkOpaque; d.textAlign = s.textAlign; d.rop = s.rop; d.windowOrg = s.windowOrg;
    d.viewportOrg = s.viewportOrg; d.windowExt = s.windowExt; d.viewportExt = s.viewportExt;
    d.saved.pop_back();
    d.P().restore();
    // The painter now has the pen, brush and modes it had at Save, which the record may not match.
    // The mapping needs no ApplyMapping because the painter's restore brings back its transform
    // along with the origins and extents copied above.
    d.prepared->Forget();
}

// Mapping through the painter's world transform.
namespace {
// Builds the logical to device mapping. QTransform applies the last added step first, so a point
// is moved by the window origin, scaled, then moved to the viewport origin. With window origin 10,
// window extent 100, viewport extent 200 and viewport origin 5, x = 20 becomes (20 - 10) * 2 + 5 =
// 25. A window extent of 0 gives scale 1 and avoids a division by zero.
QTransform MappingOf(const DrawContextImpl& d) {
    double sx = d.windowExt.width() ? double(d.viewportExt.width()) / d.windowExt.width() : 1.0;
    double sy = d.windowExt.height() ? double(d.viewportExt.height()) / d.windowExt.height() : 1.0;
    QTransform t;
    t.translate(d.viewportOrg.x(), d.viewportOrg.y());
    t.scale(sx, sy);
    t.translate(-d.windowOrg.x(), -d.windowOrg.y());
    return t;
}
// The whole transform is rebuilt from the four stored values and replaces the old one, so the
// origin and extent setters can be called in any order.
void ApplyMapping(DrawContextImpl& d) { d.P().setWorldTransform(MappingOf(d)); }
}  // namespace

void DrawContext::SetWindowOrg(Point p) { impl_->windowOrg = ToQPoint(p); ApplyMapping(*impl_); }
void DrawContext::SetWindowExt(Size s) { impl_->windowExt = QSize(s.cx, s.cy); ApplyMapping(*impl_); }
void DrawContext::SetViewportOrg(Point p) { impl_->viewportOrg = ToQPoint(p); ApplyMapping(*impl_); }
void DrawContext::SetViewportExt(Size s) { impl_->viewportExt = QSize(s.cx, s.cy); ApplyMapping(*impl_); }

Point DrawContext::LogicalToDevice(Point p) const {
    QPointF d = MappingOf(*impl_).map(QPointF(p.x, p.y));
    return Point{static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))};
}

Point DrawContext::DeviceToLogical(Point p) const {
    // Rounding to the nearest integer means a round trip needn't be exact. With the scale of 2 and
    // origins of 10 and 5, device 25 gives 20, and device 26 gives 20.5, which rounds to 21.
    QPointF l = MappingOf(*impl_).inverted().map(QPointF(p.x, p.y));
    return Point{static_cast<int>(std::lround(l.x())), static_cast<int>(std::lround(l.y()))};
}

namespace {

void ApplyPen(DrawContext& dc) {
    DrawContextImpl& d = dc.Impl();
    const Pen& pen = d.pen;
    if (pen.style == PenStyle::Null) {
        d.P().setPen(Qt::NoPen);
        return;
    }
    QPen qp(ToQColor(dc.ResolveColor(pen.color)));
    qp.setStyle(QtPenStyle(pen.style));
    // Cap and join settings count only for geometric pens wider than one. The others take the
    // branch below with flat caps, whatever the pen says.
    if (pen.geometric && pen.width > 1) {
        qp.setWidth(pen.width);
        qp.setCapStyle(pen.cap == LineCap::Round ? Qt::RoundCap : pen.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
        qp.setJoinStyle(pen.join == LineJoin::Round ? Qt::RoundJoin : pen.join == LineJoin::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
    } else {
        // Width 0 together with the cosmetic flag gives a line one device pixel thick at any
        // scale. Wider pens are not cosmetic, so the mapping scales them.
        qp.setWidth(pen.width > 1 ? pen.width : 0);
        // The last pixel of a line is left out, so joined lines XOR cleanly.
        qp.setCapStyle(Qt::FlatCap);
        qp.setCosmetic(pen.width <= 1);
    }
    d.P().setPen(qp);
}

// A Pattern brush without an image falls through to a solid fill in the brush colour. The Null
// style doesn't need its own branch because PrepareContext passes it as noBrush.
void ApplyBrush(DrawContext& dc, bool noBrush) {
    DrawContextImpl& d = dc.Impl();
    if (noBrush) {
        d.P().setBrush(Qt::NoBrush);
    } else if (d.brush.style == BrushStyle::Hatch) {
        d.P().setBrush(QBrush(ToQColor(dc.ResolveColor(d.brush.color)), QtHatch(d.brush.hatch)));
    } else if (d.brush.style == BrushStyle::Pattern && d.brush.pattern) {
        d.P().setBrush(QBrush(d.brush.pattern->Data().image));
    } else {
        d.P().setBrush(QBrush(ToQColor(dc.ResolveColor(d.brush.color))));
    }
}

void ApplyMode(DrawContext& dc) {
    DrawContextImpl& d = dc.Impl();
    // Hatches are drawn over the background colour when the background is opaque.
    d.P().setBackgroundMode(d.bkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    d.P().setBackground(QBrush(ToQColor(dc.ResolveColor(d.bkColor))));
    if (d.kind != DeviceKind::Printer) d.P().setCompositionMode(QtRop(d.rop));
    // Smoothing is limited to plain copying. Partly covered edge pixels would break the bitwise
    // operations, so that drawing the same XOR shape twice would no longer restore the background.
    d.P().setRenderHint(QPainter::Antialiasing, d.smooth && d.rop == RasterOp::Copy);
}

// Sets the painter's pen, brush and raster operation from the context's state, each
// only when it differs from what the painter has.
void PrepareContext(DrawContext& dc, bool withBrush) {
    DrawContextImpl& d = dc.Impl();
    PreparedPainterState& prepared = *d.prepared;
    const Pen& pen = d.pen;
    // The keys hold resolved colours rather than palette indexes, so a palette change that alters
    // the pen's colour is seen as a new pen.
    const PreparedPainterState::PenKey penKey{pen.style, pen.width, dc.ResolveColor(pen.color), pen.geometric,
                                              pen.cap, pen.join};
    const bool noBrush = !withBrush || d.brush.style == BrushStyle::Null;
    // Every case without a fill shares one key, so the colour of an unused brush doesn't cause
    // updates. A pattern is compared by the address of its image, not by its pixels.
    const PreparedPainterState::BrushKey brushKey =
        noBrush ? PreparedPainterState::BrushKey{BrushStyle::Null, 0, 0, nullptr}
                : PreparedPainterState::BrushKey{d.brush.style, dc.ResolveColor(d.brush.color), d.brush.hatch,
                                                 d.brush.pattern.get()};
    const PreparedPainterState::ModeKey modeKey{d.bkOpaque, dc.ResolveColor(d.bkColor), d.rop, d.smooth};
    // A forgotten or reset entry differs from any key, which forces the update. Code that changes
    // the painter's pen, brush or modes without going through here must reset the matching entry
    // or wrap the change in the painter's save and restore.
    if (prepared.pen != penKey) {
        prepared.pen = penKey;
        ApplyPen(dc);
    }
    if (prepared.brush != brushKey) {
        prepared.brush = brushKey;
        ApplyBrush(dc, noBrush);
    }
    if (prepared.mode != modeKey) {
        prepared.mode = modeKey;
        ApplyMode(dc);
    }
}

// The outline rectangle of a shape that covers [left, right) x [top, bottom).
QRect OutlineRect(const Rect& r) { return QRect(r.left, r.top, std::max(r.Width() - 1, 0), std::max(r.Height() - 1, 0)); }

// XOR lines and outlines in one-pixel solid pens go straight to the pixels of an image:
// the painter's raster operations read and write every pixel through its compositor,
// which is two orders of magnitude slower, and rubber bands and dragged wires draw
// hundreds of such lines a mouse move. The span routine covers the device rectangle
// the drawing can reach (the image, narrowed by a rectangular clip).
class XorSpans {
public:
    // Null when the context is not one the routine can serve.
    static std::optional<XorSpans> For(DrawContext& dc) {
        DrawContextImpl& d = dc.Impl();
        if (d.rop != RasterOp::Xor || !d.image || d.kind == DeviceKind::Printer) return std::nullopt;
        // scanLine copies the pixels of a shared image before writing. Requiring a detached image
        // keeps the writes in the buffer the painter is using.
        if (d.image->format() != QImage::Format_RGB32 || !d.image->isDetached()) return std::nullopt;
        const Pen& pen = d.pen;
        if (pen.style != PenStyle::Solid || pen.width > 1) return std::nullopt;
        QPainter& p = d.P();
        QTransform t = p.combinedTransform();
        // The routine counts one logical unit as one pixel, so it can allow for a shift but not
        // for scaling or rotation.
        if (t.type() > QTransform::TxTranslate) return std::nullopt;
        QRect bounds = d.image->rect();
        if (p.hasClipping()) {
            // The painter reports its clip in logical coordinates, so it is mapped to device
            // pixels before it narrows the bounds. An empty clip has no rectangles, passes the
            // test below and leaves empty bounds, so nothing is drawn.
            QRegion clip = t.map(p.clipRegion());
            if (clip.rectCount() > 1) return std::nullopt;
            bounds &= clip.boundingRect();
        }
        XorSpans spans;
        spans.image_ = d.image;
        spans.dx_ = static_cast<int>(t.dx());
        spans.dy_ = static_cast<int>(t.dy());
        spans.bounds_ = bounds;
        // The top byte of the mask is cleared so that XOR changes only the colour bits of a pixel.
        spans.xor_ = qRgb(RedOf(dc.ResolveColor(pen.color)), GreenOf(dc.ResolveColor(pen.color)),
                          BlueOf(dc.ResolveColor(pen.color))) & 0x00FFFFFFu;
        return spans;
    }

    // A line from a to b (logical), its last pixel left out.
    void Line(QPoint a, QPoint b) {
        int x0 = a.x() + dx_, y0 = a.y() + dy_, x1 = b.x() + dx_, y1 = b.y() + dy_;
        int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        if (ady == 0) {  // a horizontal span
            if (adx == 0) return;
            // Both ends are inclusive and the end point b is dropped in either direction: from 2
            // to 5 this covers 2, 3 and 4, and from 5 to 2 it covers 5, 4 and 3.
            int from = sx > 0 ? x0 : x1 + 1, to = sx > 0 ? x1 - 1 : x0;
            Span(y0, from, to);
            return;
        }
        if (adx == 0) {  // a vertical run
            int from = sy > 0 ? y0 : y1 + 1, to = sy > 0 ? y1 - 1 : y0;
            // Limiting the range before the loop means a line reaching far outside the image costs
            // only its visible rows.
            for (int y = std::max(from, bounds_.top()); y <= std::min(to, bounds_.bottom()); ++y) Pixel(x0, y);
            return;
        }
        // Steps along the longer axis and uses the error term to decide when the other axis moves.
        // From (0, 0) to (3, 1) there are three steps, drawing (0, 0), (1, 0) and (2, 1); the end
        // (3, 1) is left out because the loop stops after the longer distance.
        int err = adx - ady, steps = std::max(adx, ady);
        for (int i = 0; i < steps; ++i) {
            Pixel(x0, y0);
            int e2 = 2 * err;
            if (e2 > -ady) { err -= ady; x0 += sx; }
            if (e2 < adx) { err += adx; y0 += sy; }
        }
    }

    // The outline of [left, right) x [top, bottom), each pixel once.
    void Outline(const Rect& r) {
        int l = r.left + dx_, t = r.top + dy_, rr = r.right - 1 + dx_, b = r.bottom - 1 + dy_;
        // An empty or reversed rectangle draws nothing.
        if (rr < l || b < t) return;
        Span(t, l, rr);
        if (b > t) Span(b, l, rr);
        // The top and bottom spans already include the corners, so the sides run between them. A
        // pixel visited twice would be XORed back to its old value, hence the extra tests for
        // shapes one pixel high or wide. A 3 by 3 outline takes 3 + 3 + 2 = 8 pixels.
        for (int y = std::max(t + 1, bounds_.top()); y <= std::min(b - 1, bounds_.bottom()); ++y) {
            Pixel(l, y);
            if (rr > l) Pixel(rr, y);
        }
    }

private:
    // Both from and to are included, matching QRect, whose right and bottom are the last column
    // and row inside.
    void Span(int y, int from, int to) {
        if (y < bounds_.top() || y > bounds_.bottom()) return;
        from = std::max(from, bounds_.left());
        to = std::min(to, bounds_.right());
        if (from > to) return;
        auto* row = reinterpret_cast<QRgb*>(image_->scanLine(y));
        for (int x = from; x <= to; ++x) row[x] ^= xor_;
    }
    void Pixel(int x, int y) {
        if (bounds_.contains(x, y)) reinterpret_cast<QRgb*>(image_->scanLine(y))[x] ^= xor_;
    }

    QImage* image_ = nullptr;
    int dx_ = 0, dy_ = 0;
    QRect bounds_;
    QRgb xor_ = 0;
};

}  // namespace

void DrawContext::MoveTo(Point p) { impl_->position = ToQPoint(p); }

void DrawContext::LineTo(Point p) {
    // The direct route leaves the painter alone, so the record of its state stays valid. Both
    // routes move the current position to p, even if nothing was visible.
    if (auto spans = XorSpans::For(*this)) {
        spans->Line(impl_->position, ToQPoint(p));
        impl_->position = ToQPoint(p);
        return;
    }
    PrepareContext(*this, false);
    impl_->P().drawLine(impl_->position, ToQPoint(p));
    impl_->position = ToQPoint(p);
}

Point DrawContext::CurrentPosition() const { return FromQPoint(impl_->position); }

void DrawContext::Polyline(const std::vector<Point>& points) {
    // A single point has no line to draw. The current position is neither used nor moved here,
    // unlike in LineTo.
    if (points.size() < 2) return;
    PrepareContext(*this, false);
    impl_->P().drawPolyline(ToQPolygon(points));
}

void DrawContext::Polygon(const std::vector<Point>& points) {
    if (points.size() < 2) return;
    PrepareContext(*this, true);
    impl_->P().drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

namespace {
QPainterPath ToQPath(const Path& path) {
    QPainterPath out;
    out.setFillRule(Qt::OddEvenFill);
    for (const Path::Element& e : path.Elements()) {
        switch (e.kind) {
        case Path::Kind::Move: out.moveTo(ToQPoint(e.point)); break;
        case Path::Kind::Line: out.lineTo(ToQPoint(e.point)); break;
        case Path::Kind::Bezier: out.cubicTo(ToQPoint(e.control1), ToQPoint(e.control2), ToQPoint(e.point)); break;
        case Path::Kind::Close: out.closeSubpath(); break;
        }
    }
    return out;
}
}  // namespace

void DrawContext::StrokePath(const Path& path) {
    // The brush is turned off because the painter's drawPath fills as well as strokes.
    PrepareContext(*this, false);
    impl_->P().drawPath(ToQPath(path));
}

void DrawContext::FillPath(const Path& path) {
    PrepareContext(*this, true);
    impl_->P().setPen(Qt::NoPen);
    // The pen was switched off behind PrepareContext's back. Without this reset, the next outline
    // in the same pen would find a matching key and be drawn with no pen.
    impl_->prepared->pen.reset();
    impl_->P().drawPath(ToQPath(path));
}

void DrawContext::StrokeAndFillPath(const Path& path) {
    PrepareContext(*this, true);
    impl_->P().drawPath(ToQPath(path));
}

void DrawContext::Rectangle(const Rect& r) {
    // The XOR routine draws only the outline, so it can replace the painter only when there is
    // nothing to fill.
    if (impl_->brush.style == BrushStyle::Null) {
        if (auto spans = XorSpans::For(*this)) {
            spans->Outline(r);
            return;
        }
    }
    PrepareContext(*this, true);
    // With a one-pixel pen, drawRect reaches one pixel past the rectangle's width and height,
    // which OutlineRect allows for. The range 0 to 10, end excluded, becomes a width of 9 and
    // marks pixels 0 to 9.
    impl_->P().drawRect(OutlineRect(r));
}

void DrawContext::RoundRect(const Rect& r, Size corner) {
    PrepareContext(*this, true);
    // The corner size is the full width and height of the rounding ellipse, while Qt wants radii.
    // Dividing by 2.0 keeps the half: 9 becomes 4.5.
    impl_->P().drawRoundedRect(OutlineRect(r), corner.cx / 2.0, corner.cy / 2.0);
}

void DrawContext::Ellipse(const Rect& r) {
    PrepareContext(*this, true);
    impl_->P().drawEllipse(OutlineRect(r));
}

void DrawContext::Arc(const Rect& r, Point start, Point end) {
    PrepareContext(*this, false);
    QRect box = OutlineRect(r);
    double a0 = AngleOf(box, start), a1 = AngleOf(box, end);
    double span = a1 - a0;
    // The sweep runs counterclockwise from start to end, and only the directions of the two points
    // from the centre count. From 90 to -90 the difference is -180, which becomes 180. Equal
    // directions give 0, which becomes 360, a full ellipse.
    if (span <= 0) span += 360;
    // Qt measures arcs in sixteenths of a degree, so 90 degrees is passed as 1440.
    impl_->P().drawArc(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void DrawContext::Pie(const Rect& r, Point start, Point end) {
    // Follows the same sweep rules as Arc, but the brush is prepared too, since the wedge is
    // filled.
    PrepareContext(*this, true);
    QRect box = OutlineRect(r);
    double a0 = AngleOf(box, start), a1 = AngleOf(box, end);
    double span = a1 - a0;
    if (span <= 0) span += 360;
    impl_->P().drawPie(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void DrawContext::FillRect(const Rect& r, const Brush& brush) {
    Brush keep = impl_->brush;
    Pen keepPen = impl_->pen;
    impl_->brush = brush;
    // Without a pen, drawRect covers exactly the given rectangle, so ToQRect is used here and not
    // OutlineRect. The context's pen and brush are put back afterwards, but the painter keeps the
    // temporary ones. The record says so, and the next drawing call updates them.
    impl_->pen = Pen::Null();
    PrepareContext(*this, true);
    impl_->P().drawRect(ToQRect(r));
    impl_->brush = keep;
    impl_->pen = keepPen;
}

void DrawContext::FrameRect(const Rect& r, const Brush& brush) {
    FillRect(Rect{r.left, r.top, r.right, r.top + 1}, brush);
    FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, brush);
    // The sides skip the rows already covered by the top and bottom strips, so under XOR the
    // corners aren't flipped back. For a 4 by 4 frame that makes 4 + 4 + 2 + 2 = 12 pixels.
    FillRect(Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    FillRect(Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void DrawContext::InvertRect(const Rect& r) {
    if (impl_->kind == DeviceKind::Printer) return;  // no raster operations on paper
    QPainter& p = impl_->P();
    p.save();
    // This operation looks only at the destination, so the black passed to fillRect has no effect
    // on the result. Inverting the same area twice restores it. The surrounding save and restore
    // keep the painter in step with the record.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(ToQRect(r), Qt::black);
    p.restore();
}

void DrawContext::DrawFocusRect(const Rect& r) {
    if (impl_->kind == DeviceKind::Printer) return;
    QPainter& p = impl_->P();
    p.save();
    // XOR with white flips the colour bits under each dot, so drawing the same rectangle a second
    // time removes it. The context's own pen, brush and raster operation play no part.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen dotted(Qt::white);
    dotted.setStyle(Qt::DotLine);
    dotted.setCosmetic(true);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    p.drawRect(OutlineRect(r));
    p.restore();
}

void DrawContext::SetPixel(Point p, Color c) {
    QPainter& qp = impl_->P();
    qp.save();
    qp.setCompositionMode(QtRop(impl_->rop));
    qp.setPen(Qt::NoPen);
    // The square is one logical unit in size, so under an enlarging mapping it can cover several
    // device pixels.
    qp.fillRect(QRect(ToQPoint(p), QSize(1, 1)), ToQColor(ResolveColor(c)));
    qp.restore();
}

// Only contexts drawing on an image can be read. Other devices, and points that map outside the
// image, give 0.
Color DrawContext::GetPixel(Point p) const {
    if (!impl_->image) return 0;
    Point d = LogicalToDevice(p);
    if (!impl_->image->valid(d.x, d.y)) return 0;
    QRgb px = impl_->image->pixel(d.x, d.y);
    return Rgb(qRed(px), qGreen(px), qBlue(px));
}

// ---- text ----------------------------------------------------------------------------

namespace {

void PrepareText(DrawContext& dc) {
    DrawContextImpl& d = dc.Impl();
    QFont font = ToQFont(d.font);
    // As with shapes, text is smoothed only when copying, because blended glyph edges don't go
    // with bitwise operations. Otherwise the NoAntialias strategy set by ToQFont stays.
    bool smooth = d.smooth && d.rop == RasterOp::Copy;
    if (smooth) font.setStyleStrategy(QFont::PreferAntialias);
    d.P().setFont(font);
    d.P().setRenderHint(QPainter::TextAntialiasing, smooth);
    d.P().setPen(ToQColor(dc.ResolveColor(d.textColor)));
    d.P().setBackgroundMode(d.bkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    d.P().setBackground(QBrush(ToQColor(dc.ResolveColor(d.bkColor))));
    if (d.kind != DeviceKind::Printer) d.P().setCompositionMode(QtRop(d.rop));
    // Text uses the painter's pen for its colour, and the callers go on to change the background
    // mode. Dropping both entries makes the next shape set its own pen and modes again.
    d.prepared->pen.reset();
    d.prepared->mode.reset();
}

int QtTextFlags(int format) {
    int f = 0;
    f |= (format & kDtCenter) ? Qt::AlignHCenter : (format & kDtRight) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical centring and bottom alignment count only for single-line text; other text starts at
    // the top. Of the horizontal flags, centre wins over right.
    if (format & kDtSingleLine) {
        f |= Qt::TextSingleLine;
        f |= (format & kDtVCenter) ? Qt::AlignVCenter : (format & kDtBottom) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
    }
    if (format & kDtWordBreak) f |= Qt::TextWordWrap;
    // Unless kDtNoPrefix is given, an ampersand is not drawn but underlines the character after
    // it.
    if (!(format & kDtNoPrefix)) f |= Qt::TextShowMnemonic;
    if (format & kDtNoClip) f |= Qt::TextDontClip;
    return f;
}

}  // namespace

void DrawContext::TextOut(Point p, const std::string& text) {
    KeepFloatingPointFlags keep;
    DrawContextImpl& d = *impl_;
    PrepareText(*this);
    QString s = ToQString(text);
    QFontMetrics fm(d.P().font());
    int width = fm.horizontalAdvance(s);
    // Offsets from the reference point to the text's left end of the baseline.
    int dx = 0;
    // Centre and baseline are compared against their full masks, and before right and bottom, so
    // they stay distinct even if the constants share bits. A width of 41 gives dx = -20 when
    // centred. With ascent 12 and descent 3, dy is 12 for top, 0 for baseline and -3 for bottom.
    if ((d.textAlign & kAlignCenter) == kAlignCenter) dx = -width / 2;
    else if (d.textAlign & kAlignRight) dx = -width;
    int dy = fm.ascent();
    if ((d.textAlign & kAlignBaseline) == kAlignBaseline) dy = 0;
    else if (d.textAlign & kAlignBottom) dy = -fm.descent();
    d.P().save();
    d.P().translate(p.x, p.y);
    // Escapement is in tenths of a degree counterclockwise, while rotate turns clockwise, hence
    // the sign: 900 becomes -90. The translation comes first, so the text turns about the
    // reference point.
    if (d.font.escapement) d.P().rotate(-d.font.escapement / 10.0);
    // The opaque background is filled by hand as one box over the full line height, and the
    // painter's own background is then switched off so it isn't painted again.
    if (d.bkOpaque) d.P().fillRect(QRect(dx, dy - fm.ascent(), width, fm.height()), d.P().background());
    d.P().setBackgroundMode(Qt::TransparentMode);
    d.P().drawText(QPoint(dx, dy), s);
    d.P().restore();
}

int DrawContext::DrawText(const std::string& text, Rect& rect, int format) {
    KeepFloatingPointFlags keep;
    DrawContextImpl& d = *impl_;
    PrepareText(*this);
    QString s = ToQString(text);
    QFontMetrics fm(d.P().font());
    int flags = QtTextFlags(format);
    QRect bounds = fm.boundingRect(ToQRect(rect), flags, s);
    // In this mode nothing is drawn: only the right and bottom edges are changed to fit the text,
    // with the top left corner left in place. Both modes return the height of the text.
    if (format & kDtCalcRect) {
        rect.right = rect.left + bounds.width();
        rect.bottom = rect.top + bounds.height();
        return bounds.height();
    }
    // Only the part of the text's box inside the rectangle gets the background, not the whole
    // rectangle.
    if (d.bkOpaque) d.P().fillRect(bounds.intersected(ToQRect(rect)), d.P().background());
    d.P().setBackgroundMode(Qt::TransparentMode);
    d.P().drawText(ToQRect(rect), flags, s);
    return bounds.height();
}

Size DrawContext::TextExtent(const std::string& text) const {
    KeepFloatingPointFlags keep;
    // Measured for the device drawn on: a printed page sets its text by its own metrics.
    QFontMetrics fm = impl_->device ? QFontMetrics(ToQFont(impl_->font), impl_->device) : QFontMetrics(ToQFont(impl_->font));
    // The height comes from the font alone, so empty text has width 0 but still a full line
    // height.
    return Size{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

std::vector<int> DrawContext::TextPositions(const std::string& text) const {
    KeepFloatingPointFlags keep;
    QFont font = impl_->device ? QFont(ToQFont(impl_->font), impl_->device) : ToQFont(impl_->font);
    QTextLayout layout(ToQString(text), font, impl_->device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // One entry per byte plus one for the end of the text, so callers can index by byte offset
    // although the layout counts in UTF-16 units.
    std::vector<int> positions(text.size() + 1, 0);
    int unit = 0;  // the UTF-16 index of the character the byte belongs to
    for (size_t i = 0; i <= text.size(); ++i) {
        // The extra pass at the end uses 0 as its byte, which counts as the start of a character
        // and so records the x position after the last one.
        unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if ((c & 0xC0) == 0x80) {
            // Later bytes of a UTF-8 character repeat the position of its first byte. For a
            // letter, a two-byte character and a four-byte one, the starts are at bytes 0, 1 and 3
            // and ask the layout for units 0, 1 and 2; the end at byte 7 asks for unit 4.
            positions[i] = positions[i - 1];
            continue;
        }
        positions[i] = line.isValid() ? static_cast<int>(std::lround(line.cursorToX(unit))) : 0;
        unit += c >= 0xF0 ? 2 : 1;  // a character beyond the basic plane is two units
    }
    return positions;
}

TextMetrics DrawContext::GetTextMetrics() const {
    KeepFloatingPointFlags keep;
    QFontMetrics fm = impl_->device ? QFontMetrics(ToQFont(impl_->font), impl_->device) : QFontMetrics(ToQFont(impl_->font));
    TextMetrics m;
    m.height = fm.height();
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.averageCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    m.externalLeading = fm.leading();
    const QFontInfo info(impl_->device ? QFont(ToQFont(impl_->font), impl_->device) : ToQFont(impl_->font));
    // Internal leading is the part of the line height beyond the character size, using the size of
    // the font actually matched. A height of 16 with 13 pixel characters gives 3; a negative
    // result becomes 0.
    m.internalLeading = std::max(0, m.height - info.pixelSize());
    return m;
}

// ---- clipping and blocks -------------------------------------------------------------

void DrawContext::SetClip(const Region& region) {
    QPainter& p = impl_->P();
    QTransform keep = p.worldTransform();
    // The region is in device coordinates, so the mapping is lifted while the clip is set and put
    // back afterwards. The new clip replaces the previous one and is limited only by the base
    // clip.
    p.setWorldTransform(QTransform());
    p.setClipRegion(impl_->hasBaseClip ? region.Impl().region.intersected(impl_->baseClip) : region.Impl().region);
    p.setWorldTransform(keep);
}

void DrawContext::SetBaseClip(const Region& region) {
    // An empty region removes the base clip instead of blocking all drawing. Either way, ResetClip
    // then discards a clip set earlier through SetClip.
    impl_->hasBaseClip = !region.Impl().region.isEmpty();
    impl_->baseClip = region.Impl().region;
    ResetClip();
}

void DrawContext::ClipToRect(const Rect& logical) {
    Point a = LogicalToDevice(Point{logical.left, logical.top});
    Point b = LogicalToDevice(Point{logical.right, logical.bottom});
    // The corners are sorted because a mapping with a negative scale swaps left with right or top
    // with bottom.
    SetClip(Region::FromRect(Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}));
}

void DrawContext::ResetClip() {
    QPainter& p = impl_->P();
    // Without a base clip, clipping is switched off entirely. Otherwise drawing falls back to the
    // base clip, set in device coordinates as in SetClip.
    if (!impl_->hasBaseClip) {
        p.setClipping(false);
        return;
    }
    QTransform keep = p.worldTransform();
    p.setWorldTransform(QTransform());
    p.setClipRegion(impl_->baseClip);
    p.setWorldTransform(keep);
}

Rect DrawContext::ClipBox() const {
    QPainter& p = impl_->P();
    // Both cases yield logical coordinates: the painter already reports its clip that way, and the
    // device rectangle is mapped back through the inverse.
    QRectF box = p.hasClipping() ? p.clipBoundingRect()
                                 : MappingOf(*impl_).inverted().mapRect(QRectF(0, 0, DeviceSize().cx, DeviceSize().cy));
    // Rounds outwards to whole units so no visible part is lost: 0.5 to 9.5 becomes 0 to 10. The
    // next line adds the width to the left edge because QRect::right() is one less than the
    // excluded right edge used by Rect.
    QRect r = box.toAlignedRect();
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void DrawContext::BitBlt(Point dest, const Image& source, const Rect& sourceArea, RasterOp op) {
    QPainter& p = impl_->P();
    p.save();
    // The operation comes from the argument, not from SetRasterOp. Copy uses Source here so that
    // source pixels replace the destination outright; a printer keeps the painter's current mode.
    if (impl_->kind != DeviceKind::Printer)
        p.setCompositionMode(op == RasterOp::Copy ? QPainter::CompositionMode_Source : QtRop(op));
    p.drawImage(ToQPoint(dest), source.Data().image, ToQRect(sourceArea));
    p.restore();
}

void DrawContext::StretchBlt(const Rect& dest, const Image& source, const Rect& sourceArea) {
    QPainter& p = impl_->P();
    p.save();
    // The source area is scaled to fit dest and always copied, whatever raster operation the
    // context has set.
    if (impl_->kind != DeviceKind::Printer) p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(ToQRect(dest), source.Data().image, ToQRect(sourceArea));
    p.restore();
}

void DrawContext::DrawPicture(Point at, const Picture& picture) {
    QPainter& p = impl_->P();
    p.save();
    p.drawPicture(ToQPoint(at), picture.Data().picture);
    p.restore();
}

// Draws two nested one-pixel frames: edges 0 and 1 are the outer and inner top left, edges 2 and 3
// the inner and outer bottom right. The later lines overwrite shared corners, so in a 10 by 10
// bevel pixels (9, 0) and (0, 9) get edges[3]. The context is left with the last pen and a moved
// position.
void DrawBevel(DrawContext& dc, const Rect& r, const Color edges[4]) {
    auto line = [&](Color c, Point a, Point b, Point d) {
        dc.SetPen(Pen::Solid(c));
        dc.MoveTo(a);
        dc.LineTo(b);
        dc.LineTo(d);
    };
    // End points lie one pixel beyond the last one wanted, because LineTo leaves out its final
    // pixel. With right = 10 the top line ends at x = 9.
    line(edges[0], {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
    line(edges[1], {r.left + 1, r.bottom - 2}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1});
    line(edges[2], {r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top});
    line(edges[3], {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top - 1});
}

}  // namespace platform
