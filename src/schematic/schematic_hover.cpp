// What the status bar says about the point under the mouse in a schematic: the grid
// position, and the part there (with a gate's logic function and the values of the last
// run) or the node there (with its voltage), or which part of the window it is; the cursor
// that shows what a press does, and the cross-hair through the grid point nearest the
// mouse.
#include "schematic/schematic_view.h"
#include "schematic/part_painting.h"
#include "sim/digital/digital_state.h"

#include "circuit/node_numbering.h"
#include "foundation/numbers.h"
#include "foundation/string_table.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "platform/draw_context.h"
#include "schematic/object_bounds.h"
#include "schematic/page_tab_bar.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <span>
#include <sstream>
#include <vector>

namespace ob7 {

namespace {

// The node at a grid point of a page: of a wire end or a part pin there; -1 none.
int NodeAtPoint(const CircuitDocument& doc, int page, int32_t x, int32_t y)
{
    for (const auto& o : doc.objects) {
        if (o->page != page || o->pinNodes.empty())
            continue;
        if (o->kind == OK_WIRE) {
            if ((o->coords[0] == x && o->coords[1] == y) || (o->coords[2] == x && o->coords[3] == y))
                return o->pinNodes[0];
        } else if (o->kind == OK_COMPONENT && o->def) {
            for (int pin = 0; pin < o->def->PinCount() && pin < static_cast<int>(o->pinNodes.size()); ++pin) {
                int32_t px = 0, py = 0;
                GetPinPosition(*o, pin, px, py);
                if (px == x && py == y)
                    return o->pinNodes[static_cast<size_t>(pin)];
            }
        }
    }
    return -1;
}

// " Node= n" and the node-name texts and flags of the node, each text once.
std::string NodeText(const CircuitDocument& doc, int node)
{
    std::string text = " Node= " + std::to_string(node) + " ";
    std::set<std::string> shown;
    bool first = true;
    for (const auto& t : doc.gridTexts) {
        if (!(t->textFlags & (GT_FLAG | GT_NODE_NAME)) || t->text.empty())
            continue;
        if (NodeAtPoint(doc, t->page, t->x, t->y) != node || !shown.insert(t->text).second)
            continue;
        if (!first)
            text += " ";
        text += t->text;
        first = false;
    }
    return text;
}


// The gate type whose logic function a part shows: the gate primitives by their type, a
// subcircuit by the gate its memo names ("Quad 2-input NAND gate"); -1 none.
int GateType(const ComponentDef& def)
{
    const bool gate = (def.type >= CT_BUF && def.type <= CT_NXOR) || (def.type >= CT_BUF3 && def.type <= CT_NXOR3);
    if (gate)
        return def.type;
    if (def.type != CT_SUBCKT)
        return -1;
    std::string memo = def.memo;
    std::transform(memo.begin(), memo.end(), memo.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string kind;
    if (const size_t at = memo.find("GATE"); at != std::string::npos) {
        std::istringstream words(memo.substr(0, at));
        for (std::string word; words >> word;)
            kind = word;
    } else if (memo.find("INVERTER") != std::string::npos) {
        kind = "INV";
    } else if (memo.find("BUFFER") != std::string::npos) {
        kind = "BUF";
    } else if (memo.find("EXCLUSIVE-OR") != std::string::npos) {
        kind = "XOR";
    }
    if (kind == "EXCLUSIVE-OR")
        kind = "XOR";
    if (kind.empty())
        return -1;
    for (int type = 0; type < kComponentTypeCount; ++type)
        if (ComponentTypeTable[type].domain == 1 && kind == ComponentTypeTable[type].definitionName)
            return type;
    return -1;
}

// The pins a gate reads: a subcircuit's leftmost pins, a primitive's data inputs (its
// enable comes after them).
std::vector<int> GateInputs(const ComponentDef& def)
{
    std::vector<int> pins;
    if (def.type == CT_SUBCKT) {
        const auto left = std::min_element(def.pins.begin(), def.pins.end(),
                                           [](const ComponentPin& a, const ComponentPin& b) { return a.x < b.x; });
        for (int n = 0; n < def.PinCount(); ++n)
            if (def.pins[static_cast<size_t>(n)].x == left->x)
                pins.push_back(n);
        return pins;
    }
    const bool enable = ComponentTypeTable[def.type].pinSchemeFlags & PSF_ENABLE;
    for (int n = 0; n < CountInputPins(def) - (enable ? 1 : 0); ++n)
        pins.push_back(n);
    return pins;
}

// A gate's function of its input nodes: "~(a & b & c)" for a 3-input NAND; empty for
// anything else.
std::string LogicFunction(const CircuitDocument& doc, const CircuitObject& part)
{
    const int type = GateType(*part.def);
    if (type < 0)
        return {};
    std::string kind = ComponentTypeTable[type].definitionName;
    if (kind.back() == '3')
        kind.pop_back();
    std::vector<std::string> inputs;
    for (int pin : GateInputs(*part.def))
        if (pin < static_cast<int>(part.pinNodes.size()))
            inputs.push_back(NodeLabelText(doc, part.pinNodes[static_cast<size_t>(pin)]));
    auto joined = [&](const char* between, size_t count) {
        std::string text;
        for (size_t i = 0; i < std::min(count, inputs.size()); ++i)
            text += (i ? between : "") + inputs[i];
        return text;
    };
    std::string text;
    if (kind == "BUF" || kind == "INV")
        text = (kind == "INV" ? "~" : "") + joined("", 1);
    else if (kind == "AND" || kind == "NAND")
        text = joined(" & ", inputs.size());
    else if (kind == "OR" || kind == "NOR")
        text = joined(" | ", inputs.size());
    else if (kind == "XOR" || kind == "NXOR")
        text = joined(" ^ ", 2);
    if (kind == "NAND" || kind == "NOR" || kind == "NXOR")
        text = "~(" + text + ")";
    return text;
}

// The labels a part's current values take in turn.
std::span<const char* const> CurrentLabels(int type)
{
    static constexpr const char* kBipolar[] = {" Ib=", " Ic=", " Ie="};
    static constexpr const char* kFet[] = {" Ig=", " Id=", " Is="};
    static constexpr const char* kTransformer[] = {" Iin=", " Iout="};
    static constexpr const char* kLine[] = {" Ia=", " Ib="};
    static constexpr const char* kBipolar4[] = {" Is=", " Ib=", " Ic=", " Ie="};
    static constexpr const char* kOther[] = {" I="};
    switch (type) {
    case CT_NPN: case CT_PNP: return kBipolar;
    case CT_PMOS: case CT_NMOS: case CT_PJFET: case CT_NJFET: case CT_GAASFET: return kFet;
    case CT_TRANSFORMER: return kTransformer;
    case CT_TLINE: return kLine;
    case CT_NPN4: case CT_PNP4: return kBipolar4;
    default: return kOther;
    }
}

}  // namespace

std::string NodeLabelText(const CircuitDocument& doc, int node)
{
    for (const auto& t : doc.gridTexts)
        if ((t->textFlags & GT_NODE_NAME) && t->node == node)
            return t->text;
    return std::to_string(node);
}

std::string CCirDraw::HintForCursor()
{
    constexpr int kTextArea = 17886, kDrawingArea = 17887, kSplitter = 17889, kScrollBar = 17894;
    constexpr int kTabBar = 12363, kFirstTabButton = 19200;
    constexpr int kDynamicDcArea = 17900, kSliderKeys = 17901;
    // A drag that says how to take the wires along keeps the prompt meanwhile.
    if (!IsCreated() || !IsVisible() || drag_.wiresStayPrompt)
        return {};
    const platform::Point mouse = platform::Window::CursorPos();
    // The mouse in a window's client pixels, when it lies on the shown window.
    auto at = [&mouse](const platform::Window& w, platform::Point& p) {
        if (!w.IsCreated() || !w.IsVisible())
            return false;
        const platform::Point origin = w.ClientToScreen({0, 0});
        const platform::Rect r = w.ClientRect();
        p = {mouse.x - origin.x, mouse.y - origin.y};
        return p.x >= 0 && p.y >= 0 && p.x < r.Width() && p.y < r.Height();
    };
    auto text = [](int id) {
        const char* prompt = FindResString(id);
        return std::string(prompt ? prompt : "");
    };
    platform::Point p;
    if (!at(*this, p))
        return {};
    platform::Point local;
    if (at(textArea, local))
        return text(kTextArea);
    for (int pane = 0; pane < 4; ++pane) {
        if (at(hScrollBars[pane], local) || at(vScrollBars[pane], local))
            return text(kScrollBar);
        if (const auto& bar = tabBars[static_cast<size_t>(pane)]; bar && at(*bar, local)) {
            const int button = bar->ButtonAt(local);
            return text(button ? kFirstTabButton + button - 1 : kTabBar);
        }
    }
    if (SplitHitTest(p))
        return text(kSplitter);
    if (PaneFromPoint(p) < 0)
        return {};
    if (!Shell.dynamicDC || !document)
        return text(kDrawingArea);
    // In Dynamic DC the arrow keys step the selected slider parts.
    for (const auto& o : document->objects)
        if ((o->state & 1) && IsSliderPart(*o))
            return text(kSliderKeys);
    return text(kDynamicDcArea);
}

std::string CCirDraw::PartHoverText(const CircuitObject& part)
{
    std::string text = part.def->memo.empty() ? "" : part.def->memo + ":";
    for (const AttrNode& a : part.attrs)
        if (a.id == ATTR_PART) {
            text += a.value;
            break;
        }
    text += " " + part.def->name + " ";
    if (const std::string function = LogicFunction(*document, part); !function.empty())
        text += " " + function;
    // The run's values of the part in the order of the value table: powers that are not
    // zero, currents as magnitudes under their pin labels, the region.
    auto number = [this](double v) { return FormatNumberText(v, valueDigits, valueStyle, kNumLowerCase); };
    const std::span<const char* const> labels = CurrentLabels(part.def->type);
    size_t current = 0;
    int stored = 0;
    for (const OperatingPointEntry& e : Values()) {
        if (ValueTextPart(e) != &part)
            continue;
        if ((e.flags & VE_STORED) && e.b != 0) {
            const char* label = part.def->type != CT_TRANSFORMER ? " PS=" : stored++ ? " PSout=" : " PSin=";
            text += label + number(e.b);
        }
        if ((e.flags & VE_GENERATED) && e.a != 0)
            text += " PG=" + number(e.a);
        if ((e.flags & VE_DISSIPATED) && e.a != 0)
            text += " PD=" + number(e.a);
        if ((e.flags & VE_CURRENT) && current < labels.size())
            text += labels[current++] + number(std::fabs(e.a));
        if ((e.flags & VE_REGION) && *GetRegionName(e.region))
            text += std::string(" ") + GetRegionName(e.region);
    }
    return text;
}

std::string CCirDraw::NodeVoltageText(int node, bool digital)
{
    // A run's voltages and states stay with the drawing until it changes, and the value
    // table with them.
    if (const int state = DigitalNodeState(node); state >= 0)
        return std::string(" State=") + kLevelLetters[DigitalStateLevel(state)];
    if (digital || Values().empty())
        return {};
    for (size_t i = 1; i < document->nodeTable.size(); ++i) {
        const NodeTableEntry& n = document->nodeTable[i];
        if (n.kind == 0 && n.node == node)
            return " Voltage=" + FormatNumberText(n.value, valueDigits, valueStyle, kNumLowerCase);
    }
    return {};
}

bool CCirDraw::BuildHoverText(std::string& track, std::string& information)
{
    track.clear();
    information.clear();
    if (!IsCreated() || !IsVisible() || !document)
        return false;
    const platform::Point origin = ClientToScreen({0, 0});
    const platform::Point mouse = platform::Window::CursorPos();
    return HoverTextAt({mouse.x - origin.x, mouse.y - origin.y}, track, information);
}

std::string CCirDraw::OnToolTip(platform::Point p)
{
    std::string track, information;
    if (!IsCreated() || !IsVisible() || !document)
        return {};
    HoverTextAt(p, track, information);
    // The status bar's line, where the pointer rests: without its leading blank.
    const size_t first = information.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : information.substr(first);
}

bool CCirDraw::HoverTextAt(platform::Point p, std::string& track, std::string& information)
{
    const int pane = PaneFromPoint(p);
    if (pane < 0 || IsTextPane(pane))
        return false;
    const PageRecord* record = PanePageRecord(pane);
    if (!record)
        return false;
    const platform::Rect r = PaneRect(pane);
    const platform::Point pixel{p.x - r.left, p.y - r.top};
    const platform::Point grid = PixelToGrid(pane, pixel);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Grid %d,%d", grid.x, grid.y);
    track = buffer;

    // The element under the pointer: the objects topmost first, the selected ones before
    // the rest; then, while they are shown, the grid texts.
    const int page = panePage[pane];
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const Point32 world{static_cast<int32_t>(std::lround(pixel.x * s + record->scrollX[pane])),
                        static_cast<int32_t>(std::lround(pixel.y * s + record->scrollY[pane]))};
    for (const bool selectedOnly : {true, false}) {
        for (auto it = document->objects.rbegin(); it != document->objects.rend(); ++it) {
            const CircuitObject& o = **it;
            if (o.page != page || (selectedOnly && !(o.state & 1)) || (o.kind == OK_COMPONENT && !o.def) ||
                !ObjectHitTest(o, world))
                continue;
            if (o.kind == OK_COMPONENT && !o.pinNodes.empty())
                information = PartHoverText(o);
            else if (o.kind == OK_WIRE && !o.pinNodes.empty() && o.pinNodes[0] >= 0)
                information = NodeVoltageText(o.pinNodes[0], o.styleWord & 1) + NodeText(*document, o.pinNodes[0]);
            return true;
        }
    }
    if (!(viewOptions & kViewGridText))
        return true;
    for (const auto& t : document->gridTexts) {
        if (t->page != page)
            continue;
        const Rect32 b = GridTextBounds(*t);
        if (world.x < b.left || world.x >= b.right || world.y < b.top || world.y >= b.bottom)
            continue;
        if (t->textFlags & GT_NODE_NAME) {
            const int node = NodeAtPoint(*document, page, t->x, t->y);
            if (node >= 0)
                information = NodeText(*document, node);
        }
        return true;
    }
    return true;
}

platform::Cursor CCirDraw::CursorForPoint(platform::Point p, int keyFlags) const
{
    if (Shell.runInProgress && Shell.activeViewProbeMode)
        return platform::Cursor::Wait;
    switch (SplitHitTest(p)) {
    case kSplitBoth: return platform::Cursor::SizeAll;
    case kSplitVertical: return platform::Cursor::SizeWE;
    case kSplitHorizontal: return platform::Cursor::SizeNS;
    default: break;
    }
    if (Shell.analysisKind != -1 || PaneFromPoint(p) < 0)
        return platform::Cursor::Arrow;
    if (keyFlags & (platform::kMouseShift | platform::kMouseCtrl))
        return platform::Cursor::Arrow;
    switch (currentMode) {
    case kModeText: return platform::Cursor::IBeam;
    case kModeComponentHelp:
    case kModePointToEnd:
    case kModePointToPoint: return platform::Cursor::Hand;
    case kModeSelect:
    case 0: return platform::Cursor::Arrow;
    default: return platform::Cursor::Cross;
    }
}

void CCirDraw::DrawCrosshairAtCursor(platform::Point p)
{
    if (crosshairHolds_ > 0)
        return;
    const int pane = (viewOptions & kViewCrossHair) ? PaneFromPoint(p) : -1;
    platform::Point at{};
    if (pane >= 0 && !IsTextPane(pane)) {
        // Through the grid point nearest the mouse.
        const platform::Rect r = PaneRect(pane);
        const platform::Point grid = PixelToGrid(pane, {p.x - r.left, p.y - r.top});
        const platform::Point pixel = GridToPixel(pane, grid.x, grid.y);
        at = {pixel.x + r.left, pixel.y + r.top};
    }
    if (pane == crosshairPane_ && (pane < 0 || at == crosshairPoint_))
        return;
    InvalidateCrosshair();
    crosshairPane_ = IsTextPane(pane) ? -1 : pane;
    crosshairPoint_ = at;
    InvalidateCrosshair();
}

void CCirDraw::EraseCrosshair()
{
    InvalidateCrosshair();
    crosshairPane_ = -1;
}

void CCirDraw::HoldCrosshair(bool eraseNow)
{
    if (!(viewOptions & kViewCrossHair))
        return;
    if (crosshairHolds_++ == 0) {
        if (eraseNow)
            InvalidateCrosshair();
        crosshairPane_ = -1;
    }
}

void CCirDraw::ReleaseCrosshair()
{
    if (crosshairHolds_ == 0 || --crosshairHolds_ > 0)
        return;
    if (IsCreated()) {
        const platform::Point mouse = platform::Window::CursorPos(), origin = ClientToScreen({0, 0});
        DrawCrosshairAtCursor({mouse.x - origin.x, mouse.y - origin.y});
    }
}

void CCirDraw::ReleaseAllCrosshairHolds()
{
    while (crosshairHolds_ > 0)
        ReleaseCrosshair();
}

void CCirDraw::OnKillFocus()
{
    EraseCrosshair();
    CCTDraw::OnKillFocus();
}

void CCirDraw::InvalidateCrosshair()
{
    if (crosshairPane_ < 0)
        return;
    const platform::Rect r = PaneRect(crosshairPane_);
    Invalidate({r.left, crosshairPoint_.y - 1, r.right, crosshairPoint_.y + 2});
    Invalidate({crosshairPoint_.x - 1, r.top, crosshairPoint_.x + 2, r.bottom});
}

void CCirDraw::PaintCrosshair(platform::DrawContext& dc)
{
    if (crosshairPane_ < 0 || !(viewOptions & kViewCrossHair) || !IsPaneVisible(crosshairPane_))
        return;
    const platform::Rect r = PaneRect(crosshairPane_);
    CDrawContext context(&dc);
    // Slot 64 (slot 15 when it is the colour of slot 0) combined with the background as
    // an exclusive or, so that the lines show on any background.
    platform::Color pen = SlotPen(context, 64).color;
    if (pen == SlotPen(context, 0).color)
        pen = SlotPen(context, 15).color;
    const platform::Color background = document ? SlotPen(context, document->appearance.background).color : 0;
    platform::Color colour = (pen ^ background) & 0xffffff;
    if (colour == background)
        colour = ~background & 0xffffff;
    dc.ClipToRect(r);
    dc.SetPen(platform::Pen::Solid(colour));
    dc.MoveTo({r.left, crosshairPoint_.y});
    dc.LineTo({r.right, crosshairPoint_.y});
    dc.MoveTo({crosshairPoint_.x, r.top});
    dc.LineTo({crosshairPoint_.x, r.bottom});
    dc.ResetClip();
}

}  // namespace ob7
