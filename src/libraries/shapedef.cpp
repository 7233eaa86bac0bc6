/*
 * Turns shapes into key and value entries for a circuit file and builds shapes again from such
 * entries. Writing starts with UsedShapes, which marks the shapes of the given definitions and
 * what they include; ShapeDefEntries then lists one shape's stored objects as text. Reading takes
 * one section at a time: Begin clears the reader, Entry adds objects to an edit list, and End
 * stores the result unless the name is already known. A BLOCK, POLYCLOSED or POLYOPEN entry opens
 * a pending body that later line entries fill. FinishImport comes after the last section, since it
 * resolves the inclusions between shapes.
 */
#include "libraries/shapedef.h"

#include "libraries/byte_io.h"
#include "libraries/component_def.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"

#include "foundation/paths.h"
#include "foundation/profile.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace ob7 {

static const char* const kDecorationNames[5] = {"None", "Clock", "Inv", "InvClock", "Line"};

std::string ImportShapeLibraryPath()
{
    return UserFilePath("Import.shp");
}

// Relies on marks cleared beforehand: a shape still marked from an earlier walk counts as visited,
// and its inclusions would be passed over. UsedShapes clears the marks before and after its walk
// for this reason.
void MarkShapeUsed(Shape* shape)
{
    // The mark doubles as the visited flag, so cyclic inclusions end.
    if (!shape || shape == AutoMacroShape || shape->usedMark)
        return;
    shape->usedMark = 1;
    for (Shape* included : shape->rootLinks)
        MarkShapeUsed(included);
}

// Reads four 32-bit values at offsets 0, 4, 8 and 12, so p must have 16 readable bytes.
static std::string RectText(const uint8_t* p)
{
    return std::to_string(GetI32(p)) + "," + std::to_string(GetI32(p + 4)) + "," +
           std::to_string(GetI32(p + 8)) + "," + std::to_string(GetI32(p + 12));
}

std::vector<std::pair<std::string, std::string>> ShapeDefEntries(const Shape& shape)
{
    // The order of the fields written here and the field indices used in ShapeDefReader::Entry
    // form one format, so a change to one side needs the same change on the other. The keys are in
    // mixed case here, while Entry compares upper-case keys.
    std::vector<std::pair<std::string, std::string>> entries;
    auto put = [&](const char* key, const std::string& value) { entries.emplace_back(key, value); };
    put("Name", shape.name);
    ForEachStoredObject(shape.block, [&](int code, int style, const uint8_t* b, int length, int rootIndex) {
        bool filled = style & SS_FILLED;
        std::string v;
        switch (code) {
        case SO_ROOT: {
            // An inclusion is written by the name of the linked shape, not by the name stored in
            // the body. Without a link there is no such name, and the object is left out.
            Shape* link = rootIndex < static_cast<int>(shape.rootLinks.size()) ? shape.rootLinks[rootIndex] : nullptr;
            if (!link || length < kRootBodySize)
                return;
            v = "\"" + link->name + "\"," + std::to_string(GetI32(b)) + "," + std::to_string(GetI32(b + 4)) + "," +
                std::to_string(GetI16(b + 8));
            put("Root", v);
            return;
        }
        case SO_LINE: put("Line", RectText(b)); return;
        case SO_RECTANGLE: case SO_ELLIPSE: case SO_DIAMOND: {
            v = RectText(b) + (filled ? ",SOLID" : "");
            const char* key = code == SO_RECTANGLE ? "Rectangle" : code == SO_ELLIPSE ? "Ellipse" : "Diamond";
            put(key, v);
            return;
        }
        case SO_SEVEN_SEGMENT: put("Seven Segment", RectText(b)); return;
        case SO_LED: put("Led", RectText(b)); return;
        case SO_SWITCH: put("Switch", RectText(b)); return;
        case SO_CURRENT: put("Current", RectText(b)); return;
        case SO_ARC:
            v = RectText(b) + " , " + RectText(b + 16);
            put("Arc", v);
            return;
        case SO_TEXT: {
            if (length < kTextStringOffset)
                return;
            const char* text = reinterpret_cast<const char*>(b + kTextStringOffset);
            const char* face = reinterpret_cast<const char*>(b + kTextFaceOffset);
            // Both texts end at their zero byte or at a limit, whichever comes first: the string
            // at the end of the body, the face name after 32 bytes.
            v = "\"" + std::string(text, strnlen(text, length - kTextStringOffset)) + "\"," + RectText(b) +
                " , " + std::to_string(GetI16(b + 16)) + "," + std::to_string(b[20]) + ",\"" +
                std::string(face, strnlen(face, 32)) + "\"";
            put("Text", v);
            return;
        }
        case SO_BLOCK: {
            if (length < 20)
                return;
            // The stored count is cut to the lines that fit behind the 20-byte head, and a
            // negative count becomes 0. A body of 56 bytes holds (56 - 20) / 12 = 3 lines, so a
            // stored count of 5 is written as 3.
            int n = std::max(0, std::min<int>(GetI16(b), (length - 20) / 12));
            v = RectText(b + 4) + "," + std::to_string(GetI16(b + 2)) + "," + std::to_string(n);
            put("Block", v);
            for (int i = 0; i < n; ++i) {
                const uint8_t* line = b + 20 + 12 * i;
                int d = GetI16(line);
                // A decoration outside 0 to 4 is written as an empty name, which Entry reads back
                // as 4, "Line".
                std::string name = d >= 0 && d < 5 ? kDecorationNames[d] : "";
                std::string lv = "\"" + name + "\"," + std::to_string(GetI32(line + 4)) + "," +
                                 std::to_string(GetI32(line + 8));
                put("BlockLine", lv);
            }
            return;
        }
        case SO_POLY_CLOSED: case SO_POLY_OPEN: {
            if (length < 20)
                return;
            int n = std::max(0, std::min<int>(GetI16(b), (length - 20) / 8));
            v = std::to_string(n) + (filled ? " ,Solid" : "");
            put(code == SO_POLY_CLOSED ? "PolyClosed" : "PolyOpen", v);
            for (int i = 0; i < n; ++i) {
                const uint8_t* p = b + 20 + 8 * i;
                std::string pv = std::to_string(GetI32(p)) + "," + std::to_string(GetI32(p + 4));
                put("PolyLine", pv);
            }
            return;
        }
        default:
            return;
        }
    });
    return entries;
}

std::vector<const Shape*> UsedShapes(const std::vector<const ComponentDef*>& used)
{
    // The marks are state shared by the whole table, so they are cleared before the walk and again
    // once the result is collected. Collecting from the table rather than from the definitions
    // lists a shape once even when several definitions use it.
    for (auto& lib : ShapeLibraryTable())
        lib.ClearUsedMarks();
    for (const ComponentDef* d : used)
        if (d && d->shape && d->shape != AutoMacroShape)
            MarkShapeUsed(d->shape);
    std::vector<const Shape*> shapes;
    for (auto& lib : ShapeLibraryTable())
        for (auto& s : lib.shapes)
            if (s->usedMark)
                shapes.push_back(s.get());
    for (auto& lib : ShapeLibraryTable())
        lib.ClearUsedMarks();
    return shapes;
}

// ---- reading ----

// Splits a value into fields: quoted texts whole, the rest at commas, blanks trimmed.
static std::vector<std::string> Fields(std::string text)
{
    // An empty field between two commas is kept, so the later fields hold their index: "1, 2 ,,5"
    // gives "1", "2", "" and "5". Nothing is added after a trailing comma, so "1," gives one
    // field.
    std::vector<std::string> out;
    for (;;) {
        size_t lead = text.find_first_not_of(" \t");
        if (lead == std::string::npos)
            break;
        text.erase(0, lead);
        if (text[0] == '"') {
            std::string q;
            ParseQuotedField(q, text);
            out.push_back(q);
            continue;
        }
        size_t comma = text.find(',');
        std::string f = text.substr(0, comma);
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t'))
            f.pop_back();
        out.push_back(f);
        if (comma == std::string::npos)
            break;
        text.erase(0, comma + 1);
    }
    return out;
}

static int32_t Num(const std::vector<std::string>& f, size_t i)
{
    // A missing field counts as 0, and strtoll also gives 0 for text that is no number, so a short
    // entry still yields an object with zeros in the open places.
    return i < f.size() ? BoundShapeCoordinate(std::strtoll(f[i].c_str(), nullptr, 10)) : 0;
}

void ShapeDefReader::Begin()
{
    // The pending code, style and index are not reset here because opening a pending body sets all
    // three.
    list_.clear();
    name_.clear();
    pendingLines_ = 0;
    pendingBody_.clear();
}

void ShapeDefReader::FlushPending()
{
    // Without a pending body nothing happens, so End and TakeShape can call this whether or not a
    // run was open. A run that got fewer lines than announced is stored too, its missing lines
    // keeping the values they were preset with.
    if (!pendingBody_.empty()) {
        // A block brought its rectangle in its own entry and keeps it.
        if (pendingCode_ != SO_BLOCK) {
            // The bounding box follows from the points.
            std::vector<uint8_t>& b = pendingBody_;
            Rect32 r = PolyBounds(b);
            PutI32(b.data() + 4, r.left); PutI32(b.data() + 8, r.top);
            PutI32(b.data() + 12, r.right); PutI32(b.data() + 16, r.bottom);
        }
        CreateEditObject(list_, pendingBody_.data(), static_cast<int>(pendingBody_.size()), 0, 0,
                         pendingCode_, pendingStyle_, EOF_KEEP_UNLINKED_ROOT);
    }
    pendingBody_.clear();
    pendingLines_ = 0;
}

void ShapeDefReader::Entry(const std::string& key, const std::string& value)
{
    std::vector<std::string> f = Fields(value);
    if (pendingLines_ > 0) {
        bool blockLine = pendingCode_ == SO_BLOCK && key == "BLOCKLINE";
        bool polyLine = pendingCode_ != SO_BLOCK && key == "POLYLINE";
        if (blockLine || polyLine) {
            if (blockLine) {
                uint8_t* p = pendingBody_.data() + 20 + 12 * pendingIndex_;
                // An unknown or missing decoration name counts as 4, "Line".
                int decoration = 4;
                for (int d = 0; d < 5; ++d)
                    if (!f.empty() && f[0] == kDecorationNames[d])
                        decoration = d;
                PutI16(p, decoration);
                PutI32(p + 4, Num(f, 1));
                PutI32(p + 8, Num(f, 2));
            } else {
                uint8_t* p = pendingBody_.data() + 20 + 8 * pendingIndex_;
                PutI32(p, Num(f, 0));
                PutI32(p + 4, Num(f, 1));
            }
            // The index moves forward while the count of expected lines runs down. After a head
            // announcing 3 lines, the third line brings the count to 0 and the object is stored at
            // once, without waiting for another entry.
            ++pendingIndex_;
            if (--pendingLines_ == 0)
                FlushPending();
            return;
        }
        // Another entry ends the run early and is itself consumed.
        FlushPending();
        return;
    }
    auto rectBody = [&]() { return MakeRectBody(Num(f, 0), Num(f, 1), Num(f, 2), Num(f, 3)); };
    auto add = [&](const std::vector<uint8_t>& body, int code, int style) {
        CreateEditObject(list_, body.data(), static_cast<int>(body.size()), 0, 0, code, style,
                         EOF_KEEP_UNLINKED_ROOT);
    };
    if (key == "NAME") {
        // Names are cut to 49 characters before End looks them up, so two names that differ only
        // after that point count as the same shape.
        name_ = value.substr(0, 49);
    } else if (key == "LINE" || key == "SEVEN SEGMENT" || key == "LED" || key == "SWITCH" || key == "CURRENT") {
        int code = key == "LINE" ? SO_LINE : key == "SEVEN SEGMENT" ? SO_SEVEN_SEGMENT : key == "LED" ? SO_LED
                 : key == "SWITCH" ? SO_SWITCH : SO_CURRENT;
        add(rectBody(), code, 0);
    } else if (key == "RECTANGLE" || key == "ELLIPSE" || key == "DIAMOND") {
        int code = key == "RECTANGLE" ? SO_RECTANGLE : key == "ELLIPSE" ? SO_ELLIPSE : SO_DIAMOND;
        add(rectBody(), code, f.size() > 4 && f[4] == "SOLID" ? SS_FILLED : 0);
    } else if (key == "ARC") {
        add(MakeArcBody({Num(f, 0), Num(f, 1), Num(f, 2), Num(f, 3)}, {Num(f, 4), Num(f, 5)}, {Num(f, 6), Num(f, 7)}),
            SO_ARC, 0);
    } else if (key == "TEXT") {
        // The fields follow the writer: the string, the four rectangle values, the number stored
        // at offset 16 of the body, the byte stored at offset 20, and the face name.
        std::string text = f.empty() ? std::string() : f[0];
        std::string face = f.size() > 7 ? f[7] : std::string();
        std::vector<uint8_t> body = MakeTextBody({Num(f, 1), Num(f, 2), Num(f, 3), Num(f, 4)},
                                                 static_cast<int16_t>(Num(f, 5)),
                                                 static_cast<uint16_t>(LibraryFontFaceIndex(face)),
                                                 static_cast<uint8_t>(Num(f, 6)), 0, face, text);
        body.resize(body.size() + 2, 0);  // as the text dialog makes it
        add(body, SO_TEXT, 0);
    } else if (key == "ROOT") {
        // The mask keeps the last number within 0 to 7: a 9 in the file becomes 1.
        add(MakeRootBody(f.empty() ? std::string() : f[0], Num(f, 1), Num(f, 2), Num(f, 3) & 7), SO_ROOT, 0);
    } else if (key == "BLOCK") {
        int n = Num(f, 5);
        if (n <= 0 || n > 4096)
            return;
        // The head takes 20 bytes: the count at 0, the fifth field at 2 and the rectangle from 4.
        // Lines follow 12 bytes apart, so with n = 2 they start at 20 and 32, inside the 24 * 2 +
        // 32 = 80 bytes set aside.
        pendingBody_.assign(24 * n + 32, 0);
        PutI16(pendingBody_.data(), n);
        PutI16(pendingBody_.data() + 2, Num(f, 4));
        for (int i = 0; i < 4; ++i)
            PutI32(pendingBody_.data() + 4 + 4 * i, Num(f, i));
        // Preset to "Line" for the lines whose entries never come.
        for (int i = 0; i < n; ++i)
            PutI16(pendingBody_.data() + 20 + 12 * i, 4);
        pendingCode_ = SO_BLOCK;
        pendingStyle_ = 0;
        pendingIndex_ = 0;
        pendingLines_ = n;
    } else if (key == "POLYCLOSED" || key == "POLYOPEN") {
        int n = Num(f, 0);
        // The upper limit is 8191, which fits the 16-bit count. With n = 3 the body has 8 * 3 + 28
        // = 52 bytes and the points start at 20, 28 and 36.
        if (n < 0 || n > 65535 / 8)
            return;
        pendingBody_.assign(8 * n + 28, 0);
        PutI16(pendingBody_.data(), n);
        pendingCode_ = key == "POLYCLOSED" ? SO_POLY_CLOSED : SO_POLY_OPEN;
        // A filled polygon is written as "3 ,Solid", which Fields splits into "3" and "Solid"; the
        // comparison therefore ignores case, unlike that for rectangles, whose field is written in
        // capitals.
        pendingStyle_ = f.size() > 1 && EqualNoCase(f[1], "SOLID") ? SS_FILLED : 0;
        pendingIndex_ = 0;
        pendingLines_ = n;
        // No line entry would follow to complete an empty polygon, so it is stored right away.
        if (n == 0)
            FlushPending();
    }
}

void ShapeDefReader::FindOrOpenImportLibrary()
{
    // importIndex is set only when this call adds the library. If the table already holds it, the
    // index stays -1, and End gets one from AddShapeLibrary when it has a shape to add. A file
    // that fails to read leaves an empty library instead of part of its shapes.
    std::string path = ImportShapeLibraryPath();
    if (FindShapeLibraryByName(path) >= 0)
        return;
    if (!FindExistingPathNoCase(path).empty()) {
        importIndex = AddShapeLibrary(path);
        if (ShapeLibraryTable()[importIndex].Read(path, false) != 0)
            ShapeLibraryTable()[importIndex].shapes.clear();
    }
}

std::unique_ptr<Shape> ShapeDefReader::TakeShape()
{
    // The name is taken as read, even when empty, and name_ keeps its value afterwards, so the
    // next section must start with Begin.
    FlushPending();
    auto shape = std::make_unique<Shape>();
    shape->name = name_;
    StoreEditList(*shape, list_);
    list_.clear();
    return shape;
}

Shape* ShapeDefReader::End()
{
    FlushPending();
    Shape* result = nullptr;
    if (name_.empty()) {
        // No part can name it: a section without a name adds nothing to the import library.
    } else if (FindShapeByName(name_)) {
        if (importIndex < 0)
            FindOrOpenImportLibrary();
        // Looked up again because the import library may just have joined the table. The shape
        // already known wins, and the objects read from this section are dropped.
        result = FindShapeByName(name_);
    } else {
        if (importIndex < 0) {
            FindOrOpenImportLibrary();
            if (importIndex < 0)
                importIndex = AddShapeLibrary(ImportShapeLibraryPath());
        }
        if (importIndex >= 0) {
            auto shape = std::make_unique<Shape>();
            shape->name = name_;
            StoreEditList(*shape, list_);
            // The address is taken before the move: the vector takes over the pointer, while the
            // shape itself stays where it is.
            result = shape.get();
            ShapeLibraryTable()[importIndex].shapes.push_back(std::move(shape));
            importedNames.push_back(name_);
        }
    }
    list_.clear();
    return result;
}

// Copies the shapes included by `shape` into the import library (recursively).
static void ResolveRoots(ShapeLibrary& import, Shape& shape, std::set<const Shape*>& visited)
{
    if (!visited.insert(&shape).second)
        return;
    // New names and the recursion wait until the walk is over, because the walk reads the very
    // block that the new names are written into.
    std::vector<std::pair<size_t, std::string>> renames;
    std::vector<Shape*> copies;
    // Repeats the layout of the block: 2 bytes in front, then 8 bytes of head before each body.
    // The first body starts at 10; if it is 20 bytes long, the next one starts at 10 + 20 + 8 =
    // 38.
    size_t offset = 2;
    ForEachStoredObject(shape.block, [&](int code, int, const uint8_t* body, int length, int) {
        size_t bodyOffset = offset + 8;
        offset += 8 + length;
        if (code != SO_ROOT || length < kRootBodySize)
            return;
        const char* p = reinterpret_cast<const char*>(body + kRootNameOffset);
        std::string n(p, strnlen(p, kRootNameSize));
        if (import.FindShape(n))
            return;
        for (auto& s : import.shapes)
            if (!s->importAlias.empty() && EqualNoCase(s->importAlias, n)) {
                renames.push_back({bodyOffset, s->name});
                return;
            }
        Shape* found = FindShapeByName(n);
        if (!found || found == AutoMacroShape)
            return;
        auto copy = std::make_unique<Shape>(*found);
        // The alias carries the earlier name along: a shape that already has one passes it on, any
        // other passes its own name. The alias search above uses it to point inclusions at the
        // name the shape has now.
        copy->importAlias = found->importAlias.empty() ? found->name : found->importAlias;
        copy->usedMark = 0;
        copies.push_back(copy.get());
        import.shapes.push_back(std::move(copy));
    });
    for (auto& [at, newName] : renames) {
        // The field is zeroed first and at most kRootNameSize - 1 characters are copied, so a
        // closing zero remains.
        std::memset(shape.block.data() + at + kRootNameOffset, 0, kRootNameSize);
        std::memcpy(shape.block.data() + at + kRootNameOffset, newName.data(),
                    std::min<size_t>(newName.size(), kRootNameSize - 1));
    }
    for (Shape* c : copies)
        ResolveRoots(import, *c, visited);
}

void ShapeDefReader::ResolveImportedRootShapes()
{
    if (importIndex < 0 || importIndex >= static_cast<int>(ShapeLibraryTable().size()))
        return;
    ShapeLibrary& import = ShapeLibraryTable()[importIndex];
    std::set<const Shape*> visited;
    // New copies are appended while walking; index so that they are visited too.
    for (size_t i = 0; i < import.shapes.size(); ++i)
        ResolveRoots(import, *import.shapes[i], visited);
}

int ShapeDefReader::FinishImport()
{
    // Without an added shape the file is not written, even if the import library was opened for a
    // lookup.
    if (importIndex < 0 || importIndex >= static_cast<int>(ShapeLibraryTable().size()) || importedNames.empty())
        return 0;
    ResolveImportedRootShapes();
    ShapeLibrary& import = ShapeLibraryTable()[static_cast<size_t>(importIndex)];
    import.ConvertOldObjects(11);
    // A shape read with unlinked inclusions got its box without them; the boxes of
    // including shapes follow those of the shapes they include.
    for (size_t pass = 0; pass <= import.shapes.size(); ++pass) {
        // Take A including B including C, in that table order. The first pass works out A from B's
        // old box and then corrects B, the second corrects A, and the third finds no change and
        // stops. The limit on passes ends the loop even when inclusions form a cycle.
        bool changed = false;
        for (auto& shape : import.shapes) {
            if (shape->rootLinks.empty())
                continue;
            const Rect32 box = ComputeShapeBox(*shape);
            if (!(box == shape->box)) {
                shape->box = box;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return import.Write();
}

}  // namespace ob7
