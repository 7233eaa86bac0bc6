// Writes a schematic circuit file from its readable description, through the circuit
// document and the circuit-file writer the program itself saves with:
//     schematicgen [--data <folder with the libraries>] <description.txt> <circuit.cir>
// The libraries come from --data, else from the program folder (OB7_HOME). The sample
// schematics keep their descriptions in examples/schematic/src/ as <file>.txt, where
// <file> is the circuit or macro file written beside src/ (target ob7_schematic_examples).
//
// The description is read line by line. Blank lines and lines beginning with "#" are
// skipped. A line is a keyword and its fields, separated by blanks; a field in double
// quotes may hold blanks ("Voltage Source", VALUE="SIN(0 5 1k)"). Coordinates are grid
// points (from 1); attribute offsets are drawing units (8 to a grid step).
//
//   page <name>                     the page the following lines draw on: the first page
//                                   line names page 1, each further one adds a page
//   define <name> <definition> <left> <top> <right> <bottom> <pin>...
//                                   a component the circuit carries itself, drawn as a
//                                   box (macros, subcircuits); <definition> is the type's
//                                   definition name ("Macro", "Subckt"), the four numbers
//                                   the box in grid steps, each pin "name@x,y" (analog)
//                                   or "d:name@x,y" (digital) at its grid offset
//   part <component> <x> <y> [rot=<0..7>] [<ATTRIBUTE>=<value>]...
//                                   a part of a library component (or of a define line);
//                                   attributes are shown below one another from the
//                                   component's label offset, unless written ~NAME=value
//                                   (kept hidden) or NAME=value@dx,dy (shown there)
//   wire <x1> <y1> <x2> <y2> [<x3> <y3>]...
//                                   a wire through the points; each leg must be
//                                   horizontal or vertical
//   label <name> <x> <y>            a node label: a grid text naming the node it touches
//   text <x> <y> <text>             a grid text (the rest of the line), e.g. ".PARAM R=1k"
//   graphic <kind> <x1> <y1> <x2> <y2> [text=<text>]
//                                   a graphic object by its kind name (Line, Rectangle,
//                                   Ellipse, Diamond, Arc, Pie, Text...)
//   statement <text>                a line of the circuit's text area
//   title <1..5> <text>             a field of the title block
//   titleblock [border]             shows the title block (and its border)
//   background <slot>               the window's background colour (a colour slot)
//   analysis <Transient|AC|DC> [<limit>=<text>]... [options=<number>] [op]
//            [sweep1=<Linear|Log|List|Auto>] [sweep2=<Linear|Log|List|None>] [log|linear|list]
//                                   the analysis's limits by their names (TRange, NPts,
//                                   FRange, I1, I1Range...); op computes the operating
//                                   point first; log, linear or list is the AC step
//   curve <Transient|AC|DC> [x=<expr>] y=<expr> [xrange=..] [yrange=..] [plot=<group>]
//         [output] [linearx] [lineary] [colour=<slot>]
//                                   a curve row of the analysis; output prints it
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_document.h"
#include "circuit/document_files.h"
#include "circuit/file_values.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/library_text.h"
#include "libraries/shape.h"

using namespace ob7;
using file_values::Upper;

namespace {

constexpr int kGridUnits = 8;
constexpr int kAttributeLineStep = 12;

struct Description {
    CircuitDocument doc;
    int page = 0;
    bool pageNamed = false;
    std::map<std::string, ComponentDef*> defines;
};

// The blank-separated fields of a line; double quotes group and are dropped.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, any = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (ch == ' ' || ch == '\t')) {
            if (any) fields.push_back(field);
            field.clear();
            any = false;
        } else {
            field += ch;
            any = true;
        }
    }
    if (any) fields.push_back(field);
    return fields;
}

// The line after its first n blank-separated words, without leading blanks.
std::string RestAfter(const std::string& line, int n) {
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos || i == n) break;
        at = line.find_first_of(" \t", at);
    }
    return at == std::string::npos ? std::string() : line.substr(at);
}

struct Failure {
    std::string what;
};

int Number(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end) throw Failure{"not a number: " + text};
    return static_cast<int>(value);
}

void Need(const std::vector<std::string>& f, size_t count) {
    if (f.size() < count) throw Failure{"too few fields"};
}

int AnalysisIndex(const std::string& name) {
    for (int a = 0; a < 3; ++a)
        if (EqualNoCase(name, AnalysisName(a))) return a;
    throw Failure{"no analysis " + name};
}

// key=value; false when the field has no '='.
bool SplitKey(const std::string& field, std::string& key, std::string& value) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = field.substr(0, eq);
    value = field.substr(eq + 1);
    return true;
}

void Define(Description& d, const std::vector<std::string>& f) {
    Need(f, 7);
    auto def = std::make_unique<ComponentDef>();
    def->name = f[1];
    def->type = ComponentTypeFromDefinitionName(f[2]);
    if (def->type < 0) throw Failure{"no definition " + f[2]};
    def->mask = CM_SHOW_PART | CM_SHOW_FIRST_ATTR;
    for (int i = 0; i < 4; ++i) def->macroBox[i] = static_cast<int16_t>(Number(f[3 + i]));
    SetComponentShape(*def, AutoMacroShape);
    SetPinCount(*def, static_cast<int>(f.size()) - 7);
    for (size_t i = 7; i < f.size(); ++i) {
        const size_t at = f[i].find('@'), comma = f[i].find(',', at);
        if (at == std::string::npos || comma == std::string::npos) throw Failure{"pin without @x,y: " + f[i]};
        const int n = static_cast<int>(i - 7);
        std::string name = f[i].substr(0, at);
        const bool digital = name.rfind("d:", 0) == 0;
        if (digital) name.erase(0, 2);
        SetPinName(*def, n, digital ? 'd' : 'a', name);
        def->pins[n].x = static_cast<int16_t>(Number(f[i].substr(at + 1, comma - at - 1)));
        def->pins[n].y = static_cast<int16_t>(Number(f[i].substr(comma + 1)));
    }
    d.defines[Upper(def->name)] = def.get();
    d.doc.localDefinitions.push_back(std::move(def));
}

void Part(Description& d, const std::vector<std::string>& f) {
    Need(f, 4);
    const auto local = d.defines.find(Upper(f[1]));
    ComponentDef* def = local != d.defines.end() ? local->second : FindComponentByName(f[1], nullptr, false);
    if (!def || !EqualNoCase(def->name, f[1])) throw Failure{"no component " + f[1]};
    CircuitObject& part = d.doc.AddPart(def, Number(f[2]), Number(f[3]), d.page);
    int shown = 0;
    for (size_t i = 4; i < f.size(); ++i) {
        std::string key, value;
        if (!SplitKey(f[i], key, value)) throw Failure{"not NAME=value: " + f[i]};
        if (key == "rot") {
            part.rotation = static_cast<int16_t>(Number(value));
            if (part.rotation < 0 || part.rotation > 7) throw Failure{"rotation out of 0..7"};
            continue;
        }
        const bool hidden = key[0] == '~';
        if (hidden) key.erase(0, 1);
        std::string offset;
        if (const size_t at = value.rfind('@'); !hidden && at != std::string::npos) {
            offset = value.substr(at + 1);
            value.erase(at);
        }
        AttrNode& a = part.SetAttrByName(key, value);
        a.font = ToFontRef(d.doc.appearance.attributeText);
        if (hidden) continue;
        a.flags |= AF_SHOW_VALUE;
        if (!offset.empty()) {
            const size_t comma = offset.find(',');
            if (comma == std::string::npos) throw Failure{"offset is not dx,dy: " + offset};
            a.SetOffset(Number(offset.substr(0, comma)), Number(offset.substr(comma + 1)));
        } else {
            const int16_t* label = def->labelOffsets + (part.rotation & 1 ? 2 : 0);
            a.SetOffset(label[0], label[1] + shown * kAttributeLineStep);
        }
        ++shown;
    }
}

void Wire(Description& d, const std::vector<std::string>& f) {
    if (f.size() < 5 || f.size() % 2 == 0) throw Failure{"a wire needs pairs of coordinates"};
    for (size_t i = 1; i + 3 < f.size(); i += 2) {
        const int x1 = Number(f[i]), y1 = Number(f[i + 1]), x2 = Number(f[i + 2]), y2 = Number(f[i + 3]);
        if (x1 != x2 && y1 != y2) throw Failure{"a wire leg that is neither horizontal nor vertical"};
        d.doc.AddWire(x1, y1, x2, y2, d.page);
    }
}

void Analysis(Description& d, const std::vector<std::string>& f) {
    Need(f, 2);
    const int a = AnalysisIndex(f[1]);
    AnalysisSetup& s = d.doc.analyses[a];
    int count = 0;
    const char* const* names = AnalysisLimitNames(a, &count);
    for (size_t i = 2; i < f.size(); ++i) {
        std::string key, value;
        const std::string& w = f[i];
        if (w == "op") s.options |= 0x40;
        else if (w == "linear") s.options = (s.options & ~0x3000) | 0x1000;
        else if (w == "log") s.options = (s.options & ~0x3000) | 0x2000;
        else if (w == "list") s.options |= 0x3000;
        else if (!SplitKey(w, key, value)) throw Failure{"unknown word " + w};
        else if (key == "options") s.options = Number(value);
        else if (key == "sweep1" || key == "sweep2") {
            const int method = EqualNoCase(value, "Linear") ? kDcSweepLinear
                               : EqualNoCase(value, "Log")  ? kDcSweepLog
                               : EqualNoCase(value, "List") ? kDcSweepList
                                                            : 0;
            s.sweep[key == "sweep2"] = method;
        } else {
            int n = 0;
            while (n < count && !EqualNoCase(key, names[n])) ++n;
            if (n == count) throw Failure{"no limit " + key + " in " + f[1]};
            s.limits[n] = value;
        }
    }
}

void Curve(Description& d, const std::vector<std::string>& f) {
    Need(f, 3);
    AnalysisSetup& s = d.doc.analyses[AnalysisIndex(f[1])];
    CurveRowRecord& r = s.rows.emplace_back();
    r.alias = -1;
    for (size_t i = 2; i < f.size(); ++i) {
        std::string key, value;
        const std::string& w = f[i];
        if (w == "output") r.options |= CO_OUTPUT;
        else if (w == "linearx") r.options |= CO_LINEARX;
        else if (w == "lineary") r.options |= CO_LINEARY;
        else if (!SplitKey(w, key, value)) throw Failure{"unknown word " + w};
        else if (key == "x") r.xExpression = value;
        else if (key == "y") r.yExpression = value;
        else if (key == "xrange") r.xRange = value;
        else if (key == "yrange") r.yRange = value;
        else if (key == "plot") r.plotGroup = value.empty() ? 0 : value[0];
        else if (key == "colour") r.lineColour = r.textColour = Number(value);
        else throw Failure{"unknown key " + key};
    }
}

void Line(Description& d, const std::string& line) {
    const std::vector<std::string> f = Fields(line);
    const std::string& key = f[0];
    CircuitDocument& doc = d.doc;
    if (key == "page") {
        Need(f, 2);
        if (d.pageNamed) {
            doc.pages.emplace_back();
            d.page = static_cast<int>(doc.pages.size()) - 1;
        }
        d.pageNamed = true;
        doc.pages[static_cast<size_t>(d.page)].name = RestAfter(line, 1);
    } else if (key == "define") {
        Define(d, f);
    } else if (key == "part") {
        Part(d, f);
    } else if (key == "wire") {
        Wire(d, f);
    } else if (key == "label") {
        Need(f, 4);
        GridText& t = doc.AddGridText(f[1], Number(f[2]), Number(f[3]), d.page);
        if (!(t.textFlags & GT_NODE_NAME)) throw Failure{"a label is one word of letters, digits and '_'"};
    } else if (key == "text") {
        Need(f, 4);
        doc.AddGridText(RestAfter(line, 3), Number(f[1]), Number(f[2]), d.page);
    } else if (key == "graphic") {
        Need(f, 6);
        const int kind = GraphicKindFromName(f[1].c_str());
        if (!kind) throw Failure{"no graphic kind " + f[1]};
        CircuitObject& g = doc.AddGraphic(kind, Number(f[2]), Number(f[3]), Number(f[4]), Number(f[5]), d.page);
        for (size_t i = 6; i < f.size(); ++i) {
            std::string name, value;
            if (!SplitKey(f[i], name, value) || name != "text") throw Failure{"unknown field " + f[i]};
            g.SetAttr(ATTR_TEXT, value);
        }
    } else if (key == "statement") {
        doc.text += RestAfter(line, 1) + "\r\n";
    } else if (key == "title") {
        Need(f, 3);
        const int field = Number(f[1]);
        if (field < 1 || field > 5) throw Failure{"title fields are 1..5"};
        doc.titleBlock.fields[field - 1] = RestAfter(line, 2);
    } else if (key == "titleblock") {
        doc.titleBlock.show = 1;
        doc.titleBlock.border = f.size() > 1 && f[1] == "border";
    } else if (key == "background") {
        Need(f, 2);
        doc.appearance.background = Number(f[1]);
    } else if (key == "analysis") {
        Analysis(d, f);
    } else if (key == "curve") {
        Curve(d, f);
    } else {
        throw Failure{"unknown keyword " + key};
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--data") {
        ::setenv("OB7_HOME", args[1].c_str(), 1);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: schematicgen [--data <folder>] <description.txt> <circuit.cir>\n");
        return 2;
    }
    GetModuleFolder();
    SetDefaultFolders();
    DefaultShape();
    InitMissingComponentPlaceholder();
    LoadShapeLibraries();
    LoadComponentLibraries();
    std::ifstream in(args[0]);
    if (!in) {
        std::fprintf(stderr, "schematicgen: cannot read %s\n", args[0].c_str());
        return 1;
    }
    Description d;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            Line(d, line);
        } catch (const Failure& failure) {
            std::fprintf(stderr, "%s:%d: %s\n", args[0].c_str(), number, failure.what.c_str());
            return 1;
        }
    }
    // A new file each time: saving over the old one would leave its backup beside it.
    std::error_code ignored;
    std::filesystem::remove(args[1], ignored);
    if (int code = SaveCircuitDocument(d.doc, args[1])) {
        std::fprintf(stderr, "schematicgen: cannot write %s (%d)\n", args[1].c_str(), code);
        return 1;
    }
    return 0;
}
