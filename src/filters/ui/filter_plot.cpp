// The Plot dialog: the ideal response of the design on a logarithmic sweep (gain, phase
// and group delay as the Options page chooses), with the tolerance polygon of
// requirements given by bands on the gain graph.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "filters/filter_circuit.h"
#include "filters/ui/filter_sheet.h"
#include "platform/application.h"
#include "platform/draw_context.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/graphic_objects.h"
#include "circuit/circuit_document.h"
#include "ui/framework/shell_state.h"

namespace ob7::filters {

namespace {

// Identifies the single control of the dialog template; layout, repainting and drawing all find
// the area by it.
constexpr int kPlotArea = 16459;
// This is an index into the colour slots, not a colour. DrawGraph looks it up through Slot(),
// while AddSpecPolygon stores the index itself, so both follow the same slot.
constexpr int kSpecPolygonColour = 11;
RememberedPosition PlotPosition;

// The tolerance polygons of the circuits generated in this session.
struct RememberedPolygon {
    // Used purely as an address to compare, never followed, so an entry may outlive its document.
    // Null marks a polygon that belongs to a file path, whichever document has it open.
    const CircuitDocument* doc;
    std::string path;
    std::vector<SpecVertex> polygon;
};
// Newest entries are at the end. RememberSpecPolygon removes an entry with the same document and
// path before appending, so each pair occurs at most once.
std::vector<RememberedPolygon> RememberedPolygons;

platform::DialogTemplate PlotTemplate() {
    platform::DialogTemplate t{16453, "Plot", {360, 250}, {}};
    t.controls.push_back({platform::ControlKind::OwnerDrawStatic, kPlotArea, "", {0, 0, 360, 250}});
    return t;
}

std::string AxisText(double value) {
    char text[32];
    // Very large and very small values keep three significant digits, so 2500000 prints as
    // "2.5e+06". Zero is exempt from the small case and prints as "0".
    if (std::fabs(value) >= 1e6 || (std::fabs(value) < 1e-3 && value != 0)) std::snprintf(text, sizeof text, "%.3g", value);
    else std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A decade of the frequency axis: 100, 1k, 10k, 1M ...
std::string FrequencyText(double f) {
    static const char* const suffixes[] = {"", "k", "M", "G", "T"};
    int k = 0;
    // 10000 is divided once and gives "10k". The limit on k keeps the index inside the suffix
    // table, so 1e15 stays at "1000T".
    while (f >= 1000 && k < 4) {
        f /= 1000;
        ++k;
    }
    return AxisText(f) + suffixes[k];
}

// One graph: its data against the log frequency axis.
void DrawGraph(platform::DrawContext& dc, platform::Rect area, const std::vector<double>& f,
               const std::vector<double>& y, size_t first, const char* label, platform::Color colour,
               const std::vector<SpecVertex>* polygon) {
    // Two points from first onwards are the least that give the frequency axis a width; this also
    // keeps f[first] and f.back() valid below.
    if (f.size() < first + 2) return;
    double ylo = HUGE_VAL, yhi = -HUGE_VAL;
    for (size_t i = first; i < y.size(); ++i)
        if (std::isfinite(y[i])) {
            ylo = std::min(ylo, y[i]);
            yhi = std::max(yhi, y[i]);
        }
    // A flat curve has no height to scale by, so it gets one unit either way: a constant -3 is
    // drawn on a range from -4 to -2.
    if (!(ylo < yhi)) {
        ylo -= 1;
        yhi += 1;
    }
    // Round grid steps of 1, 2 or 5 times a power of ten, about five of them.
    const double raw = (yhi - ylo) / 5;
    // Worked example: a range from -43 to 1 gives raw 8.8 and power 1. The ratio 8.8 is above 7.5,
    // so the step is 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw / power < 1.5 ? power : raw / power < 3.5 ? 2 * power : raw / power < 7.5 ? 5 * power : 10 * power;
    // Both limits move outwards to whole steps, so grid lines start on the bottom edge and the
    // curve stays inside. With step 10, -43 to 1 becomes -50 to 10.
    ylo = std::floor(ylo / step) * step;
    yhi = std::ceil(yhi / step) * step;
    const double lf0 = std::log10(f[first]), lf1 = std::log10(f.back());
    // The left margin holds the value labels and the bottom one the decade labels and the axis
    // letter.
    const platform::Rect plot{area.left + 56, area.top + 8, area.right - 10, area.bottom - 30};
    // Positions are proportional to the logarithm: on a sweep from 100 to 10000, 1000 lands in the
    // middle. The argument must be above zero.
    auto X = [&](double freq) {
        return plot.left + static_cast<int>((std::log10(freq) - lf0) / (lf1 - lf0) * plot.Width());
    };
    // Pixel rows grow downwards, so the scaled value is subtracted from the bottom edge.
    auto Y = [&](double v) { return plot.bottom - static_cast<int>((v - ylo) / (yhi - ylo) * plot.Height()); };
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(255, 255, 255)));
    dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
    dc.Rectangle(plot);
    dc.SetBkOpaque(false);
    dc.SetTextColor(platform::Rgb(0, 0, 0));
    // Decade grid with its labels, five value lines.
    dc.SetPen(platform::Pen::Solid(platform::Rgb(200, 200, 200)));
    // Starts at the first whole decade inside the sweep: 50 to 20000 gives lines at 100, 1k and
    // 10k. The small allowance keeps a last decade whose logarithm rounds a hair too high.
    for (double d = std::ceil(lf0); d <= lf1 + 1e-9; d += 1) {
        const int x = X(std::pow(10.0, d));
        dc.MoveTo({x, plot.top});
        dc.LineTo({x, plot.bottom});
        dc.TextOut({std::min(x - 12, plot.right - 30), plot.bottom + 4}, FrequencyText(std::pow(10.0, d)));
    }
    // Repeated addition gathers rounding error; half a step of slack keeps the top line from being
    // lost.
    for (double v = ylo; v <= yhi + step / 2; v += step) {
        const int yy = Y(v);
        dc.MoveTo({plot.left, yy});
        dc.LineTo({plot.right, yy});
        // The same rounding can leave a tiny remainder where zero is meant, which would print as
        // something like 1e-17.
        dc.TextOut({area.left + 4, yy - 6}, AxisText(std::fabs(v) < step / 1e6 ? 0 : v));
    }
    if (polygon && !polygon->empty()) {
        // Corners at an end of an axis lie on that end of the plot.
        std::vector<platform::Point> points;
        // An xEnd of 1 or 2 selects the left or right edge and a yEnd of 1 the bottom; other
        // corners use their coordinates. These are clamped because the axes are scaled from the
        // curve alone, and x is raised to at least 1e-30 to keep the logarithm finite.
        for (const SpecVertex& v : *polygon)
            points.push_back({v.xEnd == 1 ? plot.left : v.xEnd == 2 ? plot.right : std::clamp(X(std::max(v.x, 1e-30)), plot.left, plot.right),
                              v.yEnd == 1 ? plot.bottom : std::clamp(Y(v.y), plot.top, plot.bottom)});
        dc.SetPen(platform::Pen::Solid(Slot(kSpecPolygonColour).colour, 2));
        dc.Polyline(points);
    }
    std::vector<platform::Point> line;
    // Points without a value cannot be turned into pixels, so they are dropped and the line joins
    // their neighbours directly.
    for (size_t i = first; i < f.size(); ++i)
        if (std::isfinite(y[i])) line.push_back({X(f[i]), Y(y[i])});
    dc.SetPen(platform::Pen::Solid(colour, 2));
    dc.Polyline(line);
    dc.TextOut({plot.left + 4, plot.top + 2}, label);
    dc.TextOut({plot.right - 14, plot.bottom + 16}, "F");
}

}  // namespace

// The dialog and its view both work on the caller's sheet, which must therefore outlive them; the
// sheet's destructor closes the plot.
CFilterPlotDialog::CFilterPlotDialog(CFilterSheet& sheet)
    : CDialog2(PlotTemplate(), &PlotPosition), view(sheet), sheet_(sheet) {}

bool CFilterPlotDialog::OnInitDialog() {
    CDialog2::OnInitDialog();
    return true;
}

void CFilterPlotDialog::OnSize(int width, int height) {
    CDialog2::OnSize(width, height);
    if (HasItem(kPlotArea)) MoveItem(kPlotArea, {0, 0, width, height});
}

void CFilterPlotDialog::OnCancel() { Close(); }

// The sheet owns this dialog, so resetting the pointer here would delete the object while its own
// method runs. The posted call carries only the sheet's address and compares it with
// CurrentFilterSheet before using it, since the sheet may have ended by then.
void CFilterPlotDialog::Close() {
    if (!Shell.demoPlaying) SavePosition();
    DestroyModeless();
    // The sheet forgets its dialog once the message that closed it has returned.
    if (platform::Application* app = platform::Application::Instance()) {
        CFilterSheet* sheet = &sheet_;
        app->Post([sheet] {
            if (CurrentFilterSheet == sheet) sheet->plot.reset();
        });
    }
}

// The sweep is evaluated here and kept in the view; repainting draws the curves from those arrays.
void CFilterPlotDialog::Recompute() {
    view.Recompute();
    InvalidateItem(kPlotArea);
}

void CFilterPlotDialog::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId == kPlotArea) view.Draw(dc, item.rect);
}

void CFilterPlotView::Recompute() {
    const FilterOptions& o = sheet_.options;
    // The lower bound also keeps the n - 1 divisor in the ratio well above zero.
    const int n = std::clamp(o.dataPoints, 200, 10000);
    frequency.assign(static_cast<size_t>(n), 0);
    // NAN stands for "no value"; DrawGraph skips such entries both when scaling and when drawing.
    gain.assign(static_cast<size_t>(n), NAN);
    phase.assign(static_cast<size_t>(n), NAN);
    delay.assign(static_cast<size_t>(n), NAN);
    auto [high, low] = FrequencySweepRange(sheet_);
    // Equal ratios give equal spacing on the logarithmic axis. From 10 to 100000 with 201 points
    // the ratio is 10^(4/200), about 1.047, or 50 points a decade.
    const double ratio = std::pow(high / low, 1.0 / (n - 1));
    double f = low, previousPhase = 0;
    // The frequency advances in the loop header, so a point skipped by continue still moves the
    // sweep on.
    for (int i = 0; i < n; ++i, f *= ratio) {
        frequency[i] = f;
        std::complex<double> h = sheet_.IdealResponse(f);
        // The test below is written as a negated comparison so that it catches NaN as well as
        // zero.
        const double magnitude = std::abs(h);
        // A point the design cannot evaluate is left out.
        if (!(magnitude > 0) || !std::isfinite(magnitude)) continue;
        gain[i] = 20 * std::log10(magnitude);
        double p = std::arg(h) * 180 / std::numbers::pi;
        // std::arg stays within -180 to 180, so whole turns are added or removed until the phase
        // is continuous. After -170, a raw 175 becomes -185. That step of -15 degrees over 10 Hz
        // gives a delay of 15 / 360 / 10, about 0.0042 s.
        if (i > 0) {
            while (p - previousPhase > 180) p -= 360;
            while (p - previousPhase < -180) p += 360;
            delay[i] = -(p - previousPhase) / 360 / (f - frequency[i - 1]);
        }
        phase[i] = p;
        previousPhase = p;
    }
}

void CFilterPlotView::Draw(platform::DrawContext& dc, const platform::Rect& r) const {
    const FilterOptions& o = sheet_.options;
    // The background is painted before the early return, so the area is cleared even when no graph
    // is chosen.
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(240, 240, 240)));
    dc.SetPen(platform::Pen::Solid(platform::Rgb(240, 240, 240)));
    dc.Rectangle(r);
    struct Graph {
        const std::vector<double>* data;
        const char* label;
        size_t first;
        platform::Color colour;
    };
    std::vector<Graph> graphs;
    if (o.plotGain) graphs.push_back({&gain, "Gain (dB)", 0, platform::Rgb(200, 0, 0)});
    if (o.plotPhase) graphs.push_back({&phase, "Phase (deg)", 1, platform::Rgb(0, 0, 200)});
    // Delay needs a preceding point, so entry 0 has no value and the graph starts at 1.
    if (o.plotGroupDelay) graphs.push_back({&delay, "Delay (sec)", 1, platform::Rgb(0, 128, 128)});
    if (graphs.empty()) return;
    // The tolerance polygon of requirements given by bands.
    const std::vector<SpecVertex> polygon = frequency.empty() ? std::vector<SpecVertex>{} : SpecPolygon(sheet_);
    // Each quantity has its own scale, so each gets its own graph, one above the other.
    const int count = static_cast<int>(graphs.size());
    for (size_t g = 0; g < graphs.size(); ++g) {
        const int slot = static_cast<int>(g);
        // The last 16 pixels are left for the title. Three graphs in a height of 250 share 234
        // pixels, with edges at 0, 78, 156 and 234, so neighbours meet without a gap.
        platform::Rect area{r.left, r.top + (r.Height() - 16) * slot / count, r.right,
                            r.top + (r.Height() - 16) * (slot + 1) / count};
        DrawGraph(dc, area, frequency, *graphs[g].data, graphs[g].first, graphs[g].label, graphs[g].colour,
                  graphs[g].data == &gain ? &polygon : nullptr);
    }
    std::string title = FilterDescription(sheet_);
    // Only the first line of the description fits under the graphs, so the text is cut at the
    // first carriage return.
    if (size_t cr = title.find('\r'); cr != std::string::npos) title.resize(cr);
    dc.SetTextColor(platform::Rgb(0, 0, 0));
    dc.TextOut({r.left + 60, r.bottom - 14}, title);
}

namespace {

// Whether a list already holds the polygon (kept with the circuit since it was added; its
// file keeps vertices to ten digits).
bool HoldsSpecPolygon(GraphicObjectList& objects, const std::vector<SpecVertex>& polygon) {
    // The tolerance is relative, and ten significant digits round by at most 5e-10 of the value,
    // so a polygon read back from its file still matches. Two zeros compare equal.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); };
    for (const GraphicObject& o : objects.Objects()) {
        // The equal size checked here is what allows one index to serve both vertex lists below.
        if (o.Kind() != kGraphicPolygon || o.analysis != 1 + 1 || o.vertices.size() != polygon.size()) continue;
        bool same = true;
        for (size_t i = 0; i < polygon.size() && same; ++i) {
            const PolygonVertex& v = o.vertices[i];
            same = v.xState == polygon[i].xEnd && v.yState == polygon[i].yEnd && near(v.x, polygon[i].x) &&
                   near(v.y, polygon[i].y);
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

// Repeated calls are harmless: an empty polygon or one already in the list adds nothing.
void AddSpecPolygon(const std::vector<SpecVertex>& polygon, GraphicObjectList& objects, int gainGraph) {
    if (polygon.empty() || HoldsSpecPolygon(objects, polygon)) return;
    GraphicObject& o = objects.Objects().emplace_front();
    o.typeWord = kGraphicPolygon;
    o.analysis = 1 + 1;  // AC
    o.graph = o.graph2 = gainGraph;
    o.graphKey = o.graphKey2 = gainGraph;
    o.penColour = kSpecPolygonColour;
    o.fillColour = kNoColor;
    o.lineWidth = 2;
    // The vertex takes each coordinate followed by its end state, the same pairing that
    // HoldsSpecPolygon compares.
    for (const SpecVertex& v : polygon) o.vertices.push_back({v.x, v.xEnd, v.y, v.yEnd});
}

void RememberSpecPolygon(const CircuitDocument* doc, const std::string& path, std::vector<SpecVertex> polygon) {
    // An empty polygon thus only forgets the earlier one, so a rebuilt circuit without bands does
    // not keep old limits.
    std::erase_if(RememberedPolygons, [&](const RememberedPolygon& r) { return r.doc == doc && r.path == path; });
    if (!polygon.empty()) RememberedPolygons.push_back({doc, path, std::move(polygon)});
}

void AddRememberedSpecPolygon(const CircuitDocument& doc, int analysisKind, GraphicObjectList& objects) {
    // The polygon describes gain over frequency, so other kinds of analysis get none. The path
    // must match as well as the document, so a document whose path has changed no longer finds its
    // entry.
    if (analysisKind != 1) return;
    // The newest that names this document, or a file's with no document.
    for (auto r = RememberedPolygons.rbegin(); r != RememberedPolygons.rend(); ++r)
        if (r->path == doc.path && (r->doc == &doc || r->doc == nullptr)) {
            // The gain curve is the first row of the set-up the designer wrote.
            AddSpecPolygon(r->polygon, objects, 0);
            return;
        }
}

}  // namespace ob7::filters
