/*
 * Runs the open, save and browse dialogs and decides what a chosen file name means. Document
 * dialogs pass the name to CheckDocumentName, which has FileKindFromName complete it from
 * FileKindTable; the general ones go through RunFileDialog, which compares the extension with
 * those in the filter text. A refused name brings the dialog up again, and an empty choice ends
 * the loop as a cancel. The document dialogs store the filter used in LastFileType, where the next
 * open command starts.
 */
#include "ui/framework/file_dialogs.h"

#include <string.h>
#include <strings.h>

#include <filesystem>

#include "foundation/paths.h"
#include "foundation/string_table.h"
#include "platform/system_services.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/report_dialog.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// Row order matters, as searches by kind take the first row that fits: kind 2 defaults to CKT, and
// a bare name is tried as CIR before MAC. The third value is the save rule applied in
// FileKindFromName: 2 wants one of the extensions listed for the kind, 1 forces the row's own
// extension, 0 leaves the name as typed.
const FileKindRow FileKindTable[10] = {
    {"CIR", 1, 2, 0}, {"MAC", 1, 2, 1}, {"LBR", 3, 1, 1}, {"CKT", 2, 0, 0}, {"LIB", 2, 0, 1},
    {"STM", 2, 0, 0}, {"MDL", 4, 1, 1}, {"RES", 2, 0, 1}, {"CAP", 2, 0, 1}, {"IND", 2, 0, 1},
};

// Counts from one while the dialogs' filterIndex counts from zero, so entry 0 is stored as 1.
int LastFileType = 1;

namespace {

constexpr int kStopIcon = 0x10;

// A missing string becomes empty text, since a std::string must not be built from a null pointer.
std::string ResString(int id) {
    const char* s = FindResString(id);
    return s ? s : "";
}

// The extension without its dot.
std::string ExtensionOf(const std::string& path) {
    std::string e = GetFileExtension(path);
    return e.empty() ? e : e.substr(1);
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

const FileKindRow* RowOfExtension(const std::string& extension) {
    for (const FileKindRow& row : FileKindTable)
        if (SameText(extension, row.extension)) return &row;
    return nullptr;
}

// The default folder of a filter entry's file type (the first pattern's extension);
// empty for an extension the table does not know.
std::string FolderOfFilterEntry(const std::vector<platform::FileFilter>& filters, int index) {
    if (index < 0 || index >= static_cast<int>(filters.size())) return {};
    const std::string& patterns = filters[index].patterns;
    // With a single pattern find returns npos and substr keeps it whole; "*.CIR;*.MAC" is cut to
    // "*.CIR", which gives CIR.
    const FileKindRow* row = RowOfExtension(ExtensionOf(patterns.substr(0, patterns.find(';'))));
    return row ? FirstDefaultFolder(row->folder) : std::string();
}

bool FolderExists(const std::string& folder) {
    // The error_code overload reports an unreadable path as false instead of throwing.
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// The order of the ids fixes the filter positions that LastFileType remembers, so reordering them
// changes which entry the open dialog starts on.
std::string OpenFilterText() {
    std::string text;
    for (int id : {10121, 10120, 10119, 10122, 10123, 10124, 10143, 10125}) text += ResString(id);
    if (text.size() > 256) text.resize(256);
    return text;
}

// Kind 1 has its own string; the others follow from the number, so kind 3 reads string 10123.
std::string SaveAsFilterText(int kind) { return ResString(kind == 1 ? 10133 : 10120 + kind); }

std::string DefaultExtensionOfKind(int kind) {
    for (const FileKindRow& row : FileKindTable)
        if (row.kind == kind) return row.extension;
    return {};
}

// The document dialog's check of a chosen name; false refuses it with a message.
bool CheckDocumentName(std::string& path, int mode, int kind, CDraw* document, int& result) {
    std::string typed = ExtensionOf(path);
    // Works on a copy, so a refused name stays as typed and can be offered again.
    std::string completed = path;
    result = FileKindFromName(completed, mode, kind);
    // Completion has changed the extension the user typed. For kind 1, "amp.txt" becomes "amp.CIR"
    // and is refused, while plain "amp" has nothing to contradict and is accepted as "amp.CIR".
    if (mode == kFileModeSaveAs && !typed.empty() && !SameText(typed, ExtensionOf(completed))) {
        std::string text = result == 1 ? "File name must have an 'CIR' or 'MAC' extension."
                                       : "File name must have an '" + ExtensionOf(completed) + "' extension.";
        platform::Services().ShowMessageBox(text, "Warning", kStopIcon);
        return false;
    }
    if (mode == kFileModeOpen && CheckFileExists(completed) != 0) {
        platform::Services().ShowMessageBox(
            completed + "\nFile not found.\nPlease verify the correct file name was given.", "Open", 0x30);
        return false;
    }
    if (document) {
        CIOFrame* own = document->frame ? dynamic_cast<CIOFrame*>(document->frame) : nullptr;
        if (CheckNameNotOpen(own, completed) != 0) return false;
    }
    path = completed;
    return true;
}

// Returns the file kind and the completed name in path, or -1 with path cleared on cancel.
// Overwriting is not confirmed while a demo plays.
int RunDocumentSaveDialog(platform::Window* parent, CDraw* document, std::string& path, const std::string& filter,
                          int kind) {
    platform::FileDialogOptions options;
    options.title = "Save As";
    options.filters = ParseFilterText(filter);
    options.defaultExtension = DefaultExtensionOfKind(kind);
    options.confirmOverwrite = !Shell.demoPlaying;
    options.typeAhead = true;
    // Preselect the entry whose pattern carries the path's extension.
    std::string extension = ExtensionOf(path);
    // There is no break, so the last matching entry wins; a path without extension leaves the
    // index at its default.
    for (size_t i = 0; i < options.filters.size(); ++i)
        if (!extension.empty() && strcasestr(options.filters[i].patterns.c_str(), ("*." + extension).c_str()))
            options.filterIndex = static_cast<int>(i);
    options.fileName = GetFileNameAndExtension(path);
    const FileKindRow* row = RowOfExtension(options.defaultExtension);
    // A path given by the caller decides the folder itself, so the default folder is passed just
    // when there is none.
    options.folder = InitialFolder(path.empty() ? FirstDefaultFolder(row ? row->folder : 0) : "", path);
    options.folderOfFilter = [&options](int index) { return FolderOfFilterEntry(options.filters, index); };
    for (;;) {
        std::string chosen = platform::RunSaveFileDialog(parent, options);
        if (chosen.empty()) {
            path.clear();
            return -1;
        }
        int result = -1;
        if (CheckDocumentName(chosen, kFileModeSaveAs, kind, document, result)) {
            path = chosen;
            LastFileType = options.filterIndex + 1;
            return result;
        }
        options.fileName = GetFileNameAndExtension(chosen);  // the dialog stays open
    }
}

}  // namespace

// Completes path in place and returns its kind; a negative kind allows every row. An open without
// extension tries each row's extension until a file is found, and a save applies the row's rule.
// The result is -1 just when such an open finds nothing; an unknown extension otherwise counts as
// kind 2.
int FileKindFromName(std::string& path, int mode, int kind) {
    std::string extension = ExtensionOf(path);
    if (mode == kFileModeOpen && extension.empty()) {
        std::string original = path;
        bool found = false;
        for (const FileKindRow& row : FileKindTable) {
            if (kind >= 0 && row.kind != kind) continue;
            std::string candidate = original + "." + row.extension;
            // Zero means the file was found; the candidate is taken over as the call left it.
            if (ResolveFilePath(candidate, row.folder) == 0) {
                path = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            path = original;
            return -1;
        }
    } else if (mode == kFileModeSaveAs) {
        // A rule 2 row lets the search go on, because a later row of the same kind may match:
        // "amp.mac" fails on CIR and matches on MAC. Rules 1 and 0 settle the name at once.
        bool needs = false, matched = false;
        for (const FileKindRow& row : FileKindTable) {
            if (kind >= 0 && row.kind != kind) continue;
            if (row.rule == 2) {
                needs = true;
                if (SameText(extension, row.extension)) {
                    matched = true;
                    break;
                }
            } else if (row.rule == 1) {
                ReplaceFileExtension(path, row.extension);
                matched = true;
                break;
            } else {
                matched = true;
                break;
            }
        }
        // No listed extension fitted, so "amp" and "amp.txt" both become "amp.CIR" for kind 1.
        if (needs && !matched) ReplaceFileExtension(path, "CIR");
    }
    const FileKindRow* row = RowOfExtension(ExtensionOf(path));
    int result = row ? row->kind : -1;
    int folder = row ? row->folder : 0;
    if (mode == kFileModeSaveAs) {
        ResolveBareFileName(path, folder);  // trims and places a bare name
    }
    if (result == -1) result = 2;
    if (mode == kFileModeOpen) ResolveFilePath(path, folder);
    return result;
}

// Splits "name|patterns|name|patterns" into entries. The last closing bar may be missing, but a
// name without any bar after it is dropped.
std::vector<platform::FileFilter> ParseFilterText(const std::string& text) {
    std::vector<platform::FileFilter> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t bar1 = text.find('|', pos);
        if (bar1 == std::string::npos) break;
        size_t bar2 = text.find('|', bar1 + 1);
        if (bar2 == std::string::npos) bar2 = text.size();
        // "Circuits (*.CIR)" is shortened to "Circuits". The search runs from the end, so earlier
        // brackets in the name survive, and a hit guarantees that name.back() has a character to
        // read.
        std::string name = text.substr(pos, bar1 - pos);
        // The description carries its patterns in brackets already; the dialog adds them.
        if (size_t open = name.rfind(" ("); open != std::string::npos && name.back() == ')') name.resize(open);
        out.push_back({name, text.substr(bar1 + 1, bar2 - bar1 - 1)});
        pos = bar2 + 1;
    }
    return out;
}

// Collects up to ten distinct extensions in order of appearance, descriptions included. The repeat
// in "Models (*.MDL)|*.MDL" is dropped regardless of case, and the limit of three characters stops
// before the closing bracket.
std::vector<std::string> FilterExtensions(const std::string& text) {
    std::vector<std::string> out;
    for (size_t pos = text.find("*."); pos != std::string::npos && out.size() < 10; pos = text.find("*.", pos + 2)) {
        std::string ext;
        size_t i = pos + 2;
        if (i < text.size() && text[i] == '*') ext = "*";
        else
            while (i < text.size() && ext.size() < 3 && text[i] != ';' && text[i] != '|' && text[i] != ' ')
                ext += text[i++];
        bool known = false;
        for (const std::string& e : out) known |= SameText(e, ext);
        if (!known && !ext.empty()) out.push_back(ext);
    }
    return out;
}

// Lets through names it cannot judge: an empty one, one with wildcards, one without extension, or
// any name when the filter lists no extensions. The message is written just on refusal.
bool ExtensionAccepted(const std::vector<std::string>& extensions, const std::string& name, std::string& message) {
    if (extensions.empty() || name.empty() || name.find_first_of("?*") != std::string::npos) return true;
    std::string extension = ExtensionOf(name);
    if (extension.empty()) return true;
    for (const std::string& e : extensions)
        if (e == "*" || SameText(e, extension)) return true;
    std::string list;
    for (size_t i = 0; i < extensions.size(); ++i) {
        // Three extensions read 'CIR', 'MAC' or 'LIB'; the last separator is the word.
        if (i) list += i + 1 == extensions.size() ? " or " : ", ";
        list += "'" + extensions[i] + "'";
    }
    message = "File name must have an " + list + " extension.";
    return false;
}

// Takes the first of the folders separated by semicolons, or else the path's own. An empty result
// is returned as it is, while a folder that does not exist gives way to the data folder and then
// the current directory.
std::string InitialFolder(const std::string& folders, const std::string& path) {
    std::string folder = folders.substr(0, folders.find(';'));
    if (folder.empty() && !path.empty()) folder = GetFileDriveDir(path);
    if (folder.empty() || FolderExists(folder)) return folder;
    std::string data = FirstDefaultFolder(kDataPath);
    if (FolderExists(data)) return data;
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

// Returns 1 with the accepted name in path, or 2 with path cleared on cancel. The caller's
// filterIndex is read at the start and written back on acceptance, so a cancel leaves it
// unchanged.
int RunFileDialog(bool open, platform::Window* parent, const std::string& folder, std::string& path, int filterId,
                  const std::string& title, int* filterIndex) {
    std::string filter = ResString(filterId);
    platform::FileDialogOptions options;
    options.title = title;
    options.filters = ParseFilterText(filter);
    std::vector<std::string> extensions = FilterExtensions(filter);
    // A leading "*" stands for any file and would be no use as an extension to append.
    if (!extensions.empty() && extensions.front() != "*") options.defaultExtension = extensions.front();
    options.folder = InitialFolder(folder, path);
    options.fileName = GetFileNameAndExtension(path);
    options.confirmOverwrite = !Shell.demoPlaying && filterId != 10141;
    options.extensionFollowsFilter = !open;
    if (filterIndex) options.filterIndex = *filterIndex;
    for (;;) {
        std::string chosen;
        if (open) {
            auto files = platform::RunOpenFileDialog(parent, options);
            if (!files.empty()) chosen = files.front();
        } else {
            chosen = platform::RunSaveFileDialog(parent, options);
        }
        if (chosen.empty()) {
            path.clear();
            return 2;
        }
        std::string message;
        if (ExtensionAccepted(extensions, chosen, message)) {
            path = chosen;
            if (filterIndex) *filterIndex = options.filterIndex;
            return 1;
        }
        platform::Services().ShowMessageBox(message, "Warning", kStopIcon);
        options.fileName = GetFileNameAndExtension(chosen);  // the dialog stays open
    }
}

int FileOpenDialog(platform::Window* parent, const std::string& folder, std::string& path, int filterId,
                   const std::string& title) {
    return RunFileDialog(true, parent, folder, path, filterId, title, nullptr);
}

int FileSaveDialog(platform::Window* parent, const std::string& folder, std::string& path, int filterId,
                   const std::string& title, int* filterIndex) {
    return RunFileDialog(false, parent, folder, path, filterId, title, filterIndex);
}

int RunSaveAsDialog(platform::Window* parent, CDraw* document, std::string& path, int kind) {
    return RunDocumentSaveDialog(parent, document, path, SaveAsFilterText(kind), kind);
}

int RunListFileSaveDialog(platform::Window* parent, CDraw* document, std::string& path, const std::string& filter,
                          int kind) {
    return RunDocumentSaveDialog(parent, document, path, filter, kind);
}

// Lets the user choose one or more documents, calls open for each and returns how many calls were
// made, 0 on cancel. The optional preview follows the selection while the dialog is up.
int RunFileOpenCommand(platform::Window* parent, const std::function<void(const std::string&, int)>& open,
                       const std::function<void(const std::string&)>& preview) {
    platform::FileDialogOptions options;
    options.title = "Open";
    options.filters = ParseFilterText(OpenFilterText());
    options.multiple = true;
    options.typeAhead = true;
    options.help = [] { ShowHelpTopic(57601); };
    if (preview)
        options.selectionChanged = [&preview](const std::string& path) {
            // Kind 1 files alone are previewed; selecting another file makes no call.
            const FileKindRow* row = RowOfExtension(ExtensionOf(path));
            if (row && row->kind == 1) preview(path);
        };
    options.filterIndex = std::max(0, LastFileType - 1);
    // The folder of the last file type's first pattern.
    const FileKindRow* row = nullptr;
    // The remembered index may come from a save dialog with a different filter list, so it is
    // checked before use.
    if (options.filterIndex < static_cast<int>(options.filters.size()))
        row = RowOfExtension(ExtensionOf(options.filters[options.filterIndex].patterns.substr(
            0, options.filters[options.filterIndex].patterns.find(';'))));
    options.folder = InitialFolder(FirstDefaultFolder(row ? row->folder : 0), "");
    options.folderOfFilter = [&options](int index) { return FolderOfFilterEntry(options.filters, index); };
    // The examples shipped beside the program, one click away for a new user.
    if (const std::string examples = JoinProgramFolder("examples"); std::filesystem::is_directory(examples))
        options.places.push_back(examples);
    std::vector<std::string> chosen;
    for (;;) {
        chosen = platform::RunOpenFileDialog(parent, options);
        if (chosen.empty() || chosen.front().empty()) break;
        int result;
        std::string first = chosen.front();
        // A single name is checked and, if refused, the dialog returns; a multiple choice skips
        // the check. The completed name in first is dropped because the loop below completes each
        // path itself.
        if (chosen.size() > 1 || CheckDocumentName(first, kFileModeOpen, -1, nullptr, result)) break;
    }
    // The empty path, sent after a cancel too, tells the caller that no file is selected any more.
    if (preview) preview({});
    if (chosen.empty() || chosen.front().empty()) return 0;
    LastFileType = options.filterIndex + 1;
    int opened = 0;
    for (std::string path : chosen) {
        // The negative kind admits every row. Completion changes path, which is why the loop takes
        // copies.
        int kind = FileKindFromName(path, kFileModeOpen, -2);
        open(path, kind);
        ++opened;
    }
    return opened;
}

// Picks filter and folder by type code and returns 1 or 2 as FileOpenDialog does. Unlisted codes
// keep the defaults set first: code 105 changes the filter but stays in the data folder, while 22
// and 49 move to the library folder.
int BrowseFileForAttribute(platform::Window* parent, std::string& path, int typeCode) {
    int filter = 10125;
    int folder = kDataPath;
    if (typeCode == 16) filter = 10141;
    else if (typeCode == 22) filter = 10120, folder = kLibraryPath;
    else if (typeCode == 49) filter = 10147, folder = kLibraryPath;
    else if (typeCode >= 101 && typeCode <= 112) filter = 10149;
    else if (typeCode == 124) filter = 10122;
    else if (typeCode == 136) filter = 10148;
    return FileOpenDialog(parent, FirstDefaultFolder(folder), path, filter, "Browse");
}

}  // namespace ob7
