/*
 * Groups a schematic's parts into items, adds up their quantity, power and cost, and writes the
 * result as a text table. CCirDraw::BillOfMaterials drives it: it gathers the user attribute
 * names, runs the dialog, builds the list of parts and hands that list to BillOfMaterialsText. The
 * parts come from the drawing itself or, with expansion, from the circuit read out of it. Dialog
 * and table share the column choices through BomColumns, which the dialog changes only on OK. The
 * list holds bare pointers to its parts, so their owners must live until the table is made.
 */
#include "schematic/bill_of_materials.h"

#include "foundation/time_stamp.h"
#include "ui/framework/shell_state.h"

#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/textfile.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/netlist_text_page.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/schematic_view.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/title_block.h"

#include <algorithm>
#include <deque>
#include <cstdarg>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kBomTemplate = 276, kIdExpandMacros = 1445, kIdFile = 1380, kIdBrowseFile = 1363;
// The seven column boxes use 1470 to 1476, directly below the three combos at 1477 to 1479, so
// another column needs new ids.
constexpr int kIdFirstColumn = 1470, kIdFirstExtra = 1477, kBomFilter = 10118;
const char* const kNone = "<none>";
constexpr size_t kExtraWidthLimit = 30;
constexpr int kNamesPerLine = 10;

// The lengths are compared first, since std::equal reads as many characters of b as a has.
bool SameTextNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

// A missing attribute reads as an empty text, so parts without a cost and parts with an empty one
// fall into the same item.
std::string AttrValue(const CircuitObject& part, int id)
{
    const AttrNode* a = part.FindAttr(id);
    return a ? a->value : std::string();
}

// The cast is there because FindAttrByName is not const; the part is only read. An empty name
// stands for an unused extra column.
std::string AttrNamed(const CircuitObject& part, const std::string& name)
{
    if (name.empty())
        return {};
    const AttrNode* a = const_cast<CircuitObject&>(part).FindAttrByName(name);
    return a ? a->value : std::string();
}

// Text that is empty or cannot be evaluated counts as 0, so one bad entry does not stop the
// totals.
double Number(const std::string& text)
{
    if (text.empty())
        return 0;
    int code = 0;
    const double v = EvalNumberOrExpression(text.c_str(), &code);
    return code ? 0 : v;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters. That is enough for single columns, but a list of part names
// can be longer and is appended to the output without it.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string ExtraName(const std::string& name) { return name == kNone ? std::string() : name; }

platform::DialogTemplate BomTemplate()
{
    platform::DialogTemplate t{kBomTemplate, "Bill Of Materials", {236, 150}, {
        {ControlKind::CheckBox, kIdExpandMacros, "Expand Macros/SUBCKTs.", Rect{8, 6, 140, 16}},
        {ControlKind::Static, 1381, "File", Rect{8, 24, 30, 34}},
        {ControlKind::Edit, kIdFile, "", Rect{32, 22, 176, 34}},
        {ControlKind::PushButton, kIdBrowseFile, "Browse...", Rect{180, 21, 228, 35}},
        {ControlKind::GroupBox, 1382, "Columns", Rect{8, 40, 228, 124}},
    }};
    // The order must match the on[] arrays in OnInitDialog and OnOK, as the boxes are tied to the
    // settings by position alone.
    const char* names[7] = {"Type", "Value", "Qnt", "Power", "Unit Cost", "Cost", "Parts"};
    for (int k = 0; k < 7; ++k) {
        // Four boxes to a row: box 5, "Cost", gets x = 14 + 52 = 66 and y = 52 + 14 = 66.
        const int x = 14 + (k % 4) * 52, y = 52 + (k / 4) * 14;
        t.controls.push_back({ControlKind::CheckBox, kIdFirstColumn + k, names[k], Rect{x, y, x + 50, y + 10}});
    }
    for (int k = 0; k < 3; ++k) {
        const int x = 14 + k * 70;
        t.controls.push_back({ControlKind::ComboList, kIdFirstExtra + k, "", Rect{x, 100, x + 66, 114}});
    }
    t.controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{124, 130, 174, 144}});
    t.controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{178, 130, 228, 144}});
    return t;
}

// Lets the user pick columns, file and expansion. The column choices are read from and stored in
// BomColumns, while file and expand stay members for the caller to read once DoModal has returned
// 1.
class CBomDlg : public CDialog2 {
public:
    CBomDlg(platform::Window* parent, std::string file, std::vector<std::string> userNames)
        : CDialog2(BomTemplate(), nullptr, parent), file(std::move(file)), userNames_(std::move(userNames))
    {
        OnCommand(kIdBrowseFile, [this](int) {
            // path goes in as the box's present text and comes back as the chosen file; unless the
            // dialog returns 1 the box is left alone.
            std::string path = ItemText(kIdFile);
            const std::string folder = std::filesystem::path(path).parent_path().string();
            if (FileSaveDialog(this, folder, path, kBomFilter, "Bill Of Materials", nullptr) == 1)
                SetItemText(kIdFile, path);
        });
    }
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        const BomSettings& s = BomColumns();
        const bool on[7] = {s.type, s.value, s.quantity, s.power, s.unitCost, s.cost, s.parts};
        for (int k = 0; k < 7; ++k)
            CheckButton(kIdFirstColumn + k, on[k] ? 1 : 0);
        SetItemText(kIdFile, file);
        for (int k = 0; k < 3; ++k) {
            AddString(kIdFirstExtra + k, kNone);
            for (const std::string& n : userNames_)
                AddString(kIdFirstExtra + k, n);
            const int at = s.extra[k].empty() ? -1 : FindStringExact(kIdFirstExtra + k, s.extra[k]);
            SetCurSel(kIdFirstExtra + k, at < 0 ? 0 : at);
        }
        return true;
    }
    void OnOK() override
    {
        // Settings are written here and nowhere else in the dialog, so leaving it by Cancel keeps
        // the earlier columns.
        BomSettings& s = BomColumns();
        bool* on[7] = {&s.type, &s.value, &s.quantity, &s.power, &s.unitCost, &s.cost, &s.parts};
        for (int k = 0; k < 7; ++k)
            *on[k] = IsButtonChecked(kIdFirstColumn + k) != 0;
        for (int k = 0; k < 3; ++k) {
            const int sel = CurSel(kIdFirstExtra + k);
            s.extra[k] = sel > 0 ? ItemString(kIdFirstExtra + k, sel) : std::string();
        }
        expand = IsButtonChecked(kIdExpandMacros) != 0;
        file = ItemText(kIdFile);
        EndDialogSavePos(1);
    }
    std::string file;
    bool expand = false;

private:
    std::vector<std::string> userNames_;
};

// A part of a subcircuit the program calls itself (the analog/digital interfaces and
// their supplies): no component of the board.
bool InsideProgramCall(const NetlistCircuit& c, const NetlistPart& p)
{
    for (int scope = p.scope, guard = 0; scope > 1 && guard < 1000; ++guard) {
        if (static_cast<size_t>(scope) >= c.scopeInfo.size())
            return false;
        const int owner = c.scopeInfo[static_cast<size_t>(scope)].ownerPart;
        if (owner < 0 || static_cast<size_t>(owner) >= c.parts.size())
            return false;
        const NetlistPart& call = c.parts[static_cast<size_t>(owner)];
        if (call.skipParamCheck)
            return true;
        scope = call.scope;
    }
    return false;
}

}  // namespace

// One object for the whole program, so the choices last from one bill to the next.
BomSettings& BomColumns()
{
    static BomSettings settings;
    return settings;
}

// Picks the attribute that tells parts of one type apart, which is also what the Value column
// prints. Macros go by file, subcircuits by name, types without a model or marked
// PSF_VALUE_PRINCIPAL by value, and those of domain 1 by timing model. Everything else goes by
// model.
int BomGroupAttribute(const CircuitObject& part, int type)
{
    int id = ATTR_MODEL;
    if (type == CT_MACRO)
        id = ATTR_FILE;
    else if (type == CT_SUBCKT)
        id = ATTR_NAME;
    else if (!IsValidComponentType(type) || ComponentTypeTable[type].modelType < 0 ||
             (ComponentTypeTable[type].pinSchemeFlags & PSF_VALUE_PRINCIPAL))
        id = ATTR_VALUE;
    else if (ComponentTypeTable[type].domain == 1)
        id = ATTR_TIMING_MODEL;
    // A part that lacks the chosen attribute is grouped by its type's first default attribute, or
    // by the second when the first is 0.
    if (!part.FindAttr(id) && IsValidComponentType(type)) {
        const int32_t* defaults = ComponentTypeTable[type].defaultAttrs;
        id = defaults[0] ? defaults[0] : defaults[1];
    }
    return id;
}

// Makes the heading, one line per item and the totals. Parts share an item when type, grouping
// attribute, cost and all chosen extra attributes agree, ignoring case.
std::string BillOfMaterialsText(const std::vector<BomPart>& parts, const BomSettings& s, const std::string& heading)
{
    std::string extra[3];
    int width[3] = {};
    for (int k = 0; k < 3; ++k) {
        extra[k] = ExtraName(s.extra[k]);
        if (extra[k].empty())
            continue;
        size_t w = extra[k].size();
        for (const BomPart& p : parts)
            w = std::max(w, AttrNamed(*p.part, extra[k]).size());
        // The column is as wide as its longest entry or heading, up to 30: the heading "Vendor"
        // with a longest value of 45 characters gives 30.
        width[k] = static_cast<int>(std::min(w, kExtraWidthLimit));
    }
    std::string out = "Bill of Materials\n" + heading + "\n\n";
    out += Format("%5s ", "Item");
    if (s.type)
        out += Format("%15s ", "Type");
    if (s.value)
        out += Format("%15s ", "Value");
    const char* numeric[4] = {"Qnt", "Power", "Unit Cost", "Cost"};
    const bool numericOn[4] = {s.quantity, s.power, s.unitCost, s.cost};
    for (int k = 0; k < 4; ++k)
        if (numericOn[k])
            out += Format("%10s ", numeric[k]);
    for (int k = 0; k < 3; ++k)
        if (!extra[k].empty())
            out += Format("%*.*s ", width[k], width[k], extra[k].c_str());
    if (s.parts)
        out += Format("%s ", "Parts");
    out += "\n";
    // Where a continued parts list starts.
    int indent = 6 + (s.type ? 16 : 0) + (s.value ? 16 : 0);
    for (int k = 0; k < 4; ++k)
        indent += numericOn[k] ? 11 : 0;
    for (int k = 0; k < 3; ++k)
        indent += extra[k].empty() ? 0 : width[k] + 1;

    std::vector<bool> listed(parts.size(), false);
    int item = 0, totalQuantity = 0;
    double totalPower = 0, totalCost = 0;
    // Going type by type puts the items in the order of the type table, whatever the order of the
    // parts. Blank parts and types with PNB_PIN_LETTER are not listed.
    for (int type = 1; type < kComponentTypeCount; ++type) {
        if (type == CT_BLANK || ComponentTypeTable[type].pinNameBase == PNB_PIN_LETTER)
            continue;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (listed[i] || parts[i].type != type)
                continue;
            const CircuitObject& first = *parts[i].part;
            const std::string value = AttrValue(first, BomGroupAttribute(first, type));
            const std::string cost = AttrValue(first, ATTR_COST);
            std::vector<size_t> members;
            // Starting at i is enough: all earlier parts of this type are already in an item. The
            // part at i matches itself, so members is never empty.
            for (size_t j = i; j < parts.size(); ++j) {
                if (listed[j] || parts[j].type != type)
                    continue;
                const CircuitObject& p = *parts[j].part;
                // Texts are compared, not numbers, so "1k" and "1000" make two items, and so do
                // costs of ".5" and "0.5".
                bool same = SameTextNoCase(AttrValue(p, BomGroupAttribute(p, type)), value) && SameTextNoCase(AttrValue(p, ATTR_COST), cost);
                for (int k = 0; k < 3 && same; ++k)
                    same = extra[k].empty() || SameTextNoCase(AttrNamed(p, extra[k]), AttrNamed(first, extra[k]));
                if (same) {
                    listed[j] = true;
                    members.push_back(j);
                }
            }
            double power = 0, sum = 0, unit = 0;
            std::string names;
            for (size_t m = 0; m < members.size(); ++m) {
                const CircuitObject& p = *parts[members[m]].part;
                power += Number(AttrValue(p, ATTR_POWER));
                // Costs within an item have the same text apart from case, so the last one read
                // serves as the unit cost. Three parts at .07 print 0.0700 as Unit Cost and 0.2100
                // as Cost.
                unit = Number(AttrValue(p, ATTR_COST));
                sum += unit;
                if (m > 0)
                    names += m % kNamesPerLine == 0 ? ",\n" + std::string(static_cast<size_t>(indent), ' ') : ",";
                names += parts[members[m]].name;
            }
            const int quantity = static_cast<int>(members.size());
            totalQuantity += quantity;
            totalPower += power;
            totalCost += sum;
            out += Format("%5d ", ++item);
            if (s.type)
                out += Format("%15s ", ComponentTypeTable[type].definitionName);
            if (s.value)
                out += Format("%15.15s ", value.c_str());
            if (s.quantity)
                out += Format("%10d ", quantity);
            if (s.power)
                out += Format("%10.2g ", power);
            if (s.unitCost)
                out += Format("%10.4f ", unit);
            if (s.cost)
                out += Format("%10.4f ", sum);
            for (int k = 0; k < 3; ++k)
                if (!extra[k].empty())
                    out += Format("%*.*s ", width[k], width[k], AttrNamed(first, extra[k]).c_str());
            if (s.parts)
                out += names;
            out += "\n";
        }
    }
    // "Total " is six characters wide like the Item column, and blanks stand in for columns that
    // have no total. The extra columns come after Cost and need no filling.
    out += "\nTotal ";
    if (s.type)
        out += Format("%16s", "");
    if (s.value)
        out += Format("%16s", "");
    if (s.quantity)
        out += Format("%10d ", totalQuantity);
    if (s.power)
        out += Format("%10.2g ", totalPower);
    if (s.unitCost)
        out += Format("%11s", "");
    if (s.cost)
        out += Format("%10.4f ", totalCost);
    return out + "\n";
}

// Runs the whole command, from the dialog to the written file. The view needs a document; a
// cancelled dialog, an empty file name or an output file the check turns down ends it before
// anything is read or written.
void CCirDraw::BillOfMaterials()
{
    CCirDraw& view = *this;
    if (!view.document)
        return;
    CircuitDocument& doc = *view.document;
    // The user-defined attribute names of the parts, in the order first met.
    std::vector<std::string> userNames;
    for (const auto& o : doc.objects)
        for (const AttrNode& a : o->attrs)
            if (a.id == 0 && std::none_of(userNames.begin(), userNames.end(), [&](const std::string& n) { return SameTextNoCase(n, a.Name()); }))
                userNames.push_back(a.Name());
    // The suggested file is the circuit's with its extension changed, "amp.cir" becoming
    // "amp.bom"; a circuit without a path uses the window title.
    std::filesystem::path file = doc.path.empty() ? std::filesystem::path(view.GetFrameTitle()) : std::filesystem::path(doc.path);
    file.replace_extension("bom");
    CBomDlg dialog(&view, file.string(), userNames);
    if (dialog.DoModal() != 1 || dialog.file.empty() || CheckOutputNotOpenDocument(dialog.file))
        return;
    // With expansion the parts of the macros and subcircuits are listed in their place.
    std::vector<BomPart> parts;
    // These live at function level because parts may point into expanded until the table is
    // written. The circuit is built on services and page, so it is declared after them and
    // destroyed first.
    std::unique_ptr<CircuitViewServices> services;
    std::unique_ptr<StringTextPage> page;
    std::unique_ptr<NetlistCircuit> circuit;
    // A deque keeps its elements in place when it grows at the end, so the pointers already stored
    // in parts stay valid; a vector could move them.
    std::deque<CircuitObject> expanded;
    if (dialog.expand) {
        view.SyncTextToDocument();
        services = std::make_unique<CircuitViewServices>(view);
        page = std::make_unique<StringTextPage>(view.GetFrameTitle(), SchematicStatementText(doc));
        circuit = std::make_unique<NetlistCircuit>(*services, *page);
        if (ReadSchematicCircuit(doc, *circuit) != 0)
            return;
        // A part out of a macro or subcircuit goes by its name within the part that holds
        // it (X1.R1): the plain names repeat in every copy. The bill reads the expanded
        // parts' attributes as objects of their own.
        for (const NetlistPart& p : circuit->parts)
            if (p.type != CT_MACRO && p.type != CT_SUBCKT && !InsideProgramCall(*circuit, p)) {
                CircuitObject& o = expanded.emplace_back();
                o.kind = p.object.kind;
                o.page = p.object.page;
                o.def = p.object.def;
                o.attrs = ToAttrNodes(p.object.attrs);
                parts.push_back({&o, p.type,
                                 p.scope > 1 ? GetScopedPartName(circuit->tables, p) : AttrValue(o, ATTR_PART)});
            }
    } else {
        // Without expansion a macro or subcircuit is a single part with its own cost and power.
        for (const auto& o : doc.objects)
            if (o->kind == OK_COMPONENT && o->def)
                parts.push_back({o.get(), o->def->type, AttrValue(*o, ATTR_PART)});
    }
    TextFile out;
    // The file is opened only after the parts have been collected, so a circuit that cannot be
    // read leaves an earlier bill as it was.
    if (out.OpenWrite(dialog.file.c_str()) != 0) {
        ReportMessage("PE", &view, out.error, dialog.file.c_str());
        return;
    }
    std::string heading = std::filesystem::path(doc.path.empty() ? view.GetFrameTitle() : doc.path).filename().string() +
                          " " + Macros.company + " " + Macros.user;
    // The date and time line, as the print stamp options ask for it.
    const int stampBits = Shell.operationalOptions ? *Shell.operationalOptions & (kStampDate | kStampTime) : 0;
    if (const std::string stamp = FormatTimeDateStamp(stampBits, true).substr(0, 100); !stamp.empty())
        heading += "\n" + stamp;
    out.WriteText(BillOfMaterialsText(parts, BomColumns(), heading).c_str());
    ReloadTextDocument(out, true);
}

}  // namespace ob7
