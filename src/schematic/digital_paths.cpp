// The roads from the schematic to the Path dialog: Options/Show All Paths, and the clicks
// of the Point to End and Point to Point Paths modes on digital primitive parts. The view
// lends the dialog a host that compiles its circuit and marks the chosen chain's parts and
// the wires between them.
#include "schematic/schematic_view.h"

#include <strings.h>

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "sim/digital/ui/digital_path_dialog.h"
#include "sim/engine/run_control.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

std::function<int(CCirDraw& view, std::vector<int>& drawnNodes)> CCirDraw::compileDigitalPaths;
std::function<void()> CCirDraw::releaseDigitalPaths;

namespace {

constexpr int kCmdShowAllPaths = 17453;

bool IsDigitalPrimitivePart(const CircuitObject& o)
{
    return o.kind == OK_COMPONENT && o.def && IsValidComponentType(o.def->type) &&
           ComponentTypeTable[o.def->type].domain == 1;
}

std::string PathPartName(const CircuitObject& o)
{
    const AttrNode* a = o.FindAttr(ATTR_PART);
    return a ? a->value : std::string();
}

class SchematicPathHost : public DigitalPathHost {
public:
    explicit SchematicPathHost(CCirDraw& view) : view_(view) {}

    platform::Window* PathWindow() override { return &view_; }

    int CompilePathCircuit() override
    {
        if (!view_.document || !CCirDraw::compileDigitalPaths)
            return kMsgReported;
        // The marks find pins by the drawing's node numbers: the same numbering the
        // compile's copy of the drawing gets.
        compiled_ = true;
        NumberSchematicNodes(*view_.document, false);
        highlightColour = static_cast<uint8_t>(view_.document->appearance.digitalPathColour);
        return CCirDraw::compileDigitalPaths(view_, drawnNodes_);
    }

    void ReleasePathCircuit() override
    {
        compiled_ = false;
        ClearMarks();
        drawnNodes_.clear();
        if (CCirDraw::releaseDigitalPaths)
            CCirDraw::releaseDigitalPaths();
        view_.Invalidate();
    }

    void HighlightPath(const std::vector<std::string>& parts, const std::vector<PathLink>& links,
                       uint8_t colour) override
    {
        CircuitDocument& doc = *view_.document;
        if (doc.appearance.digitalPathColour != colour) {
            doc.appearance.digitalPathColour = colour;
            doc.MarkModified();
        }
        ClearMarks();
        for (const std::string& name : parts)
            if (CircuitObject* part = FindPart(name))
                part->state |= kPathHighlight;
        for (const PathLink& link : links)
            MarkLink(link);
        view_.Invalidate();
    }

    std::string PathCircuitTitle() override { return view_.document ? view_.document->displayName : ""; }
    // The open dialog shows this view's circuit.
    bool Compiled() const { return compiled_; }

private:
    CircuitObject* FindPart(const std::string& name)
    {
        if (name.empty())
            return nullptr;
        for (const auto& o : view_.document->objects)
            if (o->kind == OK_COMPONENT && strcasecmp(PathPartName(*o).c_str(), name.c_str()) == 0)
                return o.get();
        return nullptr;
    }

    void ClearMarks()
    {
        if (!view_.document)
            return;
        for (const auto& o : view_.document->objects)
            o->state &= static_cast<uint8_t>(~kPathHighlight);
    }

    // The grid point of the part's first pin on the drawn node, if any.
    static bool PinOnNode(const CircuitObject& part, int node, Point32& at)
    {
        for (size_t pin = 0; pin < part.pinNodes.size(); ++pin)
            if (part.pinNodes[pin] == node) {
                GetPinPosition(part, static_cast<int>(pin), at.x, at.y);
                return true;
            }
        return false;
    }

    // Marks the wires by which the link's driving part reaches the driven one.
    void MarkLink(const PathLink& link)
    {
        const int node = link.node > 0 && link.node < static_cast<int>(drawnNodes_.size())
                             ? drawnNodes_[static_cast<size_t>(link.node)]
                             : 0;
        const CircuitObject* from = FindPart(link.from_part);
        const CircuitObject* to = FindPart(link.to_part);
        Point32 a{}, b{};
        if (node <= 0 || !from || !to || from->page != to->page || !PinOnNode(*from, node, a) ||
            !PinOnNode(*to, node, b))
            return;
        visited_.assign(view_.document->objects.size(), 0);
        Search(a, b, from->page);
    }

    // Depth first over the page's wires from a point: a wire reaching the goal, at its
    // other end or through the wires beyond, is marked.
    bool Search(Point32 at, Point32 goal, int page)
    {
        bool reached = false;
        auto& objects = view_.document->objects;
        for (size_t i = 0; i < objects.size(); ++i) {
            CircuitObject& w = *objects[i];
            if (w.kind != OK_WIRE || w.page != page || visited_[i])
                continue;
            Point32 other{};
            if (w.coords[0] == at.x && w.coords[1] == at.y)
                other = {w.coords[2], w.coords[3]};
            else if (w.coords[2] == at.x && w.coords[3] == at.y)
                other = {w.coords[0], w.coords[1]};
            else
                continue;
            visited_[i] = 1;
            if ((other.x == goal.x && other.y == goal.y) || Search(other, goal, page)) {
                w.state |= kPathHighlight;
                reached = true;
            }
        }
        return reached;
    }

    CCirDraw& view_;
    bool compiled_ = false;
    std::vector<int> drawnNodes_;
    std::vector<uint8_t> visited_;
};

}  // namespace

void CCirDraw::ShowDigitalPaths(const std::string& startPart, const std::string& endPart)
{
    if (!document || Shell.analysisKind != -1)
        return;
    if (!pathHost_)
        pathHost_ = std::make_shared<SchematicPathHost>(*this);
    ShowDigitalPathDialog(*pathHost_, startPart, endPart);
}

void CCirDraw::CloseDigitalPaths()
{
    const auto* host = static_cast<const SchematicPathHost*>(pathHost_.get());
    if (host && host->Compiled())
        if (CDigitalPathDlg* dialog = OpenDigitalPathDialog())
            dialog->Close();
}

void CCirDraw::DigitalPathClick(const HitRecord& hit)
{
    if (Shell.analysisKind != -1 || hit.family != kHitSchematicObject || hit.objectKind != kHitComponent)
        return;
    const auto& part = *static_cast<const CircuitObject*>(hit.object);
    if (!IsDigitalPrimitivePart(part))
        return;
    const std::string name = PathPartName(part);
    if (currentMode == kModePointToEnd) {
        ShowDigitalPaths(name, "");
    } else if (pathStartPart.empty()) {
        pathStartPart = name;
        ShowPrompt("Click the part where the paths end.");
    } else {
        const std::string start = pathStartPart;
        pathStartPart.clear();
        ShowPrompt("");
        ShowDigitalPaths(start, name);
    }
}

void CCirDraw::InstallDigitalPathCommands()
{
    OnCommand(kCmdShowAllPaths, [this](int) { ShowDigitalPaths("", ""); });
    OnUpdate(kCmdShowAllPaths, [this](platform::CommandUI& ui) {
        ui.Enable(document && document->nodeCount > 0 && Shell.analysisKind == -1 && !Shell.digitalPathDialogOpen);
    });
}

}  // namespace ob7
