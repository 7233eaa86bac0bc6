// Component library files: the ".CMP" layout (versions 15, 0x70000 and 0x7000a read;
// 0x70000 and 15 written) and the older headerless files of versions 13 and 14, whose
// definitions name their shapes by a slot of the matching old shape file.

#include "libraries/byte_io.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"
#include "libraries/package.h"
#include "libraries/shape.h"

#include "foundation/paths.h"

namespace ob7 {

// Reads a group and then its whole subtree, depth first, in the order WriteGroup stores it. Kind
// and depth are not in the file: kind is a constant and depth follows the recursion.
static void ReadGroup(ByteReader& r, ComponentGroup& g, int depth)
{
    g.kind = kGroupKind;
    g.name = r.LenString();
    g.number = r.I16();
    int children = r.I16();
    g.depth = static_cast<int16_t>(depth);
    g.children.clear();
    // A damaged count cannot be larger than the bytes left (each child needs 6 bytes),
    // and the nesting is bounded, so a bad file ends instead of recursing without end.
    if (children < 0 || static_cast<size_t>(children) * 6 > r.Remaining() || depth > 64) {
        r.Fail();
        return;
    }
    g.children.resize(children);
    for (auto& c : g.children) {
        ReadGroup(r, c, depth + 1);
        if (r.Failed())
            return;
    }
    g.RelinkChildren();
}

static void WriteGroup(ByteWriter& w, const ComponentGroup& g)
{
    w.LenString(g.name);
    w.I16(g.number);
    w.I16(g.ChildCount());
    for (const auto& c : g.children)
        WriteGroup(w, c);
}

// "COMPx" names its shapes "SHAPEx" in the same folder; other old names have none.
static std::string ShapeFileNameForComponentFile(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The rest of the name, extension included, is kept: "lib/Comp2.old" gives "lib/SHAPE2.old".
    if (file.size() >= 4 && EqualNoCase(file.substr(0, 4), "comp"))
        return folder + "SHAPE" + file.substr(4);
    return {};
}

// The shape library of an old component file, loaded beside it; -1 when none reads.
static int OpenShapeLibraryForComponents(const std::string& componentPath, bool report)
{
    std::string shapePath = ShapeFileNameForComponentFile(componentPath);
    if (!shapePath.empty()) {
        // The built name has SHAPE in capitals, while the file on disk may be spelled otherwise.
        // If none is found, the built name stays and goes to the read below.
        std::string onDisk = FindExistingPathNoCase(shapePath);
        if (!onDisk.empty())
            shapePath = onDisk;
    }
    if (shapePath.empty()) {
        if (report)
            ReportLibraryMessage(MSG_CANT_READ_VERSION, componentPath);
        return -1;
    }
    int index = AddShapeLibrary(shapePath);
    if (index < 0)
        return -1;
    int code = ShapeLibraryTable()[index].Read(shapePath, report);
    if (code == 0)
        code = ShapeLibraryTable()[index].CheckOldFile();
    // The table entry added above is taken out again, so a library that could not be read is not
    // left behind. MSG_REPORTED means a message needs no repeating here.
    if (code != 0) {
        RemoveShapeLibrary(index);
        if (report && code != MSG_REPORTED)
            ReportLibraryMessage(code, shapePath);
        return -1;
    }
    return index;
}

int ComponentLibrary::Read(const std::string& path, bool takePaletteNames, ShapeLibrary* shapes, bool report)
{
    MakePendingPackages();
    // Stays false until the last definition is read, so SaveComponentLibraries skips a library
    // whose read failed.
    backedByFile = false;
    // Taken before the contents, so a change made to the file while it is being read still shows
    // as a different time in Write.
    fileTime = FileTimeByName(path);
    // The extension alone decides the layout. Old files have no header, so for them
    // MSG_NOT_RECOGNIZED is let through below and the version is the first 16-bit number in the
    // image.
    bool old = !ExtensionIs(path, ".CMP");
    int32_t fileVersion = 0;
    std::vector<uint8_t> image;
    int error = ReadLibraryImage(path, old ? nullptr : "CMP", fileVersion, image);
    if (error && error != MSG_NOT_RECOGNIZED)
        return error;
    ByteReader r(image);
    if (old) {
        fileVersion = r.I16();
        if (r.Failed() || (fileVersion != 13 && fileVersion != 14)) {
            if (report)
                ReportLibraryMessage(MSG_CANT_READ_VERSION, path);
            return MSG_REPORTED;
        }
    } else {
        if (error) {
            if (report)
                ReportLibraryMessage(MSG_NOT_RECOGNIZED, path);
            return MSG_REPORTED;
        }
        if (fileVersion != 15 && fileVersion != 0x70000 && fileVersion != 0x7000a) {
            if (report)
                ReportLibraryMessage(MSG_CANT_READ_VERSION, path);
            return MSG_REPORTED;
        }
    }
    int subVersion = old ? r.I16() : 0;
    // Old definitions give only a shape slot, so their shape library has to be there before the
    // first of them is read.
    if (old && !shapes) {
        int index = OpenShapeLibraryForComponents(path, report);
        if (index < 0)
            return MSG_REPORTED;
        shapes = &ShapeLibraryTable()[index];
    }
    version = fileVersion;

    // Leaves the library empty rather than half read. The result is MSG_REPORTED even when report
    // is off, so callers do not add a message of their own.
    auto damaged = [&]() {
        FreeIndex();
        components.clear();
        root.children.clear();
        if (report)
            ReportLibraryMessage(MSG_NOT_RECOGNIZED, path);
        return MSG_REPORTED;
    };

    FreeIndex();
    ReadGroup(r, root, 0);
    root.parent = nullptr;
    components.clear();
    if (r.Failed())
        return damaged();

    int32_t count;
    if (old) {
        int names = r.I16();
        if (names < 0)
            return damaged();
        // Every entry is read even when the names are not wanted, to keep the reader in step.
        // Entry 3 goes to UserPaletteNames()[2], unless it is empty or a lone digit.
        for (int i = 0; i < names; ++i) {
            std::string paletteName = r.LenString();
            // Entry 0 is skipped; empty names and single digits are no names.
            bool named = !paletteName.empty() && !(paletteName.size() == 1 && paletteName[0] >= '0' &&
                                                   paletteName[0] <= '9');
            if (takePaletteNames && i >= 1 && i <= 8 && named)
                UserPaletteNames()[i - 1] = paletteName;
        }
        count = r.I16();
    } else {
        count = r.I32();
    }
    if (r.Failed() || count < 0)
        return damaged();

    bool userNamesShown = old && subVersion < 9;
    for (int32_t i = 0; i < count; ++i) {
        auto def = std::make_unique<ComponentDef>();
        if (old) {
            // A slot that is 0, out of range or empty leaves the shape null, and the definition
            // gets the first loaded shape, if there is one, further down.
            int slot = r.I16();
            if (shapes && slot > 0 && slot < static_cast<int>(shapes->slots.size()) && shapes->slots[slot])
                SetComponentShape(*def, shapes->slots[slot]);
        } else {
            def->shapeName = r.LenString();
            // Linked directly rather than through SetComponentShape, so the name stays as the file
            // spells it. The general lookup comes first, the library passed in second.
            def->shape = FindShapeByName(def->shapeName);
            if (!def->shape && shapes)
                def->shape = shapes->FindShape(def->shapeName);
        }
        def->type = r.I16();
        def->mask = r.U16();
        def->group = r.I16();
        def->data1 = r.I16();
        def->data2 = r.I16();
        def->memo = r.LenString();
        for (auto& v : def->labelOffsets)
            v = r.I16();
        int pinCount = r.I16();
        // Each pin needs 8 bytes of positions and offsets at least.
        if (pinCount < 0 || static_cast<size_t>(pinCount) * 8 > r.Remaining())
            return damaged();
        def->pins.resize(pinCount);
        def->name = r.LenString();
        if (!def->shape) {
            auto& table = ShapeLibraryTable();
            if (!table.empty() && !table.front().shapes.empty()) {
                Shape* first = table.front().shapes.front().get();
                if (def->shapeName.empty()) {
                    SetComponentShape(*def, first);
                } else {
                    // A named shape that is missing keeps its name; the first shape
                    // only stands in for it, so saving does not lose the name.
                    def->shape = first;
                    def->shapeStandIn = true;
                }
            }
        }
        // All positions come first and then all offsets, so the two loops cannot be merged.
        for (auto& p : def->pins) {
            p.x = r.I16();
            p.y = r.I16();
        }
        for (auto& p : def->pins) {
            p.nameDx = r.I16();
            p.nameDy = r.I16();
        }
        bool valid = IsValidComponentType(def->type);
        bool userNames = valid && ComponentTypeTable[def->type].pinNameBase == PNB_USER;
        if (userNamesShown && userNames)
            def->mask |= CM_SHOW_PIN_NAMES;
        if (userNames) {
            for (auto& p : def->pins) {
                int length = r.I16();
                if (length < 0)
                    return damaged();
                const uint8_t* bytes = r.Take(static_cast<size_t>(length));
                if (bytes)
                    p.text.assign(reinterpret_cast<const char*>(bytes), length);
                // Trailing NULs go, while a NUL between a first and a second name stays.
                while (!p.text.empty() && p.text.back() == '\0')
                    p.text.pop_back();
            }
        }
        // The box is stored only for definitions linked to AutoMacroShape, the same test Write
        // makes; reading or skipping its four 32-bit values wrongly would shift everything after
        // them.
        if (fileVersion > 14 && def->shape == AutoMacroShape)
            for (auto& v : def->macroBox)
                v = static_cast<int16_t>(r.I32());
        if (fileVersion >= 0x70000) {
            def->power = r.F64();
            def->cost = r.F64();
        }
        // This version has one more 16-bit value per definition, which is read only to step over
        // it.
        if (fileVersion == 0x7000a)
            r.I16();
        if (r.Failed())
            return damaged();
        // A definition of an invalid type is read through but not kept, so the library can hold
        // fewer definitions than the count in the file.
        if (valid)
            components.push_back(std::move(def));
    }
    backedByFile = true;
    return 0;
}

int ComponentLibrary::Write(int32_t writeVersion)
{
    if (writeVersion == kComponentFileVersion) {
        // Asks only when both times are known and differ. A refusal returns 0 like a success, with
        // the file and the library's state untouched.
        int64_t onDisk = FileTimeByName(fileName);
        if (onDisk != 0 && fileTime != 0 && onDisk != fileTime && !AskOverwriteChangedFile(fileName))
            return 0;
    }
    ByteWriter w;
    WriteGroup(w, root);
    w.I32(static_cast<int32_t>(components.size()));
    for (const auto& d : components) {
        bool macro = d->shape == AutoMacroShape;
        bool linked = d->shape && !d->shapeStandIn;
        w.LenString(macro ? std::string(kAutoMacroName) : linked ? d->shape->name : d->shapeName);
        int type = d->type;
        if (writeVersion == kComponentFileVersionOld && type > 135)
            type = CT_NULL;
        w.I16(type);
        w.I16(d->mask);
        w.I16(d->group);
        w.I16(d->data1);
        w.I16(d->data2);
        w.LenString(d->memo);
        for (int16_t v : d->labelOffsets)
            w.I16(v);
        w.I16(d->PinCount());
        w.LenString(d->name);
        for (const auto& p : d->pins) {
            w.I16(p.x);
            w.I16(p.y);
        }
        for (const auto& p : d->pins) {
            w.I16(p.nameDx);
            w.I16(p.nameDy);
        }
        if (IsValidComponentType(d->type) && ComponentTypeTable[d->type].pinNameBase == PNB_USER) {
            for (const auto& p : d->pins) {
                // Exactly the text: kind letter and name, and NUL and second name when
                // there is one; no terminator.
                w.I16(static_cast<int>(p.text.size()));
                w.Bytes(p.text.data(), p.text.size());
            }
        }
        if (macro)
            for (int16_t v : d->macroBox)
                w.I32(v);
        if (writeVersion >= kComponentFileVersion) {
            // Power precedes cost, as Read expects them, although the struct declares them the
            // other way round.
            w.F64(d->power);
            w.F64(d->cost);
        }
    }
    int error = WriteLibraryImage(fileName, "CMP", writeVersion, w.bytes);
    if (error)
        return error;
    backedByFile = true;
    // Without the new time the next save would take this write for a change made from outside.
    if (writeVersion == kComponentFileVersion)
        fileTime = FileTimeByName(fileName);
    return 0;
}

int LoadComponentLibrary(int n)
{
    auto& table = ComponentLibraryTable();
    if (n < 0 || n >= static_cast<int>(table.size()))
        return MSG_REPORTED;
    ComponentLibrary& lib = table[n];
    std::string path = lib.fileName;
    int code = lib.Read(path, true, nullptr, true);
    if (code == 0 && (lib.version == 13 || lib.version == 14)) {
        // An old file is saved in the current format under a name the user chooses,
        // proposed beside it with the extension "cmp", and the library continues from
        // there; the old file stays as it was. Without a dialog the proposed name is
        // taken, unless a file or a library has it, when the old file is not loaded.
        std::string converted = path;
        ReplaceFileExtension(converted, "cmp");
        if (OldLibrarySaveDialogSet()) {
            converted = AskNameForOldLibrary(path, converted, kComponentFilterString, [](const std::string& p) {
                return FindComponentLibraryByName(p) >= 0;
            });
        } else if (FindComponentLibraryByName(converted) >= 0 || FileTimeByName(converted) != 0) {
            ReportLibraryMessage(MSG_OLD_FILE_LOADED, path);
            converted.clear();
        }
        if (converted.empty()) {
            code = MSG_REPORTED;
        } else {
            // The time belongs to the old file; 0 keeps Write from comparing it with a file under
            // the new name.
            lib.fileTime = 0;
            lib.fileName = converted;
            lib.root.name = "Component";
            code = lib.Write(kComponentFileVersion);
        }
    }
    if (code == 0) {
        BuildComponentIndex(lib, -1, true);
        return 0;
    }
    // Removing the entry moves the later ones down, so after a failure n no longer stands for this
    // library.
    RemoveComponentLibrary(n);
    if (code != MSG_REPORTED)
        ReportLibraryMessage(code, path);
    return MSG_REPORTED;
}

int LoadComponentLibraries()
{
    auto& table = ComponentLibraryTable();
    if (table.empty()) {
        // With nothing listed the default library is tried, and only then does a failure show in
        // the result; below, libraries that fail are dropped and 0 is returned.
        AddComponentLibrary(DefaultLibraryName());
        return LoadComponentLibrary(0) == 0 ? 0 : MSG_REPORTED;
    }
    // The index advances only on success, because a failed load removes its entry: with three
    // libraries and the second failing, the third moves to index 1 and is tried next.
    for (size_t i = 0; i < table.size();) {
        if (LoadComponentLibrary(static_cast<int>(i)) == 0)
            ++i;
    }
    return 0;
}

void SaveComponentLibraries()
{
    for (auto& lib : ComponentLibraryTable()) {
        // Writing one that was never read would empty its file.
        if (lib.fileName.empty() || !lib.backedByFile)
            continue;
        // A failure is reported and the loop goes on, so one failed write does not keep the other
        // libraries from being saved.
        int code = lib.Write(kComponentFileVersion);
        if (code != 0)
            ReportLibraryMessage(code, lib.fileName);
    }
}

}  // namespace ob7
