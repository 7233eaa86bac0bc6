// Writes the default library files of the program folder from the readable tables in
// data/libraries/: the shape library "Standard.shp" (shapes.txt), the component library
// "Demo.cmp" (components.txt), the package file "Demo.pkg" (packages.txt), and the empty
// libraries that other parts of the program fill ("Import.cmp", "Macro.cmp",
// "Filter.cmp", "Import.shp"). Any inconsistency in the tables stops the build.
//
// Usage: ob7_libgen <source folder> <output folder>

#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/library_text.h"
#include "libraries/package.h"
#include "libraries/shape.h"
#include "libraries/shapedef.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace ob7;

namespace {

struct Entry {
    std::string key, value;
};
// The line is that of the section header, kept so that an error in any of its entries can point to
// the place in the table.
struct Section {
    std::string name;
    std::vector<Entry> entries;
    int line = 0;
};

// Ends the program with status 1. Since it never returns, callers can use a checked value directly
// after the test.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "ob7_libgen: %s\n", what.c_str());
    std::exit(1);
}

// Strips the carriage return as well, so tables with Windows line ends read the same.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<Section> ReadSections(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        Fail("cannot read " + path);
    std::vector<Section> sections;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // For "[shape]" the bracket is at 6, so 5 characters are taken from position 1.
            sections.push_back({line.substr(1, line.find(']') - 1), {}, number});
            continue;
        }
        if (sections.empty())
            Fail(path + ":" + std::to_string(number) + ": entry outside a section");
        // Only the first equals sign splits the line: "Memo=a=b" gives the value "a=b". A line
        // without one becomes a key with an empty value.
        size_t eq = line.find('=');
        std::string key = Trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        sections.back().entries.push_back({key, value});
    }
    return sections;
}

// The first entry with the key wins. A missing key and an empty value look the same to the caller.
std::string Get(const Section& s, const char* key)
{
    for (const Entry& e : s.entries)
        if (EqualNoCase(e.key, key))
            return e.value;
    return {};
}

// Reads all shapes first and links them afterwards, so a shape may include one defined further
// down. Sections of other kinds are skipped.
void BuildShapes(const std::string& path, ShapeLibrary& lib)
{
    for (const Section& s : ReadSections(path)) {
        if (!EqualNoCase(s.name, "shape"))
            continue;
        ShapeDefReader reader;
        reader.Begin();
        for (const Entry& e : s.entries)
            reader.Entry(UpperCopy(e.key), e.value);
        std::unique_ptr<Shape> shape = reader.TakeShape();
        if (shape->name.empty())
            Fail(path + ":" + std::to_string(s.line) + ": shape without a name");
        if (lib.FindShape(shape->name))
            Fail("shape " + shape->name + " is defined twice");
        lib.shapes.push_back(std::move(shape));
    }
    if (!lib.LinkRootObjects().empty())
        Fail("shape inclusions form a cycle");
    for (auto& shape : lib.shapes)
        for (Shape* link : shape->rootLinks)
            if (!link)
                Fail("shape " + shape->name + " includes a shape that does not exist");
    // Boxes of including shapes depend on the boxes of the included ones.
    for (size_t pass = 0; pass < lib.shapes.size(); ++pass) {
        // Boxes change in place, so shapes later in the list already see the new boxes of this
        // pass. The function returns only after a pass that changed nothing.
        bool changed = false;
        for (auto& shape : lib.shapes) {
            Rect32 box = ComputeShapeBox(*shape);
            if (!(box == shape->box)) {
                shape->box = box;
                changed = true;
            }
        }
        if (!changed)
            return;
    }
    Fail("shape inclusions form a cycle");
}

// Needs the finished shape library: shapes are resolved to pointers here, and their boxes place
// the attribute texts.
void BuildComponents(const std::string& path, ComponentLibrary& lib, const ShapeLibrary& shapes)
{
    for (const Section& s : ReadSections(path)) {
        if (!EqualNoCase(s.name, "component"))
            continue;
        std::string where = path + ":" + std::to_string(s.line) + ": ";
        // The reference stays valid while more components are added, because each definition is a
        // separate heap object.
        ComponentDef& d = *lib.Add();
        d.name = Get(s, "Name");
        if (d.name.empty())
            Fail(where + "component without a name");
        d.type = ComponentTypeFromDefinitionName(Get(s, "Definition"));
        if (d.type < 0)
            Fail(where + "unknown definition " + Get(s, "Definition"));
        d.shapeName = Get(s, "Shape");
        d.shape = shapes.FindShape(d.shapeName);
        if (!d.shape)
            Fail(where + "unknown shape " + d.shapeName);
        std::string group = Get(s, "Group");
        // The table writes group paths with slashes, while MakeGroupPath splits on newlines:
        // "Analog/Passive" becomes two levels.
        for (char& c : group)
            if (c == '/')
                c = '\n';
        ComponentGroup* g = lib.MakeGroupPath(group);
        // Only the number is stored, because group pointers go stale as the tree grows. A path
        // beyond the depth limit gives 0.
        d.group = g ? g->number : 0;
        d.memo = Get(s, "Memo");
        std::string mask = Get(s, "Mask");
        // Base 0 lets the table use hexadecimal with 0x, octal with a leading 0, or decimal.
        // Without a Mask entry the value is 0x1800.
        d.mask = static_cast<uint16_t>(mask.empty() ? 0x1800 : std::strtol(mask.c_str(), nullptr, 0));
        // A missing entry reads as empty text, which atoi turns into 0.
        d.data1 = static_cast<int16_t>(std::atoi(Get(s, "Data1").c_str()));
        d.data2 = static_cast<int16_t>(std::atoi(Get(s, "Data2").c_str()));
        std::istringstream pins(Get(s, "Pins"));
        std::string pair;
        // Pairs are separated by white space, so "0,0 48,0" gives two pins, and a space inside a
        // pair makes it fail.
        while (pins >> pair) {
            ComponentPin p;
            if (std::sscanf(pair.c_str(), "%hd,%hd", &p.x, &p.y) != 2)
                Fail(where + "bad pin " + pair);
            p.nameDx = 4;
            p.nameDy = -4;
            d.pins.push_back(p);
        }
        // Subcircuits and macros name their pins: the kind letter, then the name.
        std::istringstream names(Get(s, "PinNames"));
        std::string pinName;
        // Pins have to exist before they are named, and names beyond the last pin are ignored.
        // "AOut" is split into the letter A and the name "Out".
        for (int n = 0; names >> pinName && n < d.PinCount(); ++n)
            SetPinName(d, n, pinName[0], pinName.substr(1));
        // Compares the pins listed in the table with the number GetPinCount gives for this
        // definition, so a mismatch stops the build before the library is written.
        int wanted = GetPinCount(d);
        if (wanted != d.PinCount())
            Fail(where + d.name + " has " + std::to_string(d.PinCount()) + " pins, its type " +
                 std::to_string(wanted));
        // Attribute texts start to the right of the symbol, level with its top; a quarter
        // turn maps (x, y) to (-y, x), so the turned symbol spans -bottom..-top across.
        Rect32 box = d.shape->box;
        // For a box with left -10, top -20, right 30 and bottom 20 the four offsets are 38, -20,
        // 28 and -10. The first pair is for the upright symbol, the second for the turned one.
        d.labelOffsets[0] = static_cast<int16_t>(box.right + 8);
        d.labelOffsets[1] = static_cast<int16_t>(box.top);
        d.labelOffsets[2] = static_cast<int16_t>(-box.top + 8);
        d.labelOffsets[3] = static_cast<int16_t>(box.left);
    }
    // Names that differ only in case count as duplicates, since the library look-ups ignore case.
    for (size_t i = 0; i < lib.components.size(); ++i)
        for (size_t j = i + 1; j < lib.components.size(); ++j)
            if (EqualNoCase(lib.components[i]->name, lib.components[j]->name))
                Fail("component " + lib.components[i]->name + " is defined twice");
}

void Check(int code, const std::string& file)
{
    if (code != 0)
        Fail("writing " + file + " failed with code " + std::to_string(code));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        Fail("usage: ob7_libgen <source folder> <output folder>");
    std::string in = std::string(argv[1]) + "/";
    std::string out = std::string(argv[2]) + "/";

    // The shapes come first because the components refer to them. A failure at any later step
    // leaves the files already written in the output folder.
    auto& shapeTable = ShapeLibraryTable();
    shapeTable.emplace_back();
    ShapeLibrary& standard = shapeTable.back();
    BuildShapes(in + "shapes.txt", standard);
    standard.fileName = out + "Standard.shp";
    Check(standard.Write(), standard.fileName);

    ShapeLibrary import;
    import.fileName = out + "Import.shp";
    Check(import.Write(), import.fileName);

    // Built inside the process-wide table, where the look-ups across all libraries can find its
    // components.
    auto& table = ComponentLibraryTable();
    table.emplace_back();
    ComponentLibrary& demo = table.back();
    demo.fileName = out + "Demo.cmp";
    BuildComponents(in + "components.txt", demo, standard);
    Check(demo.Write(kComponentFileVersion), demo.fileName);
    // Done once the list is complete, as the index does not follow later additions.
    BuildComponentIndex(demo, -1, true);

    for (const char* name : {"Import.cmp", "Macro.cmp", "Filter.cmp"}) {
        ComponentLibrary empty;
        empty.fileName = out + name;
        Check(empty.Write(kComponentFileVersion), empty.fileName);
    }

    std::vector<Package> packages;
    if (ParsePackageList(packages, in + "packages.txt") != 0)
        Fail("cannot read packages.txt");
    // Any text returned here stops the build before the package file is written.
    std::string missing = PackageConsistencyText(packages);
    if (!missing.empty())
        Fail(missing);
    Check(WritePackageList(packages, out + kPackageFileName), kPackageFileName);
    return 0;
}
