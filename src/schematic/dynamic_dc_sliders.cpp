// Dynamic DC on the schematic: every edit asks for the bias point again, and batteries,
// resistors and SPICE sources carry sliders. A click on a slider's track, or the Up and
// Down arrows with such parts selected, change the part's VALUE within its SLIDER_MIN and
// SLIDER_MAX; each change is one "Slider change" undo step and the bias point follows.
#include "schematic/schematic_view.h"

#include "libraries/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "foundation/numbers.h"
#include "libraries/component_types.h"
#include "platform/application.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ob7 {

namespace {

DynamicDCRunner Runner = nullptr;
const int* ShowSlider = nullptr;
constexpr int32_t kTrack = 48;

std::string G(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double Eval(const CircuitObject& part, int id, bool* ok = nullptr)
{
    const AttrNode* a = part.FindAttr(id);
    if (!a || a->value.empty()) {
        if (ok)
            *ok = a != nullptr;
        return 0;
    }
    int code = 0;
    const double v = EvalNumberOrExpression(a->value.c_str(), &code);
    if (ok)
        *ok = code == 0;
    return code ? 0 : v;
}

void WriteLimit(CircuitObject& part, int id, double v)
{
    if (AttrNode* a = part.FindAttr(id))
        a->value = G(v);
}

bool SlidersShown() { return Shell.dynamicDC && ShowSlider && *ShowSlider; }

// The part's first two pins lie further apart in y than in x.
bool PinsVertical(const CircuitObject& part)
{
    if (!part.def || part.def->PinCount() < 2)
        return false;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GetPinPosition(part, 0, x0, y0);
    GetPinPosition(part, 1, x1, y1);
    return std::abs(y1 - y0) > std::abs(x1 - x0);
}

// The track along y in the part's own frame.
bool AlongY(const CircuitObject& part) { return PinsVertical(part) != ((part.rotation & 1) != 0); }

Rect32 SpanRect(Point32 a, Point32 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Point32 SliderPoint(const CircuitObject& part, int32_t x, int32_t y)
{
    return OrientAndOffsetPoint(part.rotation, x, y, part.coords[0] * 8, part.coords[1] * 8);
}

// Sets a slider part's VALUE text, as one undo step; false when the text is the same.
bool SetSliderValue(CCirDraw& view, CircuitObject& part, double value)
{
    const std::string text = G(value);
    AttrNode* a = part.FindAttr(ATTR_VALUE);
    if (!a || a->value == text)
        return false;
    view.BeginObjectUndo(&part, "Slider change");
    a->value = text;
    part.attrsChanged = 1;
    view.Invalidate();
    return true;
}

}  // namespace

void SetDynamicDCRunner(DynamicDCRunner runner) { Runner = runner; }
void SetShowSliderPreference(const int* showSlider) { ShowSlider = showSlider; }

double SliderStep(double range)
{
    const double r = std::fabs(range) * 0.02;
    if (r == 0 || !std::isfinite(r))
        return 0;
    const int k0 = static_cast<int>(std::log10(r));
    double step = std::pow(10.0, k0 - 2);
    for (int k = k0 - 2; k <= k0 + 2; ++k) {
        const double p = std::pow(10.0, k);
        // A little slack: 10^k computed may fall just above an exact 0.02 |range|.
        if (p <= r * (1 + 1e-12))
            step = p;
    }
    return range < 0 ? -step : step;
}

bool IsSliderPart(const CircuitObject& part)
{
    if (part.kind != OK_COMPONENT || !part.def)
        return false;
    const int t = part.def->type;
    return t == CT_BATTERY || t == CT_RESISTOR || t == CT_ISPICE || t == CT_VSPICE;
}

void FitSliderRange(CircuitObject& part)
{
    bool ok = false;
    const double value = Eval(part, ATTR_VALUE, &ok);
    const int id = value >= 0 ? ATTR_SLIDER_MAX : ATTR_SLIDER_MIN;
    AttrNode* limit = part.FindAttr(id);
    if (!limit || !ok)
        return;
    const double bound = Eval(part, id);
    if (std::fabs(value) > std::fabs(bound))
        limit->value = G(value);
}

void CCirDraw::OnDocumentChanged()
{
    CCTDraw::OnDocumentChanged();
    RequestDynamicDC();
}

void CCirDraw::RequestDynamicDC()
{
    static bool pending = false;  // a solve is asked for and not run yet
    if (!Shell.dynamicDC || !Runner || pending)
        return;
    platform::Application* app = platform::Application::Instance();
    if (!app) {
        Runner();
        return;
    }
    // The solve waits until the edit that asked for it is over.
    pending = true;
    app->Post([] {
        pending = false;
        if (Shell.dynamicDC && Runner)
            Runner();
    });
}

bool CCirDraw::SliderLimits(CircuitObject& part, double& min, double& max, double& value)
{
    min = Eval(part, ATTR_SLIDER_MIN);
    max = Eval(part, ATTR_SLIDER_MAX);
    value = Eval(part, ATTR_VALUE);
    if (min > max) {
        std::swap(min, max);
        WriteLimit(part, ATTR_SLIDER_MIN, min);
        WriteLimit(part, ATTR_SLIDER_MAX, max);
    }
    if (min == max) {
        max = min + 1;
        WriteLimit(part, ATTR_SLIDER_MAX, max);
    }
    if (value < min) {
        min = value;
        WriteLimit(part, ATTR_SLIDER_MIN, min);
    }
    if (value > max) {
        max = value;
        WriteLimit(part, ATTR_SLIDER_MAX, max);
    }
    return max > min;
}

Rect32 CCirDraw::SliderArea(CircuitObject& part)
{
    if (!SlidersShown() || !IsSliderPart(part))
        return {};
    double min = 0, max = 0, value = 0;
    SliderLimits(part, min, max, value);
    return AlongY(part) ? SpanRect(SliderPoint(part, 8, 0), SliderPoint(part, 24, kTrack))
                        : SpanRect(SliderPoint(part, 0, 8), SliderPoint(part, kTrack, 24));
}

bool CCirDraw::SliderShape(CircuitObject& part, Point32 track[2], Rect32& knob)
{
    if (!SlidersShown() || !IsSliderPart(part))
        return false;
    double min = 0, max = 0, value = 0;
    SliderLimits(part, min, max, value);
    const int32_t h = static_cast<int32_t>(kTrack * (value - min) / (max - min));
    if (AlongY(part)) {
        track[0] = SliderPoint(part, 16, 0);
        track[1] = SliderPoint(part, 16, kTrack);
        knob = SpanRect(SliderPoint(part, 8, h - 4), SliderPoint(part, 24, h + 4));
    } else {
        track[0] = SliderPoint(part, 0, 16);
        track[1] = SliderPoint(part, kTrack, 16);
        knob = SpanRect(SliderPoint(part, h - 4, 8), SliderPoint(part, h + 4, 24));
    }
    return true;
}

bool CCirDraw::ClickSlider(platform::Point client)
{
    if (RunActive() || !SlidersShown() || !document)
        return false;
    const int pane = PaneFromPoint(client);
    if (pane < 0 || IsTextPane(pane))
        return false;
    const platform::Point p = PagePointAt(client);
    bool changed = false;
    for (const auto& object : document->objects) {
        CircuitObject& part = *object;
        if (part.page != panePage[pane] || !IsSliderPart(part))
            continue;
        const Rect32 area = SliderArea(part);
        if (p.x < area.left || p.x > area.right || p.y < area.top || p.y > area.bottom)
            continue;
        double min = 0, max = 0, value = 0;
        SliderLimits(part, min, max, value);
        const double range = max - min;
        const bool vertical = PinsVertical(part);
        const double f = vertical ? double(p.y - area.top) / std::max(1, area.bottom - area.top)
                                  : double(p.x - area.left) / std::max(1, area.right - area.left);
        // The track runs against the screen's direction for some turns and mirrors.
        const int r = part.rotation & 7;
        const bool against = AlongY(part) ? (r == 1 || r == 2 || r == 4 || r == 5) : (r == 2 || r == 3 || r == 5 || r == 6);
        double v = against ? max - f * range : min + f * range;
        v = std::clamp(v, min, max);
        if (const double step = SliderStep(range))
            v = std::floor(v / step + 1e-9) * step;
        if (G(v) == part.FindAttr(ATTR_VALUE)->value)
            continue;
        if (SetSliderValue(*this, part, v)) {
            ClearSelection();
            part.state |= 1;
            changed = true;
        }
    }
    if (changed)
        OnDocumentChanged();
    return changed;
}

void CCirDraw::InstallSliderKeys()
{
    for (int command : {kCmdSliderUp, kCmdSliderDown}) {
        OnCommand(command, [this, command](int) {
            if (!textArea.HasFocus())
                OnSliderKey(command);
        });
        OnUpdate(command, [](platform::CommandUI& ui) { ui.Enable(Shell.dynamicDC); });
    }
}

bool CCirDraw::OnSliderKey(int command)
{
    if (!Shell.dynamicDC || !document || RunActive())
        return false;
    bool changed = false;
    for (const auto& object : document->objects) {
        CircuitObject& part = *object;
        if (!(part.state & 1) || !IsSliderPart(part) || !part.FindAttr(ATTR_VALUE))
            continue;
        double min = 0, max = 0, value = 0;
        SliderLimits(part, min, max, value);
        const double step = SliderStep(max - min);
        double v = std::clamp(command == kCmdSliderUp ? value + step : value - step, min, max);
        // A value a step lands near zero is zero, not a rounding residue; a step against
        // the end of the range changes nothing (not even the way the value is written).
        if (std::fabs(v) < std::fabs(step) * 1e-9)
            v = 0;
        if (v != value)
            changed |= SetSliderValue(*this, part, v);
    }
    if (changed)
        OnDocumentChanged();
    return changed;
}

}  // namespace ob7
