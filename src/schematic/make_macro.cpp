// Edit/Box/Make Macro: what the selection box holds becomes a macro. The boxed parts,
// drawings and the inside pieces of the wires go into a new circuit saved as the macro
// file, with a pin label wherever a connection crosses the box; a component of type
// Macro with the automatic box shape and one pin per crossing goes into "Macro.cmp";
// and a part of it takes the boxed objects' place. Everything is planned and checked
// before the circuit changes, so a refused macro leaves it as it was; the change itself
// is one "Make Macro" undo step of the source circuit.

#include "schematic/schematic_view.h"

#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "circuit/views/circuit_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "foundation/paths.h"
#include "foundation/time_stamp.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "netlist/component_def_cache.h"
#include "platform/file_dialog.h"
#include "schematic/graphic_geometry.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <cctype>
#include <strings.h>

namespace ob7 {

namespace {

constexpr int kIdMacroFile = 10, kIdBrowseMacro = 17225, kPinNameTemplate = 17226, kIdMacroPinNames = 100;
constexpr int kMsgWireOnBoxEdge = 12501, kMsgOverwriteComponent = 12502, kMsgBoxTooSmall = 12505;
constexpr int kMsgSameAsSource = 12516, kMsgBadExtension = 12517;

using platform::ControlKind;
using platform::Rect;

platform::DialogTemplate MakeMacroTemplate()
{
    return platform::DialogTemplate{kCmdMakeMacro, "Make Macro", {260, 64}, {
        {ControlKind::GroupBox, 101, "File", Rect{6, 4, 190, 40}},
        {ControlKind::Edit, kIdMacroFile, "", Rect{12, 18, 184, 30}},
        {ControlKind::PushButton, kIdBrowseMacro, "Browse...", Rect{12, 44, 70, 58}},
        {ControlKind::DefPushButton, 1, "OK", Rect{198, 6, 254, 20}},
        {ControlKind::PushButton, 2, "Cancel", Rect{198, 24, 254, 38}},
        {ControlKind::PushButton, 9, "Help", Rect{198, 42, 254, 56}},
    }};
}

platform::DialogTemplate PinNameTemplate()
{
    return platform::DialogTemplate{kPinNameTemplate, "Select a Pin Name", {200, 96}, {
        {ControlKind::ListBox, kIdMacroPinNames, "", Rect{6, 6, 130, 90}},
        {ControlKind::DefPushButton, 1, "OK", Rect{138, 6, 194, 20}},
        {ControlKind::PushButton, 2, "Cancel", Rect{138, 24, 194, 38}},
        {ControlKind::PushButton, 9, "Help", Rect{138, 42, 194, 56}},
    }};
}

RememberedPosition makeMacroPosition, pinNamePosition;

class CMakeMacroDlg : public CDialog2 {
public:
    CMakeMacroDlg(platform::Window* parent, std::string file)
        : CDialog2(MakeMacroTemplate(), &makeMacroPosition, parent), file(std::move(file))
    {
        OnCommand(kIdBrowseMacro, [this](int) {
            platform::FileDialogOptions options;
            options.title = "Make Macro";
            options.filters = {{"Macro Files", "*.mac"}, {"Circuit Files", "*.cir"}};
            options.fileName = ItemText(kIdMacroFile);
            options.folder = std::filesystem::path(options.fileName).parent_path().string();
            options.defaultExtension = "mac";
            options.confirmOverwrite = false;
            const std::string chosen = platform::RunSaveFileDialog(this, options);
            if (!chosen.empty())
                SetItemText(kIdMacroFile, chosen);
        });
    }
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        SetItemText(kIdMacroFile, file);
        return true;
    }
    void OnOK() override
    {
        file = Trimmed(ItemText(kIdMacroFile));
        EndDialogSavePos(1);
    }
    std::string file;
};

class CPinNameDlg : public CDialog2 {
public:
    CPinNameDlg(platform::Window* parent, std::vector<std::string> names)
        : CDialog2(PinNameTemplate(), &pinNamePosition, parent), names_(std::move(names)) {}
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        for (const std::string& n : names_)
            AddString(kIdMacroPinNames, n);
        SetCurSel(kIdMacroPinNames, 0);
        return true;
    }
    void OnOK() override
    {
        const int at = CurSel(kIdMacroPinNames);
        chosen = at >= 0 && at < static_cast<int>(names_.size()) ? at : -1;
        EndDialogSavePos(1);
    }
    int chosen = -1;

private:
    std::vector<std::string> names_;
};

bool OnBoxEdge(const Rect32& box, Point32 p)
{
    const bool inX = p.x >= box.left && p.x <= box.right, inY = p.y >= box.top && p.y <= box.bottom;
    return (inY && (p.x == box.left || p.x == box.right)) || (inX && (p.y == box.top || p.y == box.bottom));
}

bool InsideBox(const Rect32& box, Point32 p)
{
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// A ground or other one-pin part the box caught by its body while its pin lies outside:
// its connection is outside, so it stays there (moved, it would tie a pin of the macro to
// its own ground instead).
bool OnePinOutside(const CircuitObject& o, const Rect32& box)
{
    if (o.kind != OK_COMPONENT || !o.def || o.def->PinCount() != 1)
        return false;
    int32_t x, y;
    GetPinPosition(o, 0, x, y);
    return !InsideBox(box, {x, y});
}

// A wire that runs along an edge of the box for more than a point.
bool WireAlongBoxEdge(const CircuitObject& w, const Rect32& box)
{
    const int32_t x1 = std::min(w.coords[0], w.coords[2]), x2 = std::max(w.coords[0], w.coords[2]);
    const int32_t y1 = std::min(w.coords[1], w.coords[3]), y2 = std::max(w.coords[1], w.coords[3]);
    if (y1 == y2 && (y1 == box.top || y1 == box.bottom))
        return std::min(x2, box.right) > std::max(x1, box.left);
    if (x1 == x2 && (x1 == box.left || x1 == box.right))
        return std::min(y2, box.bottom) > std::max(y1, box.top);
    return false;
}

bool WireTouches(const CircuitObject& w, Point32 p)
{
    const int32_t x1 = std::min(w.coords[0], w.coords[2]), x2 = std::max(w.coords[0], w.coords[2]);
    const int32_t y1 = std::min(w.coords[1], w.coords[3]), y2 = std::max(w.coords[1], w.coords[3]);
    if (p.x < x1 || p.x > x2 || p.y < y1 || p.y > y2)
        return false;
    const int64_t cross = static_cast<int64_t>(w.coords[2] - w.coords[0]) * (p.y - w.coords[1]) -
                          static_cast<int64_t>(w.coords[3] - w.coords[1]) * (p.x - w.coords[0]);
    return cross == 0;
}

// How many of the objects connect at the point: wires through or ending at it, part pins on it.
int ConnectionsAt(const std::vector<const CircuitObject*>& objects, Point32 p)
{
    int count = 0;
    for (const CircuitObject* o : objects) {
        if (o->kind == OK_WIRE) {
            count += WireTouches(*o, p) ? 1 : 0;
        } else if (o->kind == OK_COMPONENT && o->def) {
            for (int k = 0; k < o->def->PinCount(); ++k) {
                int32_t x, y;
                GetPinPosition(*o, k, x, y);
                if (x == p.x && y == p.y) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// What becomes a pin of the macro: the point, its node in the source circuit and its kind.
struct MacroPin {
    Point32 at{};
    int node = 0;
    bool digital = false;
    std::string name;
    const GridText* label = nullptr;  // the source label whose text names it
};

// The ".MODEL" and ".DEFINE" lines of a text outside ".SUBCKT" ... ".ENDS" blocks, each
// with the "+" lines that continue it (without them the statement is cut short).
std::vector<std::string> ModelAndDefineLines(const std::string& text)
{
    std::vector<std::string> lines;
    bool inSubckt = false, copying = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string upper = UpperCased(line);
        if (Trimmed(line).rfind('+', 0) == 0) {
            if (copying)
                lines.push_back(line);
        } else {
            copying = false;
            if (upper.rfind(".SUBCKT ", 0) == 0)
                inSubckt = true;
            else if (upper == ".ENDS" || upper.rfind(".ENDS ", 0) == 0)
                inSubckt = false;
            else if (!inSubckt && (upper.rfind(".MODEL", 0) == 0 || upper.rfind(".DEFINE", 0) == 0)) {
                lines.push_back(line);
                copying = true;
            }
        }
        start = end + 1;
    }
    return lines;
}

bool HoldsModelOrDefine(const std::string& text)
{
    const std::string upper = UpperCased(Trimmed(text));
    return upper.rfind(".MODEL", 0) == 0 || upper.rfind(".DEFINE", 0) == 0;
}

}  // namespace

void CCirDraw::MakeMacro()
{
    if (!document || !HasBox() || IsTextFocus() || Shell.analysisKind != -1)
        return;
    CircuitDocument& doc = *document;
    const int page = ActivePage();
    const bool anySelected = std::any_of(doc.objects.begin(), doc.objects.end(), [&](const auto& o) {
        return o->page == page && (o->state & 1);
    });
    if (!anySelected)
        return;

    std::filesystem::path proposed = doc.path.empty() ? std::filesystem::path(GetFrameTitle()) : std::filesystem::path(doc.path);
    proposed.replace_extension("MAC");
    CMakeMacroDlg dialog(this, proposed.string());
    if (dialog.DoModal() != 1)
        return;
    SyncTextToDocument();
    NumberSchematicNodes(doc, true);

    // The checks of the name, each refusing the macro before anything changed.
    std::string file;
    if (CheckCircuitFileName(file, dialog.file) != 0) {
        ReportMessage("dE", static_cast<void*>(this), kMsgBadExtension);
        return;
    }
    if (!std::filesystem::path(dialog.file).parent_path().empty() && std::filesystem::path(file).parent_path().empty())
        file = (std::filesystem::path(dialog.file).parent_path() / file).string();
    else if (std::filesystem::path(file).is_relative() && !doc.path.empty())
        file = (std::filesystem::path(doc.path).parent_path() / file).string();
    const std::string ext = UpperCased(std::filesystem::path(file).extension().string());
    if (ext != ".CIR" && ext != ".MAC") {
        ReportMessage("dE", static_cast<void*>(this), kMsgBadExtension);
        return;
    }
    if (!doc.path.empty() && std::filesystem::weakly_canonical(file) == std::filesystem::weakly_canonical(doc.path)) {
        ReportMessage("dE", static_cast<void*>(this), kMsgSameAsSource);
        return;
    }
    const std::string name = GetFileTitle(file);
    ComponentDef* existing = FindComponentByName(name, nullptr, false);
    if (existing && strcasecmp(existing->name.c_str(), name.c_str()) != 0)
        existing = nullptr;
    if (existing && ReportMessage("dES", static_cast<void*>(this), kMsgOverwriteComponent,
                                  kStyleYesNo | kIconQuestion, name.c_str()) != kButtonYes)
        return;
    if (const CIODraw* open = FindOpenDocumentByPath(file); open && open->IsModified()) {
        CheckNameNotOpen(nullptr, file);
        return;
    }

    // The plan: what moves, what stays cut, where the pins are.
    const Rect32 box = BoxGrid();
    std::vector<CircuitObject*> moved;          // parts, drawings and wires wholly inside
    std::vector<std::pair<CircuitObject*, int>> cut;  // wires crossing the box, crossings
    std::vector<CircuitObject*> staying;        // one-pin parts the edge cut, pin outside
    for (auto& o : doc.objects) {
        if (o->page != page || !(o->state & 1))
            continue;
        if (OnePinOutside(*o, box)) {
            staying.push_back(o.get());
            continue;
        }
        if (o->kind != OK_WIRE) {
            moved.push_back(o.get());
            continue;
        }
        if (WireAlongBoxEdge(*o, box)) {
            ReportMessage("dE", static_cast<void*>(this), kMsgWireOnBoxEdge);
            return;
        }
        Point32 starts[3], ends[3];
        const int crossings = ClipWireToBox(*o, box, starts, ends);
        if (crossings == 0)
            moved.push_back(o.get());
        else if (crossings > 0)
            cut.push_back({o.get(), crossings});
    }

    auto macro = std::make_unique<CircuitDocument>();
    macro->appearance = doc.appearance;
    std::vector<const CircuitObject*> inside, outside;
    for (CircuitObject* o : moved) {
        auto copy = std::make_unique<CircuitObject>(*o);
        copy->page = 0;
        copy->state &= ~1;
        inside.push_back(copy.get());
        macro->objects.push_back(std::move(copy));
    }
    // Each crossing wire: its inside piece into the macro, its outside pieces stay.
    struct OutsidePiece {
        CircuitObject* wire;
        Point32 start, end;
    };
    std::vector<OutsidePiece> outsidePieces;
    for (auto [w, crossings] : cut) {
        Point32 starts[3], ends[3];
        ClipWireToBox(*w, box, starts, ends);
        auto piece = std::make_unique<CircuitObject>(*w);
        piece->page = 0;
        piece->state &= ~1;
        const int in = 1;
        piece->coords[0] = starts[in].x, piece->coords[1] = starts[in].y;
        piece->coords[2] = ends[in].x, piece->coords[3] = ends[in].y;
        inside.push_back(piece.get());
        macro->objects.push_back(std::move(piece));
        outsidePieces.push_back({w, starts[0], ends[0]});
        if (crossings == 2)
            outsidePieces.push_back({w, starts[2], ends[2]});
    }
    std::set<const CircuitObject*> leaving(moved.begin(), moved.end());
    for (auto& [w, crossings] : cut)
        leaving.insert(w);
    std::vector<CircuitObject> outsideCopies;  // the source's connections after the change
    outsideCopies.reserve(outsidePieces.size());
    for (const OutsidePiece& p : outsidePieces) {
        outsideCopies.push_back(*p.wire);
        CircuitObject& c = outsideCopies.back();
        c.coords[0] = p.start.x, c.coords[1] = p.start.y, c.coords[2] = p.end.x, c.coords[3] = p.end.y;
    }
    for (const auto& o : doc.objects)
        if (o->page == page && !leaving.count(o.get()))
            outside.push_back(o.get());
    for (const CircuitObject& c : outsideCopies)
        outside.push_back(&c);

    // Pin points: the ends of moved wires on the box, and pins of moved parts on or
    // outside it, in the order met.
    std::vector<MacroPin> pins;
    auto consider = [&](Point32 p, int node, bool digital) {
        for (const MacroPin& q : pins)
            if (q.at == p)
                return;
        if (ConnectionsAt(inside, p) >= 2)
            return;
        if (ConnectionsAt(outside, p) == 0 && !OnBoxEdge(box, p))
            return;
        pins.push_back({p, node, digital, {}, nullptr});
    };
    auto digitalPinAt = [&](Point32 p) {
        for (const CircuitObject* o : inside)
            if (o->kind == OK_COMPONENT && o->def)
                for (int k = 0; k < o->def->PinCount(); ++k) {
                    int32_t x, y;
                    GetPinPosition(*o, k, x, y);
                    if (x == p.x && y == p.y && IsDigitalPin(*o, k) == 1)
                        return true;
                }
        return false;
    };
    for (const CircuitObject* o : inside) {
        if (o->kind == OK_WIRE) {
            const Point32 ends[2] = {{o->coords[0], o->coords[1]}, {o->coords[2], o->coords[3]}};
            for (int e = 0; e < 2; ++e)
                if (OnBoxEdge(box, ends[e]))
                    consider(ends[e], o->pinNodes.empty() ? 0 : o->pinNodes[0], digitalPinAt(ends[1 - e]));
        } else if (o->kind == OK_COMPONENT && o->def) {
            for (int k = 0; k < o->def->PinCount(); ++k) {
                int32_t x, y;
                GetPinPosition(*o, k, x, y);
                const Point32 p{x, y};
                if (!InsideBox(box, p) || OnBoxEdge(box, p))
                    consider(p, k < static_cast<int>(o->pinNodes.size()) ? o->pinNodes[k] : 0, IsDigitalPin(*o, k) == 1);
            }
        }
    }

    // Pin names from the node labels of the source page on each pin's node.
    for (MacroPin& pin : pins) {
        std::vector<const GridText*> labels;
        for (const auto& t : doc.gridTexts)
            if (t->page == page && pin.node > 0 && t->node == pin.node && !InsideBox(box, {t->x, t->y}) )
                labels.push_back(t.get());
        if (labels.size() == 1) {
            pin.label = labels[0];
        } else if (labels.size() > 1) {
            std::vector<std::string> texts;
            for (const GridText* t : labels)
                texts.push_back(t->text);
            CPinNameDlg choose(this, texts);
            if (choose.DoModal() == 1 && choose.chosen >= 0)
                pin.label = labels[static_cast<size_t>(choose.chosen)];
        }
        if (pin.label)
            pin.name = pin.label->text;
    }
    int number = 1;
    for (size_t i = 0; i < pins.size(); ++i) {
        auto taken = [&](const std::string& n) {
            for (size_t j = 0; j < pins.size(); ++j)
                if (j != i && strcasecmp(pins[j].name.c_str(), n.c_str()) == 0 && (j < i || !pins[j].name.empty()))
                    return true;
            return false;
        };
        if (!pins[i].name.empty() && !taken(pins[i].name))
            continue;
        do
            pins[i].name = "Pin" + std::to_string(number++);
        while (taken(pins[i].name));
    }

    // The box of the outline: the source box at the origin, 2 grid units in on every
    // side that carries a pin.
    const int32_t width = box.right - box.left, height = box.bottom - box.top;
    int32_t inset[4] = {};
    for (const MacroPin& p : pins) {
        if (p.at.x <= box.left) inset[0] = 2;
        if (p.at.y <= box.top) inset[1] = 2;
        if (p.at.x >= box.right) inset[2] = 2;
        if (p.at.y >= box.bottom) inset[3] = 2;
    }
    const int16_t outline[4] = {static_cast<int16_t>(inset[0]), static_cast<int16_t>(inset[1]),
                                static_cast<int16_t>(width - inset[2]), static_cast<int16_t>(height - inset[3])};
    if (outline[2] <= outline[0] || outline[3] <= outline[1]) {
        ReportMessage("dE", static_cast<void*>(this), kMsgBoxTooSmall);
        return;
    }

    // The macro circuit: pin labels, the selected grid texts, the models and defines,
    // and its title.
    for (const MacroPin& p : pins)
        macro->AddGridText(p.name, p.at.x, p.at.y);
    std::set<const GridText*> textsLeaving;
    for (const auto& t : doc.gridTexts) {
        if (t->page != page)
            continue;
        // A selected text whose point lies outside the box (a label the box's edge
        // touched) names a node of the source only: it stays there.
        if ((t->state & 1) && InsideBox(box, {t->x, t->y})) {
            auto copy = std::make_unique<GridText>(*t);
            copy->page = 0;
            copy->state &= ~1;
            macro->gridTexts.push_back(std::move(copy));
            if (t->x > box.left && t->x < box.right && t->y > box.top && t->y < box.bottom)
                textsLeaving.insert(t.get());
        } else if (HoldsModelOrDefine(t->text)) {
            auto copy = std::make_unique<GridText>(*t);
            copy->page = 0;
            macro->gridTexts.push_back(std::move(copy));
        }
    }
    for (const std::string& line : ModelAndDefineLines(doc.text))
        macro->text += line + "\n";
    std::string title = name + " Macro";
    const int stampBits = Shell.operationalOptions ? *Shell.operationalOptions & (kStampDate | kStampTime) : 0;
    if (const std::string stamp = FormatTimeDateStamp(stampBits, false); !stamp.empty())
        title += "\r\nCreated on " + stamp;
    const int titleLines = title.find('\n') == std::string::npos ? 1 : 2;
    macro->AddGridText(title, 1, 2 * titleLines + 2);
    macro->NoteDrawingChange();
    NumberSchematicNodes(*macro, true);

    // The definition: the existing one cleared and reused, else a new one in "Macro.cmp".
    ComponentDef* def = existing;
    ComponentLibrary* library = nullptr;
    bool made = false;
    if (def) {
        library = FindLibraryOfComponent(def);
        const std::string keptName = def->name;
        const int16_t group = def->group;
        *def = ComponentDef{};
        def->name = keptName;
        def->group = group;
    } else {
        const int index = FindOrLoadComponentLibrary("Macro.cmp");
        if (index < 0) {
            ReportMessage("dE", static_cast<void*>(this), 15002);
            return;
        }
        library = &ComponentLibraryTable()[static_cast<size_t>(index)];
        def = library->Add();
        def->name = name;
        if (ComponentGroup* group = library->MakeGroupPath("Macros"))
            def->group = group->number;
        made = true;
    }
    def->type = CT_MACRO;
    def->mask = CM_ASSIGN_NAME;
    SetComponentShape(*def, AutoMacroShape);
    std::copy(std::begin(outline), std::end(outline), def->macroBox);
    const int16_t labelOffsets[4] = {24, 24, -24, 24};
    std::copy(std::begin(labelOffsets), std::end(labelOffsets), def->labelOffsets);
    SetPinCount(*def, static_cast<int>(pins.size()));
    for (size_t i = 0; i < pins.size(); ++i) {
        SetPinName(*def, static_cast<int>(i), pins[i].digital ? 'd' : 'a', pins[i].name);
        def->pins[i].x = static_cast<int16_t>(pins[i].at.x - box.left);
        def->pins[i].y = static_cast<int16_t>(pins[i].at.y - box.top);
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    if (int failed = SaveCircuitDocument(*macro, file)) {
        ReportMessage("dE", static_cast<void*>(this), failed, file.c_str());
        if (made)
            library->components.pop_back();
        return;
    }
    if (library) {
        if (int failed = library->Write(kComponentFileVersion))
            ReportMessage("AE", failed, library->fileName.c_str());
        BuildComponentIndex(*library, -1, true);
    }
    ClearComponentDefCache();

    // The source circuit, as one undo step: the boxed objects out, the outside pieces of
    // the cut wires kept, the macro's part in their place.
    BeginEditUndo("Make Macro");
    for (auto& [w, crossings] : cut) {
        Point32 starts[3], ends[3];
        ClipWireToBox(*w, box, starts, ends);
        w->coords[0] = starts[0].x, w->coords[1] = starts[0].y, w->coords[2] = ends[0].x, w->coords[3] = ends[0].y;
        w->state &= ~1;
        if (crossings == 2) {
            CircuitObject copy = *w;
            CircuitObject& piece = doc.AddWire(starts[2].x, starts[2].y, ends[2].x, ends[2].y, page);
            piece = copy;
            piece.coords[0] = starts[2].x, piece.coords[1] = starts[2].y, piece.coords[2] = ends[2].x, piece.coords[3] = ends[2].y;
        }
    }
    for (CircuitObject* o : staying)
        o->state &= ~1;
    std::set<const CircuitObject*> movedSet(moved.begin(), moved.end());
    std::erase_if(doc.objects, [&](const auto& o) { return movedSet.count(o.get()) > 0; });
    for (auto& t : doc.gridTexts)
        if (t->page == page)
            t->state &= ~1;
    std::erase_if(doc.gridTexts, [&](const auto& t) { return textsLeaving.count(t.get()) > 0; });
    CircuitObject& part = doc.AddPart(def, box.left, box.top, page);
    ApplyDefaultAttrs(part, GatherPlacementDefaults(part));
    AssignPartName(part);
    AttrNode& fileAttr = SetPartAttr(doc, part, ATTR_FILE, GetFileNameAndExtension(file));
    fileAttr.flags |= AF_SHOW_VALUE;
    fileAttr.SetOffset(8 * 4, 32);
    part.state |= 1;
    doc.NoteDrawingChange();
    ++doc.changeCount;
    OnDocumentChanged();
    NumberSchematicNodes(doc, true);
    Invalidate();

    int code = 0;
    if (!ReloadOpenDocumentByPath(file))
        OpenCircuitFile(file, 1, 0x80, code);
}

}  // namespace ob7
