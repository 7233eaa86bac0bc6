// The circuit-board translation: the package and gate checks, the package look-ups of
// the parts, and the walk over the nets that the formats share. The line formats are the
// writers' own (pcb_formats.cpp).

#include "netlist/export/pcb_netlist.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "libraries/package.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/export/pcb_writer.h"
#include "netlist/export/spice_export.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

const char* PcbFormatExtension(int format) { return format == kPcbPads ? "ASC" : "NET"; }

// Collects the indexes of the main circuit's exported parts (scope 1). The look-ups and net walks
// use these indexes, so the order of c.parts must not change while the writer lives.
PcbNetlistWriter::PcbNetlistWriter(NetlistCircuit& c, int formatCode)
    : c_(c), format_(formatCode), names_(c, SpiceExportSettings{kDialectPSpice}) {
    AssignSpiceNames(names_);
    // The interface and supply calls the program inserts between analog and digital
    // parts are no components on a board.
    for (size_t i = 0; i < c.parts.size(); ++i)
        if (c.parts[i].scope == 1 && IsExportedPart(c.parts[i]) && !IsInsertedByProgram(c.parts[i]))
            parts_.push_back(static_cast<int>(i));
}

// Trimming makes an attribute of blanks count as empty, which the callers' empty() tests rely on.
std::string PcbNetlistWriter::Attr(int part, int id) const { return TrimText(PartAttr(Part(part), id)); }

// Each call marks the log as worth showing; Translate clears that mark again after the head line.
void PcbNetlistWriter::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_ += VFmt(format, args);
    va_end(args);
    logged_ = true;
}

void PcbNetlistWriter::Out(const std::string& text) { out_ += text; }

namespace {

// A package belongs to a part's definition by the definition's name: a circuit file
// carries copies of the definitions it uses.
bool PackageOf(const Package& k, const ComponentDef* def) { return def && EqualNoCase(k.ComponentName(), def->name); }

}  // namespace

// Tries four matches in falling priority: the PACKAGE attribute, MODEL, NAME, then the
// definition's own name. A value that matches nothing falls through to the next, and nullptr means
// none fitted. The result points into the package list, and CheckComponents compares these
// pointers to tell whether two gates share a package.
const Package* PcbNetlistWriter::FindPackageForPart(int part) const {
    const NetlistPart& p = Part(part);
    const ComponentDef* def = p.object.def;
    std::vector<Package>& list = PackageList();
    const std::string package = Attr(part, ATTR_PACKAGE), model = Attr(part, ATTR_MODEL), name = Attr(part, ATTR_NAME);
    if (!package.empty())
        for (const Package& k : list)
            if (PackageOf(k, def) && EqualNoCase(k.name, package)) return &k;
    // Here the package may belong to another definition, one named like the model: a part drawn
    // with a generic transistor can take the package of a specific one. Type, pin count and both
    // data fields must agree, because the package maps pins by their index in the definition.
    if (!model.empty() && def)
        for (const Package& k : list)
            if (k.component && k.component->type == def->type && k.component->PinCount() == def->PinCount() &&
                k.component->data1 == def->data1 && k.component->data2 == def->data2 && EqualNoCase(k.component->name, model))
                return &k;
    if (!name.empty())
        for (const Package& k : list)
            if (PackageOf(k, def) && EqualNoCase(k.name, name)) return &k;
    if (def)
        for (const Package& k : list)
            if (PackageOf(k, def) && EqualNoCase(k.name, def->name)) return &k;
    return nullptr;
}

std::string PcbNetlistWriter::PatternName(int part) const {
    const Package* k = FindPackageForPart(part);
    if (!k) return std::string();
    // The order must follow the format codes, kAccelCode 0 to kPadsCode 3, since format_ is the
    // index.
    const std::string* names[] = {&k->accelName, &k->orcadName, &k->protelName, &k->padsName};
    const std::string& chosen = *names[format_];
    return chosen.empty() ? k->name : chosen;
}

// Finds the package entry for a pin index of the definition. The flag is only ever set here, so
// the caller must start it at false.
const PackagePin* PcbNetlistWriter::FindPackagePin(const Package& k, int part, int pin, bool* unmapped) const {
    const std::string gate = Attr(part, ATTR_GATE);
    for (const PackagePin& e : k.pins) {
        if (e.componentPin == -1) *unmapped = true;
        if (e.componentPin != pin) continue;
        // In a multi-gate package an entry marked '*' serves all gates; any other must equal the
        // first character of the part's GATE. A simple package ignores the gate.
        if (!k.complex || e.gate == '*' || (!gate.empty() && e.gate == gate[0])) return &e;
    }
    return nullptr;
}

// Gives the footprint's pin name, or an empty string, on which WritePinsOnNode leaves the pin out
// of the net.
std::string PcbNetlistWriter::PackagePinName(const Package& k, int part, int pin) {
    bool unmapped = false;
    if (const PackagePin* e = FindPackagePin(k, part, pin, &unmapped)) return e->boardName;
    // A package with an entry for component pin -1 is known to have unmapped pins, so a missing
    // pin is logged only when no such entry was met.
    if (!unmapped) {
        const ComponentDef* def = Part(part).object.def;
        const std::string component = def ? def->name : std::string();
        const std::string pinName = def ? GetPinName(*def, pin) : std::string();
        const std::string gate = Attr(part, ATTR_GATE);
        if (k.complex)
            Log("Translate Error Component:Component %s Gate=%c Pin %s not found in package library\n", component.c_str(),
                gate.empty() ? ' ' : gate[0], pinName.c_str());
        else
            Log("Translate Error:Component %s Pin %s not found in package library\n", component.c_str(), pinName.c_str());
    }
    return std::string();
}

// Gates of one device share its COMPNAME as their reference; a part without one goes by its PART
// name.
std::string PcbNetlistWriter::RefName(int part) const {
    const std::string compname = Attr(part, ATTR_COMPNAME);
    return compname.empty() ? Attr(part, ATTR_PART) : compname;
}

// True when an earlier part has the same COMPNAME, so a device can be listed once, at its first
// gate. With COMPNAMEs U1, U1, U2 the answers are false, true, false.
bool PcbNetlistWriter::IsLaterGate(int part) const {
    const std::string compname = Attr(part, ATTR_COMPNAME);
    if (compname.empty()) return false;
    for (int q : parts_) {
        if (q == part) return false;
        if (EqualNoCase(Attr(q, ATTR_COMPNAME), compname)) return true;
    }
    return false;
}

std::vector<int> PcbNetlistWriter::GatesOf(int part) const {
    std::vector<int> gates{part};
    const std::string compname = Attr(part, ATTR_COMPNAME);
    if (compname.empty()) return gates;
    bool after = false;
    for (int q : parts_) {
        if (after && EqualNoCase(Attr(q, ATTR_COMPNAME), compname)) gates.push_back(q);
        // Set after the test above, so the part itself, already first in the list, is not added
        // twice.
        after = after || q == part;
    }
    return gates;
}

void PcbNetlistWriter::WarnNoPackage(int part) { Log("Warning '%s' has no Package\n", Attr(part, ATTR_PART).c_str()); }

// Runs through all parts without stopping at the first problem, so one log names them all. A part
// without a package is no failure by itself.
int PcbNetlistWriter::CheckComponents() {
    bool failed = false;
    for (size_t i = 0; i < parts_.size(); ++i) {
        const int part = parts_[i];
        const Package* k = FindPackageForPart(part);
        const std::string name = Attr(part, ATTR_PART), gate = Attr(part, ATTR_GATE), compname = Attr(part, ATTR_COMPNAME);
        if (k && k->complex) {
            // Takes a text of any length that begins with A to Z, or any single character: "A",
            // "A1" and "1" pass, while an empty value and "12" fail.
            if (!((gate.size() >= 1 && gate[0] >= 'A' && gate[0] <= 'Z') || gate.size() == 1)) {
                Log("Bad Gate value '%s' for '%s'.\n", gate.c_str(), name.c_str());
                failed = true;
            }
            if (compname.empty()) {
                Log("missing COMPNAME value '%s'\n", name.c_str());
                failed = true;
            }
        }
        if (compname.empty()) continue;
        // Comparing with earlier parts only reports each pair once.
        for (size_t j = 0; j < i; ++j) {
            const int earlier = parts_[j];
            if (!EqualNoCase(Attr(earlier, ATTR_COMPNAME), compname)) continue;
            const Package* other = FindPackageForPart(earlier);
            // A packaged part and an unpackaged one under the same COMPNAME differ here too; two
            // unpackaged ones pass both tests.
            if (other != k) {
                Log("'%s' and '%s' must have the same Package\n", name.c_str(), Attr(earlier, ATTR_PART).c_str());
                failed = true;
            } else if (k && EqualNoCase(Attr(earlier, ATTR_GATE), gate)) {
                Log("'%s' and '%s' can't have the same GATE '%s' for COMPNAME '%s'\n", name.c_str(),
                    Attr(earlier, ATTR_PART).c_str(), gate.c_str(), compname.c_str());
                failed = true;
            }
        }
    }
    return failed ? kMsgReported : 0;
}

int PcbNetlistWriter::DrawnNode(int part, size_t pin) const {
    const std::vector<int32_t>& nodes = DrawnPinNodes(c_, part);
    return pin < nodes.size() ? nodes[pin] : -1;
}

// The nets are the schematic's own nodes: a labelled node goes by its label, as the SPICE
// export names it, any other by its number in the drawing.
std::string PcbNetlistWriter::NetName(int node) {
    // Node 0 is ground; a number outside the drawing's table is treated the same way.
    if (node <= 0 || node >= static_cast<int>(c_.drawnNodeEntries.size())) return "0";
    const int entry = c_.drawnNodeEntries[static_cast<size_t>(node)];
    if (entry >= 0 && entry < static_cast<int>(c_.nodes.entries.size())) {
        const NodeEntry& e = c_.nodes.entries[static_cast<size_t>(entry)];
        const std::string name = NodeNameForExport(names_, e.number, 1, e.kind == 1 ? 1 : 0);
        // A name that begins with a digit is a node number rather than a label, so the drawing's
        // own number is used instead.
        if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) return name;
    }
    return std::to_string(node);
}

// Goes from the name to the compiled node number, then back to the first drawn node whose entry
// has that number. Ground is 0 even when no drawn node carries it; an unknown name, or a node that
// is not on the drawing, gives -1.
int PcbNetlistWriter::DrawnNodeOfName(const std::string& name) const {
    const int compiled = FindNodeByName(c_, UpperText(name), 1);
    for (size_t n = 1; compiled >= 0 && n < c_.drawnNodeEntries.size(); ++n) {
        const int entry = c_.drawnNodeEntries[n];
        if (entry >= 0 && c_.nodes.entries[static_cast<size_t>(entry)].number == compiled) return static_cast<int>(n);
    }
    return compiled == 0 ? 0 : -1;
}

bool PcbNetlistWriter::HasOptionalNodes(int part) const {
    const NetlistPart& p = Part(part);
    return p.type == CT_SUBCKT || ComponentTypeTable[p.type].domain == 1;
}

// A subcircuit call names the node of each optional pin in its "$.O" attribute; a
// digital part's supply pins, the first power and the second ground, are on the nodes
// its POWER NODE and GROUND NODE name.
std::string PcbNetlistWriter::OptionalNodeName(int part, const Package& k, int optional) const {
    if (optional < 0 || optional >= static_cast<int>(k.otherNames.size())) return std::string();
    std::string value;
    if (Part(part).type == CT_SUBCKT) {
        const std::string attr = "$.O " + k.otherNames[static_cast<size_t>(optional)];
        value = TrimText(PartAttrByName(const_cast<NetlistPart&>(Part(part)), attr));
    } else if (optional < 2) {
        value = Attr(part, optional == 0 ? ATTR_POWER_NODE : ATTR_GROUND_NODE);
        // An unnamed supply goes to the global digital power or ground node. Further optional pins
        // of a digital part keep an empty name and are left out of the nets.
        if (value.empty()) value = optional == 0 ? "$G_DPWR" : "$G_DGND";
    }
    std::string substituted;
    // When the substitution fails, the name stays as it was written.
    if (!value.empty() && SubstituteDefines(c_.tables, substituted, 1, value, false) == 0) value = TrimText(substituted);
    return value;
}

void PcbNetlistWriter::WriteNetHeader(const std::string& name) { (void)name; }

void PcbNetlistWriter::WriteNetPin(int part, const std::string& packagePin, const std::string& componentPin) {
    const std::string text = FormatPin(part, packagePin, componentPin);
    // Calls are counted, including those whose text is empty or already in the net, so a PADS line
    // can hold fewer than five pins.
    ++pinsOnLine_;
    if (!text.empty() && pinsWritten_.find("\n" + text) == std::string::npos) {
        Out(text);
        pinsWritten_ += "\n" + text;
    }
    // Resetting the count tells WriteNetEnd whether a line is still open: seven pins give lines of
    // five and two, and exactly five leave no blank line behind.
    if (format_ == kPadsCode && pinsOnLine_ % 5 == 0) {
        Out("\n");
        pinsOnLine_ = 0;
    }
}

void PcbNetlistWriter::WriteNetEnd() {
    switch (format_) {
    case kAccelCode: Out("  )\n"); break;
    case kProtelCode: Out(")\n"); break;
    case kPadsCode:
        if (pinsOnLine_) Out("\n");
        break;
    default: break;
    }
}

// Scans every part for each node, ordinary pins first, then the optional pins that
// CollectOptionalPins resolved to this node.
void PcbNetlistWriter::WritePinsOnNode(int node) {
    for (int part : parts_) {
        const Package* k = FindPackageForPart(part);
        if (!k) continue;
        const NetlistPart& p = Part(part);
        const size_t pins = DrawnPinNodes(c_, part).size();
        for (size_t pin = 0; pin < pins; ++pin)
            if (DrawnNode(part, pin) == node) {
                const std::string board = PackagePinName(*k, part, static_cast<int>(pin));
                if (!board.empty())
                    WriteNetPin(part, board, p.object.def ? GetPinName(*p.object.def, static_cast<int>(pin)) : std::string());
            }
    }
    for (const OptionalPin& o : optionalPins_)
        if (o.node == node && node >= 0) WriteNetPin(o.part, o.board, o.name);
}

void PcbNetlistWriter::WriteNet(int node, const std::string& name) {
    pinsWritten_.clear();
    pinsOnLine_ = 0;
    WriteNetHeader(name == "0" ? std::string("GND") : name);
    WritePinsOnNode(node);
    WriteNetEnd();
}

void PcbNetlistWriter::CollectOptionalPins() {
    optionalPins_.clear();
    for (int part : parts_) {
        const Package* k = FindPackageForPart(part);
        const ComponentDef* def = Part(part).object.def;
        if (!k || !HasOptionalNodes(part) || !def) continue;
        for (const PackagePin& e : k->pins) {
            // Package entries numbered from the definition's pin count upwards are optional pins:
            // with 3 pins, component pin 4 is optional pin 1, the second in otherNames. Lower
            // numbers, -1 included, are skipped.
            const int optional = e.componentPin - def->PinCount();
            if (e.componentPin < def->PinCount()) continue;
            if (optional >= static_cast<int>(k->otherNames.size())) {
                Log("DumpOptionalNode Error %d\n", optional);
                continue;
            }
            const std::string net = OptionalNodeName(part, *k, optional);
            if (!net.empty())
                optionalPins_.push_back({part, e.boardName, k->otherNames[static_cast<size_t>(optional)], net,
                                         DrawnNodeOfName(net)});
        }
    }
}

// Gives the name under which WriteNets heads the net, including GND for ground, so a format can
// refer to it elsewhere.
std::string PcbNetlistWriter::OptionalNetName(const std::string& name) {
    const int node = DrawnNodeOfName(name);
    if (node < 0) return name;
    const std::string net = NetName(node);
    return net == "0" ? std::string("GND") : net;
}

// Optional and supply pins on a node of the drawing join its net; those on a node the
// drawing does not have make nets of their own, first.
void PcbNetlistWriter::WriteNets() {
    // Must come first: the loop below and WritePinsOnNode both read the collected list.
    CollectOptionalPins();
    std::vector<std::string> written;
    for (const OptionalPin& o : optionalPins_) {
        // Pins on a drawn node count as done here, since the node loop below writes them. The
        // others are grouped by name without regard to case, under the spelling of the first.
        bool done = o.node >= 0;
        for (const std::string& w : written) done = done || EqualNoCase(w, o.net);
        if (done) continue;
        written.push_back(o.net);
        pinsWritten_.clear();
        pinsOnLine_ = 0;
        WriteNetHeader(o.net);
        for (const OptionalPin& q : optionalPins_)
            if (q.node < 0 && EqualNoCase(q.net, o.net)) WriteNetPin(q.part, q.board, q.name);
        WriteNetEnd();
    }
    // The lower bound of 1 writes the ground net even for a drawing without nodes.
    for (int node = 0; node < std::max<int>(1, static_cast<int>(c_.drawnNodeEntries.size())); ++node)
        WriteNet(node, NetName(node));
}

namespace {

// Numbers each letter from 1. Types without a printable letter share the count of X. COMPNAME is
// untouched, so RefName still gives a device's old reference.
void RenameParts(NetlistCircuit& c) {
    std::map<char, int> counters;
    for (NetlistPart& p : c.parts) {
        if (p.scope != 1 || !IsExportedPart(p)) continue;
        const int letter = ComponentTypeTable[p.type].letter;
        const char l = letter > ' ' ? static_cast<char>(letter) : 'X';
        p.object.SetAttr(ATTR_PART, Fmt("%c%d", l, ++counters[l]));
    }
}

}  // namespace

int PcbNetlistWriter::Translate(CircuitDocument& doc, const std::string& title, int format, const std::string& pathIn,
                                bool renameParts, PcbTranslation* result) {
    std::string path = TrimText(pathIn);
    if (path.empty()) return 0;
    const size_t dot = FindExtensionDot(path);
    // The log takes the netlist's name with this extension and would overwrite it.
    if (dot != std::string::npos && EqualNoCase(path.substr(dot + 1), "ERR")) {
        SetPendingMessageText("File Name can't have an Extension of 'ERR'.");
        ReportMessage("AE", kMsgPending);
        return kMsgReported;
    }
    std::string logPath = path;
    ReplaceFileExtension(logPath, "ERR");
    ExportCircuitServices services(title);
    StringTextPage page(doc.path, SchematicStatementText(doc));
    NetlistCircuit c(services, page);
    c.exporting = true;
    // A program-wide flag, needed for the read alone; a return added before it is cleared would
    // leave it set for later work.
    NetlistTranslateMode = true;
    int code = ReadSchematicCircuit(doc, c);
    NetlistTranslateMode = false;
    // Renaming comes before the writer is made, because its constructor assigns the export names.
    if (!code && renameParts) RenameParts(c);
    // Made even after a failed read, since the log file is written in either case.
    std::unique_ptr<PcbNetlistWriter> writer = MakePcbWriter(c, format, title, doc.path);
    writer->Log("PCB File:%s\n", path.c_str());
    writer->ClearLogged();
    bool written = false;
    if (!code) {
        // A failed check leaves any existing netlist file untouched and still returns 0; the log
        // and the result's written flag tell of it.
        if (writer->CheckComponents() == 0) {
            writer->Write();
            written = true;
        }
    } else if (code != kMsgReported) {
        ReportMessage("E", code);
    }
    // From here on only the writer's texts may be used; its look-ups need the circuit that is
    // cleared here.
    ClearCompiledCircuit(c, kClearWholeCompile);
    if (written) {
        TextFile out;
        if (int open = out.OpenWrite(path.c_str())) {
            SetPendingMessageText(path.c_str());
            ReportMessage("AE", open);
            return kMsgReported;
        }
        out.WriteText(writer->Output().c_str());
        CloseExportFile(out);
    }
    // The log is shown when it holds anything beyond its head.
    TextFile log;
    if (int open = log.OpenWrite(logPath.c_str())) {
        SetPendingMessageText(logPath.c_str());
        ReportMessage("AE", open);
        return kMsgReported;
    }
    log.WriteText(writer->LogText().c_str());
    // CloseExportFile hands the file to the viewer when one is set; a log with only its head is
    // closed quietly.
    if (writer->Logged()) CloseExportFile(log);
    else log.Close();
    if (result) {
        result->netlist = writer->Output();
        result->log = writer->LogText();
        result->logged = writer->Logged();
        result->written = written;
    }
    return code ? kMsgReported : 0;
}

}  // namespace ob7
