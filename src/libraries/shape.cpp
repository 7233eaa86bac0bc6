/*
 * Keeps the table of loaded shape libraries and resolves shape names to pointers, both for the
 * ROOT objects inside a library and for component definitions. A load reads a library, may save an
 * old one under a new name, and drops one that fails from the table. ROOT links stay within their
 * own library and are cut where they form a cycle, while components search the table in order.
 * Components hold raw pointers to shapes owned by the libraries, so they must be detached before a
 * library is destroyed and can be linked by name again later.
 */
#include "libraries/shape.h"

#include "libraries/byte_io.h"
#include "libraries/component_library.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"
#include "libraries/shape_edit.h"

#include "foundation/messages.h"
#include "foundation/paths.h"

#include <algorithm>

namespace ob7 {

// A static object whose address serves as the reserved handle.
static Shape autoMacroSentinel;
Shape* const AutoMacroShape = &autoMacroSentinel;

Shape& DefaultShape()
{
    static Shape shape = [] {
        Shape s;
        s.name = kDefaultShapeName;
        s.box = {0, 0, 20, 20};
        AppendObject(s.block, MakeRectBody(0, 0, 20, 20), SO_RECTANGLE, 0);
        return s;
    }();
    return shape;
}

// Compares without regard to case and returns the first match. The library keeps ownership; the
// pointer survives growth of the vector because the shapes are held through unique_ptr.
Shape* ShapeLibrary::FindShape(const std::string& name) const
{
    for (const auto& s : shapes)
        if (EqualNoCase(s->name, name))
            return s.get();
    return nullptr;
}

void ShapeLibrary::ClearUsedMarks()
{
    for (auto& s : shapes)
        s->usedMark = 0;
}

// Depth-first walk over the inclusion links; an edge back to a shape on the current
// path closes a cycle and is cut. `places` holds each shape's address with its index,
// sorted by address.
static void CutCycles(Shape* s, std::vector<int>& state, const std::vector<std::pair<const Shape*, int>>& places,
                      std::vector<std::string>& cut)
{
    // Index -1 sorts before a real index, so the search lands on the entry for this address and
    // not past it.
    auto indexOf = [&](const Shape* p) {
        const auto at = std::lower_bound(places.begin(), places.end(), std::pair<const Shape*, int>(p, -1));
        return at != places.end() && at->first == p ? at->second : -1;
    };
    int me = indexOf(s);
    state[me] = 1;
    for (Shape*& link : s->rootLinks) {
        int next = link ? indexOf(link) : -1;
        if (next < 0)
            continue;
        // State 1 means on the current path, 2 finished. If A includes B and B includes A, the
        // walk from A reaches B, finds A in state 1, clears B's link and reports B.
        if (state[next] == 1) {
            link = nullptr;
            if (std::find(cut.begin(), cut.end(), s->name) == cut.end())
                cut.push_back(s->name);
        } else if (state[next] == 0) {
            CutCycles(link, state, places, cut);
        }
    }
    state[me] = 2;
}

void ShapeLibrary::NameRootObjectsByLink()
{
    for (auto& s : shapes) {
        // An entry of 0 stands for a body too short to hold a name; real offsets lie past the
        // block's count word. It keeps names in step with rootLinks, which also has an entry for
        // such an object.
        std::vector<size_t> names;  // offsets of the ROOT name fields, one per ROOT object
        ForEachStoredObject(s->block, [&](int code, int, const uint8_t* body, int length, int) {
            if (code == SO_ROOT)
                names.push_back(length >= kRootBodySize ? static_cast<size_t>(body - s->block.data()) + kRootNameOffset
                                                        : 0);
        });
        for (size_t i = 0; i < names.size() && i < s->rootLinks.size(); ++i) {
            const Shape* link = s->rootLinks[i];
            if (!link || names[i] == 0)
                continue;
            uint8_t* field = s->block.data() + names[i];
            // The field is cleared first so that no tail of a longer old name remains. At most 51
            // of its 52 bytes are filled, which leaves a closing zero.
            std::fill(field, field + kRootNameSize, 0);
            std::copy_n(link->name.begin(), std::min<size_t>(link->name.size(), kRootNameSize - 1), field);
        }
    }
}

std::vector<std::string> ShapeLibrary::LinkRootObjects()
{
    for (auto& s : shapes) {
        s->rootLinks.clear();
        ForEachStoredObject(s->block, [&](int code, int, const uint8_t* body, int length, int) {
            if (code != SO_ROOT)
                return;
            std::string name;
            if (length >= kRootBodySize) {
                const char* p = reinterpret_cast<const char*>(body + kRootNameOffset);
                name.assign(p, strnlen(p, kRootNameSize));
            }
            // A name that is not found adds a null, so that link i still belongs to ROOT object i.
            s->rootLinks.push_back(FindShape(name));
        });
    }
    std::vector<std::pair<const Shape*, int>> places;
    places.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
        places.emplace_back(shapes[i].get(), static_cast<int>(i));
    std::sort(places.begin(), places.end());
    std::vector<std::string> cut;
    std::vector<int> state(shapes.size(), 0);
    for (auto& s : shapes)
        if (state[&s - &shapes[0]] == 0)
            CutCycles(s.get(), state, places, cut);
    return cut;
}

std::vector<ShapeLibrary>& ShapeLibraryTable()
{
    // Never freed: the libraries live as long as the program, and freeing them one
    // object at a time was a good part of a short run's exit.
    static auto* table = new std::vector<ShapeLibrary>;
    return *table;
}

int FindShapeLibraryByName(const std::string& path)
{
    auto& table = ShapeLibraryTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i].fileName.empty() && EqualNoCase(table[i].fileName, path))
            return static_cast<int>(i);
    return -1;
}

int AddShapeLibrary(const std::string& path)
{
    // A path that is already listed keeps its entry. The library is merely registered here;
    // LoadShapeLibrary reads it.
    int found = FindShapeLibraryByName(path);
    if (found >= 0)
        return found;
    auto& table = ShapeLibraryTable();
    table.emplace_back();
    table.back().fileName = path;
    return static_cast<int>(table.size()) - 1;
}

void RemoveShapeLibrary(int index)
{
    auto& table = ShapeLibraryTable();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return;
    // The erase below destroys the shapes, so component pointers to them are cleared first.
    // Libraries behind this one move down by one index.
    for (auto& s : table[index].shapes)
        DetachShapeFromComponents(s.get());
    table.erase(table.begin() + index);
}

void FreeShapeLibraries()
{
    auto& table = ShapeLibraryTable();
    for (auto& lib : table)
        for (auto& s : lib.shapes)
            DetachShapeFromComponents(s.get());
    table.clear();
}

std::string DefaultShapeLibraryPath()
{
    return UserFilePath("Standard.shp");
}

int LoadShapeLibrary(int index)
{
    auto& table = ShapeLibraryTable();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return MSG_REPORTED;
    std::string path = table[index].fileName;
    const int code = table[index].Read(path, true);
    return code ? code : table[index].CheckOldFile();
}

int ShapeLibrary::CheckOldFile()
{
    if (version == kShapeFileVersion || !OldLibrarySaveDialogSet())
        return 0;
    std::string proposed = fileName;
    ReplaceFileExtension(proposed, "SHP");
    const std::string chosen = AskNameForOldLibrary(fileName, proposed, kShapeFilterString, [](const std::string& p) {
        return FindShapeLibraryByName(p) >= 0;
    });
    if (chosen.empty())
        return MSG_REPORTED;
    fileName = chosen;
    fileTime = 0;
    return Write();
}

int LoadShapeLibraries()
{
    auto& table = ShapeLibraryTable();
    if (table.empty())
        AddShapeLibrary(DefaultShapeLibraryPath());
    // The index advances after a success; after a removal the next library has moved into place i.
    for (size_t i = 0; i < table.size();) {
        // Copied because a failed library is removed before its path is reported.
        std::string path = table[i].fileName;
        int code = LoadShapeLibrary(static_cast<int>(i));
        if (code == 0) {
            ++i;
            continue;
        }
        RemoveShapeLibrary(static_cast<int>(i));
        if (code != MSG_REPORTED)
            ReportLibraryMessage(code, path);
    }
    return 0;
}

// The two reserved names are matched before the libraries, so a library shape with such a name is
// not found here. Otherwise the first library in table order wins.
Shape* FindShapeByName(const std::string& name)
{
    // An empty name names no shape, even where a library holds a shape without one.
    if (name.empty())
        return nullptr;
    if (EqualNoCase(name, kAutoMacroName))
        return AutoMacroShape;
    if (EqualNoCase(name, kDefaultShapeName))
        return &DefaultShape();
    for (auto& lib : ShapeLibraryTable())
        if (Shape* s = lib.FindShape(name))
            return s;
    return nullptr;
}

bool IsLibraryShape(const Shape* shape)
{
    for (auto& lib : ShapeLibraryTable())
        for (auto& s : lib.shapes)
            if (s.get() == shape)
                return true;
    return false;
}

void DetachShapeFromComponents(const Shape* shape)
{
    // The definition's shapeName stays, so LinkComponentShapes can find a shape for it again.
    for (auto& lib : ComponentLibraryTable())
        for (auto& def : lib.components)
            if (def->shape == shape)
                def->shape = nullptr;
}

void TakeShapeNamesIntoComponents(const ShapeLibrary& library)
{
    for (auto& lib : ComponentLibraryTable())
        for (auto& def : lib.components)
            for (auto& s : library.shapes)
                if (def->shape == s.get()) {
                    def->shapeName = s->name;
                    break;
                }
}

std::string LinkComponentShapes()
{
    std::string text;
    int missing = 0;
    for (auto& lib : ComponentLibraryTable()) {
        for (auto& def : lib.components) {
            def->shape = FindShapeByName(def->shapeName);
            def->shapeStandIn = false;
            if (def->shape)
                continue;
            // At most six definitions are listed; with eight missing, the last two are still left
            // null but add no line.
            if (++missing <= 6) {
                if (!text.empty())
                    text += "\n";
                text += "Warning a Component " + def->name + " uses shape " + def->shapeName +
                        " which does not exist.";
            }
        }
    }
    if (!text.empty())
        ReportMessage("F", "%s", text.c_str());
    return text;
}

void ClearShapeImportAliases()
{
    for (auto& lib : ShapeLibraryTable())
        for (auto& s : lib.shapes)
            s->importAlias.clear();
}

Rect32 ComputeShapeBox(const Shape& shape)
{
    // The box falls out of a round trip: the objects are expanded to edit nodes and stored into a
    // scratch shape, whose box StoreEditList computes. Unlinked ROOT objects are kept and count as
    // an empty box at their position.
    ShapeEditList list;
    ShapeToEditList(shape, list, EOF_KEEP_UNLINKED_ROOT);
    Shape scratch;
    StoreEditList(scratch, list);
    return scratch.box;
}

}  // namespace ob7
