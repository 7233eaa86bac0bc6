#include "circuit/document_files.h"

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "libraries/component_library.h"
#include "libraries/library_files.h"
#include "libraries/shapedef.h"
#include "foundation/messages.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

namespace ob7 {

namespace {

constexpr int kMsgIllegalCoordinates = 15026;
constexpr int kMsgComponentsNotFound = 15080;

int Finish(int code, int flags)
{
    if (!code || (flags & kLoadQuiet))
        return code;
    ReportMessage("E", code);
    return kMsgReported;
}

// Files before 7.0 keep one zoom for the schematic: every pane of every page shows it,
// at the page's scroll positions.
void SpreadScaleToPages(CircuitDocument& doc)
{
    for (PageRecord& page : doc.pages)
        for (int pane = 0; pane < 4; ++pane) {
            page.zoom[pane] = doc.schematic.scale;
            page.hasView[pane] = true;
        }
}

// Shapes the file carried that no library had are now in "Import.shp", which is
// written; their names are listed unless the open is quiet.
void ReportImportedShapes(ShapeDefReader& shapes, int flags)
{
    if (shapes.importedNames.empty())
        return;
    if (int written = shapes.FinishImport(); written && !(flags & kLoadQuiet))
        ReportMessage("E", written);
    if (!(flags & kLoadQuiet)) {
        std::string list = "Shape(s) added to import.shp\n";
        for (const std::string& name : shapes.importedNames)
            list += name + "\n";
        ReportMessage("F", "%s", list.c_str());
    }
}

}  // namespace

std::vector<std::string> ImportCarriedDefinitions(CircuitDocument& doc, int* library)
{
    std::vector<std::string> names;
    if (doc.localDefinitions.empty())
        return names;
    const int n = FindOrLoadComponentLibrary(kImportComponentLibrary);
    ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(n)];
    lib.root.name = "Component";
    const ComponentGroup* group = lib.MakeGroupPath("Import\n" + FileNameOfPath(doc.path));
    for (auto& local : doc.localDefinitions) {
        ComponentDef* added = lib.Add();
        *added = *local;
        added->group = group ? group->number : 0;
        for (auto& object : doc.objects)
            if (object->def == local.get())
                object->def = added;
        names.push_back(added->name);
    }
    doc.localDefinitions.clear();
    lib.FreeIndex();
    BuildComponentIndex(lib, -1, true);
    if (library)
        *library = n;
    return names;
}

int LoadCircuitDocument(CircuitDocument& doc, const std::string& path, int flags, const char* password)
{
    CircuitFile stream;
    ClearShapeImportAliases();
    int code = ReadCircuitFile(doc, path, stream, flags, password);
    if (!code)
        ReportImportedShapes(*stream.shapeDefs, flags);
    ClearShapeImportAliases();
    if (code)
        return Finish(code, flags);
    if (stream.version < kCircuitVersion70)
        SpreadScaleToPages(doc);
    // A load that changed the document (a converted old layout, carried definitions) leaves
    // it modified.
    const bool changedByLoad = doc.modified;
    if (flags & kLoadHidden)
        doc.hidden = true;
    if (stream.illegalCoordinates && !(flags & kLoadReadOnly))
        ReportMessage("E", kMsgIllegalCoordinates, path.c_str());
    if (!stream.missingComponentNames.empty()) {
        if (flags & kLoadQuiet) {
            SetPendingMessageText(stream.missingComponentNames.c_str());
            return kMsgComponentsNotFound;
        }
        ReportMessage("E", kMsgComponentsNotFound, stream.missingComponentNames.c_str());
    }
    // Definitions the file carried that the libraries lack go into the import library,
    // which is written at once; the names are listed unless the open is quiet.
    int library = -1;
    const std::vector<std::string> imported = ImportCarriedDefinitions(doc, &library);
    if (!imported.empty()) {
        if (int written = ComponentLibraryTable()[static_cast<size_t>(library)].Write(kComponentFileVersion);
            written && !(flags & kLoadQuiet))
            ReportMessage("E", written);
        if (!(flags & kLoadQuiet)) {
            std::string list = "Component(s) added to import.cmp\n";
            for (const std::string& name : imported)
                list += name + "\n";
            ReportMessage("F", "%s", list.c_str());
        }
    }
    if (!(flags & kLoadNoNumbering)) {
        code = NumberSchematicNodes(doc, (flags & kLoadHidden) != 0);
        if (code)
            return Finish(code, flags);
    }
    doc.modified = changedByLoad;
    for (int32_t& c : doc.changedSinceRun)
        c = 0;
    doc.diskStamp = StampOfFile(path);
    return 0;
}

int ReloadTextFromFile(CircuitDocument& doc)
{
    SetPendingMessageText(doc.path.c_str());
    FILE* f = std::fopen(doc.path.c_str(), "rb");
    if (!f)
        return errno == ENOENT ? 15022 : 16000 + errno;
    std::string bytes;
    // Room for the whole file at once: grown by doubling, a large deck's text held up to
    // twice its size for as long as the document is open.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && size <= kMaxCircuitFileBytes) bytes.reserve(static_cast<size_t>(size));
        std::rewind(f);
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + got > static_cast<size_t>(kMaxCircuitFileBytes)) {
            std::fclose(f);
            return kMsgInsufficientMemory;
        }
        bytes.append(chunk, got);
    }
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed)
        return 15007;
    doc.lineFeedsOnly = bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos;
    doc.carriageReturnsOnly = bytes.find('\r') != std::string::npos && bytes.find('\n') == std::string::npos;
    if (bytes.find('\r') != std::string::npos) {
        // A lone CR (old Macintosh text) ends a line as the file readers take it: held as
        // CR LF, it stays a line end in the editor and for the readers of the text.
        std::string pairs;
        pairs.reserve(bytes.size() + bytes.size() / 16);
        for (size_t i = 0; i < bytes.size(); ++i) {
            pairs += bytes[i];
            if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
                pairs += '\n';
        }
        bytes.swap(pairs);
    }
    doc.text.swap(bytes);
    doc.diskStamp = StampOfFile(doc.path);
    return 0;
}

int SaveTextToFile(const CircuitDocument& doc, const std::string& path)
{
    if (!doc.lineFeedsOnly && !doc.carriageReturnsOnly)
        return SaveFileBytes(path, doc.text);
    // The editor's CR LF pairs lose the half the file did not have.
    const char dropped = doc.lineFeedsOnly ? '\r' : '\n';
    const std::string& t = doc.text;
    std::string bytes;
    bytes.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const bool pairHalf = dropped == '\r' ? i + 1 < t.size() && t[i + 1] == '\n' : i > 0 && t[i - 1] == '\r';
        if (!(t[i] == dropped && pairHalf))
            bytes += t[i];
    }
    return SaveFileBytes(path, bytes);
}

int SaveCircuitDocument(CircuitDocument& doc, const std::string& path)
{
    int code = doc.kind == DOC_TEXT ? SaveTextToFile(doc, path) : SaveCircuitFile(doc, path, kCircuitVersion70);
    if (code)
        return code;
    doc.path = path;
    doc.displayName = FileNameOfPath(path);
    doc.modified = false;
    doc.diskStamp = StampOfFile(path);
    return 0;
}

int ConfirmOverwriteOfChangedFile(const CircuitDocument& doc, const std::string& path)
{
    if (path != doc.path || doc.diskStamp.Empty())
        return 0;
    const FileStamp now = StampOfFile(path);
    if (now.Empty() || now == doc.diskStamp)
        return 0;
    return AskOverwriteChangedFile(path) ? 0 : kMsgStopped;
}

namespace {

// Never destroyed: documents still open when the program exits unregister themselves
// from the destructors of other statics, after this one would have gone.
std::vector<CircuitDocument*>& OpenDocuments()
{
    static auto* documents = new std::vector<CircuitDocument*>;
    return *documents;
}

std::string NormalPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : p).lexically_normal().string();
}

}  // namespace

void RegisterOpenDocument(CircuitDocument& doc)
{
    auto& list = OpenDocuments();
    if (std::find(list.begin(), list.end(), &doc) == list.end())
        list.push_back(&doc);
}

void UnregisterOpenDocument(CircuitDocument& doc)
{
    auto& list = OpenDocuments();
    list.erase(std::remove(list.begin(), list.end(), &doc), list.end());
}

CircuitDocument* FindOpenCircuitDocument(const std::string& path)
{
    const std::string wanted = NormalPath(path);
    for (CircuitDocument* doc : OpenDocuments())
        if (!doc->path.empty() && NormalPath(doc->path) == wanted)
            return doc;
    return nullptr;
}

void (*SyncOpenDocumentText)(CircuitDocument& doc) = nullptr;

std::unique_ptr<CircuitDocument> MakeShadowDocument(const CircuitDocument& open)
{
    auto doc = std::make_unique<CircuitDocument>();
    CircuitDocument& d = *doc;
    d.kind = open.kind;
    d.path = open.path;
    d.displayName = open.displayName;
    d.modified = open.modified;
    d.hidden = true;
    d.locked = open.locked;
    d.fileVersion = open.fileVersion;
    // The carried definitions are copied too, so that the shadow's parts do not point into
    // a document that may close first.
    std::map<const ComponentDef*, ComponentDef*> definitions;
    for (const auto& def : open.localDefinitions) {
        d.localDefinitions.push_back(std::make_unique<ComponentDef>(*def));
        definitions[def.get()] = d.localDefinitions.back().get();
    }
    for (const auto& object : open.objects) {
        d.objects.push_back(std::make_unique<CircuitObject>(*object));
        if (auto local = definitions.find(object->def); local != definitions.end())
            d.objects.back()->def = local->second;
    }
    for (const auto& text : open.gridTexts)
        d.gridTexts.push_back(std::make_unique<GridText>(*text));
    d.pages = open.pages;
    d.text = open.text;
    d.textFont = open.textFont;
    d.commentColour = open.commentColour;
    d.backgroundColour = open.backgroundColour;
    d.appearance = open.appearance;
    d.analysisLook = open.analysisLook;
    d.schematic = open.schematic;
    d.schematicTools = open.schematicTools;
    d.titleBlock = open.titleBlock;
    d.placements = open.placements;
    std::copy(std::begin(open.printAutoTile), std::end(open.printAutoTile), d.printAutoTile);
    std::copy(std::begin(open.printBlackBorder), std::end(open.printBlackBorder), d.printBlackBorder);
    std::copy(std::begin(open.analyses), std::end(open.analyses), d.analyses);
    std::copy(std::begin(open.plotSettings), std::end(open.plotSettings), d.plotSettings);
    d.analysisTools = open.analysisTools;
    d.dsp = open.dsp;
    d.transfer = open.transfer;
    d.nodeTable = open.nodeTable;  // its label offsets carry over to the numbering
    d.nodeCount = open.nodeCount;
    d.keptSections = open.keptSections;
    d.plotWindows = open.plotWindows;
    // Dragged value texts follow their parts into the copy.
    for (const ConditionOffset& c : open.conditionOffsets)
        for (size_t i = 0; i < open.objects.size(); ++i)
            if (open.objects[i].get() == c.part) {
                d.conditionOffsets.push_back(c);
                d.conditionOffsets.back().part = d.objects[i].get();
            }
    d.needsNumbering = true;
    return doc;
}

std::unique_ptr<CircuitDocument> OpenCircuitDocument(const std::string& path, int kind, int flags, int* code,
                                                     const char* password)
{
    // A hidden open of a document that is open already takes what the window holds, not
    // the file: an open document is never read twice.
    if (flags & kLoadHidden) {
        if (CircuitDocument* open = FindOpenCircuitDocument(path); open && open->kind == kind) {
            if (SyncOpenDocumentText)
                SyncOpenDocumentText(*open);
            auto shadow = MakeShadowDocument(*open);
            int result = 0;
            if (kind == DOC_SCHEMATIC && !(flags & kLoadNoNumbering))
                result = Finish(NumberSchematicNodes(*shadow, true), flags);
            if (code)
                *code = result;
            return result ? nullptr : std::move(shadow);
        }
    }
    auto doc = std::make_unique<CircuitDocument>();
    doc->kind = kind;
    doc->path = path;
    doc->displayName = FileNameOfPath(path);
    doc->hidden = (flags & kLoadHidden) != 0;
    int result = 0;
    if (kind == DOC_TEXT) {
        result = Finish(ReloadTextFromFile(*doc), flags);
        for (int32_t& c : doc->changedSinceRun)
            c = 0;
    } else {
        result = LoadCircuitDocument(*doc, path, flags, password);
    }
    if (code)
        *code = result;
    if (result)
        return nullptr;
    return doc;
}

}  // namespace ob7
