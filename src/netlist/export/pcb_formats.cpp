// The line formats of the four circuit-board netlists: the component list and the text
// of a net's head and pins in each.

#include "libraries/attribute_ids.h"
#include "foundation/paths.h"
#include "foundation/time_stamp.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "libraries/package.h"
#include "netlist/export/pcb_netlist.h"
#include "netlist/export/pcb_writer.h"

namespace ob7 {

namespace {

// Writes a circuit's parts and nets in the text layouts of four board-design netlists, one writer
// class for each. MakePcbWriter picks the class, and its Write sends the whole netlist through Out
// in file order. The Protel, ACCEL and PADS writers list the components first and then call the
// base's WriteNets, with overrides that give the text of a net's head and of a pin. The OrCAD
// writer has no net section: it names the net beside each pin inside the component entry. Parts
// without a package pattern are reported and left out of the component list.
bool HasDefaultAttr(int type, int id) {
    for (int a : ComponentTypeTable[type].defaultAttrs)
        if (a == id) return true;
    return false;
}

// Serves two layouts chosen by variant_: 1 writes plain records whose fields are known by
// position, 2 writes a title line, labelled fields, longer pin lines and a closing block of
// routing rules.
class ProtelNetlistWriter : public PcbNetlistWriter {
public:
    ProtelNetlistWriter(NetlistCircuit& c, int variant) : PcbNetlistWriter(c, kProtelCode), variant_(variant) {}

    void Write() override {
        if (variant_ == 2) Out("PROTEL NETLIST 2.0\n");
        for (int part : parts_) {
            // Gates that share a package stand for one physical component, so only the first of
            // them gets a record.
            if (IsLaterGate(part)) continue;
            const std::string pattern = PatternName(part);
            if (pattern.empty()) {
                WarnNoPackage(part);
                continue;
            }
            // Fields count by line here, so the empty lines before the bracket belong to the
            // record: reference, pattern, part type, then three blank lines.
            if (variant_ == 1) {
                Out("[\n" + RefName(part) + "\n" + pattern + "\n" + PartType(part) + "\n\n\n\n]\n");
            } else {
                const ComponentDef* def = Part(part).object.def;
                // The component definition may be null; the description line is then left empty
                // but still present, which keeps the labels and values in step.
                Out("[\nDESIGNATOR\n" + RefName(part) + "\nFOOTPRINT\n" + pattern + "\nPARTTYPE\n" + PartType(part) +
                    "\nDESCRIPTION\n" + (def ? def->memo : std::string()) + "\nPART FIELD 1\n\nLIBRARYFIELD1 1\n\n]\n");
            }
        }
        WriteNets();
        if (variant_ == 2)
            Out("{\nTRACK\n10\nVIA\n50\nNET TOPOLOGY\nSHORTEST\nROUTING PRIORITY\nMEDIUM\nLAYER\nUNDEFINED\n}\n");
    }

protected:
    // Variant 1 gives "R1-1". Variant 2 adds part type, component pin and, for resistors and
    // diodes, an electrical type, as in "R1-1 10k-1 PASSIVE"; other parts end in a blank where
    // that type would be.
    std::string FormatPin(int part, const std::string& packagePin, const std::string& componentPin) override {
        std::string text = RefName(part) + "-" + packagePin;
        if (variant_ == 2) {
            const int type = Part(part).type;
            text += " " + PartType(part) + "-" + componentPin;
            text += std::string(" ") + (type == CT_RESISTOR || type == CT_DIODE ? "PASSIVE" : "");
        }
        return text + "\n";
    }
    void WriteNetHeader(const std::string& name) override {
        // A name made of digits alone gets a prefix, so net "12" is written as "node_12", while
        // "12V" and an empty name stay as they are.
        const bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
        Out(digits ? "(\nnode_" + name + "\n" : "(\n" + name + "\n");
    }

private:
    // Tries the sources in order: the first model or timing model attribute among the type's
    // defaults, the name of a subcircuit, the value, and last the type's definition name. The
    // chosen attribute is returned even when it is empty. Types flagged PSF_VALUE_PRINCIPAL skip
    // the model step, so a part that has both is described by its value.
    std::string PartType(int part) const {
        const int type = Part(part).type;
        const ComponentTypeRow& row = ComponentTypeTable[type];
        if (!(row.pinSchemeFlags & PSF_VALUE_PRINCIPAL))
            for (int id : row.defaultAttrs)
                if (id == ATTR_MODEL || id == ATTR_TIMING_MODEL) return Attr(part, id);
        if (type == CT_SUBCKT) return Attr(part, ATTR_NAME);
        if (HasDefaultAttr(type, ATTR_VALUE)) return Attr(part, ATTR_VALUE);
        return row.definitionName;
    }
    int variant_;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Builds nested parenthesised entries. The "(netlist" entry opened before the components stays
// open across WriteNets and is closed by the last line of Write, so the nets have to be written in
// between.
class AccelNetlistWriter : public PcbNetlistWriter {
public:
    AccelNetlistWriter(NetlistCircuit& c, std::string title, std::string path)
        : PcbNetlistWriter(c, kAccelCode), title_(std::move(title)), path_(std::move(path)) {}

    void Write() override {
        const ExportHeaderInfo head = CurrentExportHeader();
        Out("ACCEL_ASCII " + Quoted(title_) + "\n\n");
        Out("(asciiHeader\n  (asciiVersion 2 2)\n");
        Out("  (timeStamp " + FormatDateTimePicture("yyyy M d") + " " + FormatDateTimePicture("H m s") + ")\n");
        Out("  (fileAuthor " + Quoted(head.userName) + ")\n");
        Out("  (copyright " + Quoted("Ombrelic") + ")\n");
        Out("  (program \"Ombrelic\" " + Quoted(head.programVersion) + ")\n");
        Out("  (headerString " + Quoted("Created by Ombrelic") + ")\n");
        Out("  (fileUnits Mil)\n)\n\n");
        std::string file = path_;
        const size_t slash = file.find_last_of('/');
        if (slash != std::string::npos) file = file.substr(slash + 1);
        // The netlist is named after the file without its directory and cut at the first dot:
        // "/work/amp.v2.net" becomes "amp".
        Out("(netlist " + Quoted(file.substr(0, file.find('.'))) + "\n");
        for (int part : parts_) {
            if (IsLaterGate(part)) continue;
            const std::string pattern = PatternName(part);
            if (pattern.empty()) {
                WarnNoPackage(part);
                continue;
            }
            const ComponentDef* def = Part(part).object.def;
            Out("  (compInst " + Quoted(RefName(part)));
            Out("\n    (compRef " + Quoted(def ? def->name : std::string()) + ")");
            Out("\n    (originalName " + Quoted(pattern) + ")\n");
            // The value is given only for parts whose ATTR_COMPNAME is empty.
            if (Attr(part, ATTR_COMPNAME).empty()) Out("    (compValue " + Quoted(Attr(part, ATTR_VALUE)) + ")\n");
            Out("  )\n");
        }
        WriteNets();
        Out(")\n");
    }

protected:
    std::string FormatPin(int part, const std::string& packagePin, const std::string&) override {
        return "    (node " + Quoted(RefName(part)) + " " + Quoted(packagePin) + ")\n";
    }
    void WriteNetHeader(const std::string& name) override {
        // A name that already starts with a quote is passed through, so it is not quoted twice.
        // The length test makes a name that is just one quote character go through Quoted.
        Out("  (net " + (name.size() > 1 && name.front() == '"' ? name : Quoted(name)) + "\n");
    }

private:
    std::string title_, path_;
};

// Lists nets by component: every component entry holds its pins, each with the net it is on. Pins
// come from two sources, the drawn pins of all gates in the package and then the package's extra
// pins.
class OrcadNetlistWriter : public PcbNetlistWriter {
public:
    OrcadNetlistWriter(NetlistCircuit& c, std::string title) : PcbNetlistWriter(c, kOrcadCode), title_(std::move(title)) {}

    void Write() override {
        const ExportHeaderInfo head = CurrentExportHeader();
        Out("( { OrCAD/PCB II Netlist Format\n");
        // The field is both padded and cut to 46 characters, so a long title cannot push the text
        // after it out of its column.
        Out(Fmt("%-46.46sRevised: %s\n", title_.c_str(), GetDateString().c_str()));
        Out(Fmt("%-46.46sRevision: %s\n", "", "A"));
        Out(head.companyName + "\n\n\n\n\n\nTime Stamp - }\n");
        for (int part : parts_) {
            if (IsLaterGate(part)) continue;
            const Package* k = FindPackageForPart(part);
            const std::string pattern = PatternName(part);
            // Both tests are needed: the package is dereferenced below for its extra pins, and the
            // pattern is a field of the entry.
            if (!k || pattern.empty()) {
                WarnNoPackage(part);
                continue;
            }
            const ComponentDef* def = Part(part).object.def;
            Out(Fmt(" (%s %s %s %s\n", "Z", pattern.c_str(), RefName(part).c_str(), def ? def->name.c_str() : ""));
            // All gates of the package add their pins to this one entry, which is why the later
            // gates were skipped above. Pin numbers count within a gate, so each gate looks up its
            // own board pin names.
            for (int gate : GatesOf(part)) {
                const Package* gk = FindPackageForPart(gate);
                if (!gk) continue;
                const size_t pins = DrawnPinNodes(c_, gate).size();
                for (size_t pin = 0; pin < pins; ++pin) {
                    std::string board = PackagePinName(*gk, gate, static_cast<int>(pin));
                    // A pin without a board name has no place on the package and is left out.
                    if (board.empty()) continue;
                    if (board == "0") board = "GND";
                    std::string net = NetName(DrawnNode(gate, pin));
                    if (net == "0") net = "GND";
                    Out("  (" + board + " " + net + ")\n");
                }
            }
            const int pinCount = def ? def->PinCount() : 0;
            for (const PackagePin& e : k->pins) {
                // Component pin numbers from pinCount on index the package's otherNames: with 14
                // pins, componentPin 15 is optional name 1. Lower numbers are drawn pins, which
                // the loop over the gates has already written, and numbers past the end of
                // otherNames are passed over.
                const int optional = e.componentPin - pinCount;
                if (e.componentPin < pinCount || optional >= static_cast<int>(k->otherNames.size())) continue;
                // A pin whose node the part does not name is on no net.
                const std::string net = OptionalNodeName(part, *k, optional);
                if (!net.empty()) Out("  (" + e.boardName + " " + OptionalNetName(net) + ")\n");
            }
            Out(" )\n");
        }
        Out(")\n");
    }

protected:
    // Write never calls WriteNets, since the nets stand beside the pins above, so there is no pin
    // text to give.
    std::string FormatPin(int, const std::string&, const std::string&) override { return std::string(); }

private:
    std::string title_;
};

// Writes a part section and a net section between fixed marker lines. A part is one line, with the
// reference padded to 15 characters before the pattern.
class PadsNetlistWriter : public PcbNetlistWriter {
public:
    explicit PadsNetlistWriter(NetlistCircuit& c) : PcbNetlistWriter(c, kPadsCode) {}

    void Write() override {
        Out("!PADS-POWERPCB-V3.0-MILS!\n");
        Out(Fmt("%-15s ITEMS\n", "*PART*"));
        for (int part : parts_) {
            if (IsLaterGate(part)) continue;
            const std::string pattern = PatternName(part);
            if (pattern.empty()) WarnNoPackage(part);
            else Out(Fmt("%-15s %s\n", RefName(part).c_str(), pattern.c_str()));
        }
        Out("*NET*\n");
        WriteNets();
        Out("*END*\n");
    }

protected:
    // Ends in a blank and not a newline, so that the pins of a net can follow each other on a
    // line, as in "U1.3 R2.1 ".
    std::string FormatPin(int part, const std::string& packagePin, const std::string&) override {
        return RefName(part) + "." + packagePin + " ";
    }
    void WriteNetHeader(const std::string& name) override { Out("*SIGNAL* " + name + "\n"); }
};

}  // namespace

// The caller owns the returned writer, which works on the circuit `c` passed in. Only the ACCEL
// writer uses the path, and only it and the OrCAD writer use the title. A format value that
// matches no case gets Protel variant 1.
std::unique_ptr<PcbNetlistWriter> MakePcbWriter(NetlistCircuit& c, int format, const std::string& title,
                                                const std::string& path) {
    switch (format) {
    case kPcbProtel2: return std::make_unique<ProtelNetlistWriter>(c, 2);
    case kPcbAccel: return std::make_unique<AccelNetlistWriter>(c, title, path);
    case kPcbOrcad: return std::make_unique<OrcadNetlistWriter>(c, title);
    case kPcbPads: return std::make_unique<PadsNetlistWriter>(c);
    default: return std::make_unique<ProtelNetlistWriter>(c, 1);
    }
}

}  // namespace ob7
