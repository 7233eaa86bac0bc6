// Shape library files: the ".SHP" layout (versions 9 to 11 read, 11 written) and the
// older headerless shape files (versions 7 and 8) with their slot tables.

#include "libraries/byte_io.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"

#include "foundation/messages.h"

#include <cstring>

namespace ob7 {

// Returns 0, the reader's own error code, or MSG_REPORTED. The last also comes back when report is
// false and nothing was shown.
int ShapeLibrary::Read(const std::string& path, bool report)
{
    slots.clear();
    shapes.clear();
    // Taken before the contents are read, so a change made to the file during the read still shows
    // up as a different time in Write.
    fileTime = FileTimeByName(path);
    bool current = ExtensionIs(path, ".SHP");
    int32_t fileVersion = 0;
    int32_t count = 0;
    std::vector<uint8_t> image;
    int error = ReadLibraryImage(path, current ? "SHP" : nullptr, fileVersion, image);
    // An unrecognized image is let through here: a ".SHP" file then ends in damaged(), while an
    // older file is judged by its own version word.
    if (error && error != MSG_NOT_RECOGNIZED)
        return error;
    ByteReader r(image);
    // Empties both lists, so a failure partway leaves no half-read library and no slot pointing at
    // a destroyed shape.
    auto damaged = [&]() {
        shapes.clear();
        slots.clear();
        if (report)
            ReportLibraryMessage(MSG_NOT_RECOGNIZED, path);
        return MSG_REPORTED;
    };
    if (current) {
        if (error)
            return damaged();
        if (fileVersion < 9 || fileVersion > 11) {
            if (report)
                ReportLibraryMessage(MSG_CANT_READ_VERSION, path);
            return MSG_REPORTED;
        }
        count = r.I32();
    } else {
        fileVersion = r.I16();
        if (r.Failed() || (fileVersion != 7 && fileVersion != 8)) {
            if (report)
                ReportLibraryMessage(MSG_CANT_READ_VERSION, path);
            return MSG_REPORTED;
        }
        count = r.I16();
        int slotCount = r.I16();
        if (r.Failed() || slotCount < 0)
            return damaged();
        // Version 7 gets one extra entry, as slots are indexed directly by number: with a
        // slotCount of 10 the highest usable number is 10 in version 7 and 9 in version 8.
        slots.assign(static_cast<size_t>(slotCount) + (fileVersion == 7 ? 1 : 0), nullptr);
    }
    if (r.Failed() || count < 0)
        return damaged();
    version = fileVersion;
    std::vector<int> slotNumbers;
    for (int32_t i = 0; i < count; ++i) {
        auto shape = std::make_unique<Shape>();
        // Only the older layout stores a slot number before the name. The 1 is a filler that
        // nothing reads for ".SHP" files.
        int slot = current ? 1 : r.I16();
        shape->name = fileVersion >= 11 ? r.LenString() : r.FixedString(16);
        shape->box.left = BoundShapeCoordinate(r.I32());
        shape->box.top = BoundShapeCoordinate(r.I32());
        shape->box.right = BoundShapeCoordinate(r.I32());
        shape->box.bottom = BoundShapeCoordinate(r.I32());
        int32_t size = r.I32();
        // A size of zero or less leaves the block empty and the shape is still kept.
        if (size > 0) {
            const uint8_t* p = r.Take(static_cast<size_t>(size));
            if (p)
                shape->block.assign(p, p + size);
        }
        // Checked once per shape, before it is added, so a count larger than the file holds ends
        // here.
        if (r.Failed())
            return damaged();
        slotNumbers.push_back(slot);
        shapes.push_back(std::move(shape));
    }
    if (!current) {
        // Shapes without a slot are read and dropped; the others fill the slot table.
        std::vector<std::unique_ptr<Shape>> kept;
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (slotNumbers[i] < 1)
                continue;
            // A number beyond the table keeps the shape but gives it no slot; if two shapes share
            // a number, the later one takes the entry. The raw pointers stay valid because moving
            // a unique_ptr does not move the shape.
            if (static_cast<size_t>(slotNumbers[i]) < slots.size())
                slots[slotNumbers[i]] = shapes[i].get();
            kept.push_back(std::move(shapes[i]));
        }
        shapes = std::move(kept);
    }
    // Needs the finished slot table, since old inclusions are looked up in it by number. Cyclic
    // inclusions are reported, but the read still succeeds.
    std::vector<std::string> cyclic = ConvertOldObjects(fileVersion);
    if (report)
        for (const std::string& name : cyclic)
            ReportMessage("EM", MSG_SHAPE_INCLUDES_ITSELF, "File", path.c_str(), name.c_str());
    return 0;
}

// Rewrites a shape's block object by object with the conversions of older versions.
static void ConvertShape(Shape& shape, int version, const std::vector<Shape*>& slots)
{
    // The block is made in one piece and the objects' bodies pass through one buffer.
    std::vector<uint8_t> block;
    block.reserve(shape.block.size());
    std::vector<uint8_t> body;
    // The walk stops at a damaged record, so the rewritten block keeps only the objects before it.
    ForEachStoredObject(shape.block, [&](int code, int style, const uint8_t* bodyPtr, int length, int) {
        body.assign(bodyPtr, bodyPtr + length);
        if (code == SO_TEXT && length >= kTextFaceOffset) {
            if (version < 10) {
                // Before version 10 a text body has no face name. The 32 bytes go in ahead of the
                // string and shift it back; copying at most 31 leaves a terminating zero.
                std::vector<uint8_t> face(32, 0);
                std::string name = LibraryDefaultFaceName();
                std::memcpy(face.data(), name.data(), std::min<size_t>(name.size(), 31));
                body.insert(body.begin() + kTextFaceOffset, face.begin(), face.end());
            } else if (length >= kTextStringOffset) {
                const char* p = reinterpret_cast<const char*>(body.data() + kTextFaceOffset);
                // The name may fill all 32 bytes without a terminator, hence the bounded length.
                std::string face(p, strnlen(p, 32));
                PutI16(body.data() + 18, LibraryFontFaceIndex(face));
            }
        } else if (code >= 0 && (length == 32 || (length == 12 && !slots.empty()))) {
            std::string name;
            // Two old forms of inclusion become ROOT objects. In a 12-byte body the object's code
            // is itself the slot number, so code 5 takes the name of slots[5], or an empty name if
            // that slot is vacant. A 32-byte body carries the name in its last 22 bytes, from
            // offset 10.
            if (length == 12) {
                if (code < static_cast<int>(slots.size()) && slots[code])
                    name = slots[code]->name;
            } else {
                const char* p = reinterpret_cast<const char*>(body.data() + 10);
                name.assign(p, strnlen(p, 22));
            }
            std::vector<uint8_t> root(kRootBodySize, 0);
            std::memcpy(root.data(), body.data(), 12);
            // Written after the leading fields, and cut one short of the field so that the zero
            // fill terminates it.
            std::memcpy(root.data() + kRootNameOffset, name.data(), std::min<size_t>(name.size(), kRootNameSize - 1));
            body = std::move(root);
            code = SO_ROOT;
        }
        // Has to follow the conversions, because the layout is chosen by code and the code may
        // just have become SO_ROOT.
        BoundObjectCoordinates(code, body);
        // Codes without a body length (unknown) are dropped, as when any list is stored.
        AppendObject(block, body, code, style);
    });
    // A block whose objects were all dropped becomes a bare zero count, while a shape that had no
    // block stays without one.
    if (!shape.block.empty() && block.empty())
        block.assign(2, 0);
    shape.block = std::move(block);
}

// A block of the current version that its rewrite would leave as it is but for the text
// objects' face indices: every object whole, of a known code and length, its coordinates
// in bounds, nothing after the last. Those indices are then set in place.
static bool FixFaceIndicesInPlace(Shape& shape)
{
    std::vector<uint8_t>& block = shape.block;
    if (block.empty())
        return true;
    if (block.size() < 2)
        return false;
    const int count = GetI16(block.data());
    int seen = 0;
    size_t end = 2;
    bool whole = true;
    // This first pass only reads, so returning false hands ConvertShape an untouched block.
    ForEachStoredObject(block, [&](int code, int, const uint8_t* p, int length, int) {
        ++seen;
        end = static_cast<size_t>(p - block.data()) + static_cast<size_t>(length);
        // A zero length is refused explicitly because unknown codes also yield 0 and would match
        // it. A 32-byte body is refused because ConvertShape may turn it into a ROOT object.
        whole = whole && length != 0 && !(code >= 0 && length == 32) && ObjectBodySize(code, nullptr, length) == length &&
                ObjectCoordinatesBounded(code, p, static_cast<size_t>(length));
    });
    // Fewer objects seen than counted means the walk met a damaged record; an end short of the
    // block size means trailing bytes.
    if (!whole || seen != count || end != block.size())
        return false;
    ForEachStoredObject(block, [&](int code, int, const uint8_t* p, int length, int) {
        if (code != SO_TEXT || length < kTextStringOffset)
            return;
        // The walk hands out const pointers, so the offset is used to reach the same byte
        // writably. Only two bytes are overwritten and the block is never resized, which keeps the
        // walk's pointers valid.
        uint8_t* at = block.data() + (p - block.data());
        const char* face = reinterpret_cast<const char*>(at + kTextFaceOffset);
        PutI16(at + 18, LibraryFontFaceIndex(std::string(face, strnlen(face, 32))));
    });
    return true;
}

std::vector<std::string> ShapeLibrary::ConvertOldObjects(int fromVersion)
{
    // The in-place attempt is made only for the current version without slots; if it declines, the
    // shape is rewritten in full. Linking waits until every shape is converted, as conversion
    // creates ROOT objects and replaces blocks.
    for (auto& s : shapes)
        if (fromVersion != kShapeFileVersion || !slots.empty() || !FixFaceIndicesInPlace(*s))
            ConvertShape(*s, fromVersion, slots);
    return LinkRootObjects();
}

int ShapeLibrary::Write()
{
    // A time of zero on either side skips the question. Declining returns 0 with nothing written
    // and fileTime unchanged.
    int64_t onDisk = FileTimeByName(fileName);
    if (onDisk != 0 && fileTime != 0 && onDisk != fileTime && !AskOverwriteChangedFile(fileName))
        return 0;
    // Comes before the loop below, which copies the block bytes as they stand.
    NameRootObjectsByLink();
    ByteWriter w;
    w.I32(static_cast<int32_t>(shapes.size()));
    for (const auto& s : shapes) {
        // Field order and widths must match what Read expects for version 11.
        w.LenString(s->name);
        w.I32(s->box.left);
        w.I32(s->box.top);
        w.I32(s->box.right);
        w.I32(s->box.bottom);
        w.I32(static_cast<int32_t>(s->block.size()));
        w.Bytes(s->block.data(), s->block.size());
    }
    int error = WriteLibraryImage(fileName, "SHP", kShapeFileVersion, w.bytes);
    if (error) {
        ReportLibraryMessage(error, fileName);
        return MSG_REPORTED;
    }
    // Without this the next Write would take our own save for a change made by someone else.
    fileTime = FileTimeByName(fileName);
    return 0;
}

}  // namespace ob7
