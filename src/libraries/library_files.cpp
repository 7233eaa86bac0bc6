/*
 * Moves library files between disk and memory as an optional tagged header plus a block of bytes,
 * and puts questions and errors about them to the user. Reading and writing go through BinFile,
 * and a result of 0 means success. The message functions share ReportLibraryMessage, which records
 * the file name before showing the text. The save dialog is a callback held for the whole run, so
 * it has to be set before AskNameForOldLibrary can ask anything.
 */
#include "libraries/library_files.h"

#include "libraries/library_text.h"

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"

namespace ob7 {

// With a null tag no header is read: version stays 0 and bytes starts at the file's first byte.
// After a read error bytes may hold the chunks that came before it, so use them only when the
// result is 0.
int ReadLibraryImage(const std::string& path, const char* tag, int32_t& version,
                     std::vector<uint8_t>& bytes)
{
    bytes.clear();
    version = 0;
    BinFile f;
    // Names of the program's files may differ in case from the names asked for: the open
    // finds them.
    int error = f.OpenRead(path.c_str());
    if (error)
        return error;
    if (tag) {
        error = f.ReadHeader(tag, version);
        if (error) {
            f.Close();
            return error == kMsgLoadError ? kMsgBadFileFormat : error;
        }
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // The stream's error flag has to be fetched before Close ends the stream.
    bool failed = std::ferror(f.file) != 0;
    int closeError = f.Close();
    if (failed)
        return ErrnoToMessageId();
    return closeError;
}

int WriteLibraryImage(const std::string& path, const char* tag, int32_t version,
                      const std::vector<uint8_t>& bytes)
{
    BinFile f;
    // The open writes over a file whose name differs only in case.
    int error = f.OpenWrite(path.c_str());
    if (error)
        return error;
    f.WriteHeader(tag, version);
    // An empty image leaves a file with just its header.
    if (!bytes.empty())
        f.Write(bytes.data(), bytes.size());
    return f.Close();
}

int64_t FileTimeByName(const std::string& path)
{
    // Looks the name up without regard to case only when the name as given is missing.
    return FileModTimeByName(path.c_str());
}

bool ExtensionIs(const std::string& path, const char* extension)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("\\/");
    // A dot before the last slash belongs to a folder: in "C:\lib.old\parts" the dot at 6 precedes
    // the slash at 10, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return EqualNoCase(path.substr(dot), extension);
}

int ReportLibraryMessage(int code, const std::string& fileName, int style)
{
    SetPendingMessageText(fileName.c_str());
    if (code == MSG_NOT_RECOGNIZED)
        return ReportMessage("EM", code, "File", fileName.c_str());
    if (style)
        return ReportMessage("ES", code, style, fileName.c_str());
    return ReportMessage("E", code, fileName.c_str());
}

namespace {

OldLibrarySaveDialog& SaveDialogOfOldLibraries()
{
    // Created on first use, so it can be set even while other static objects are being built.
    static OldLibrarySaveDialog dialog;
    return dialog;
}

}  // namespace

void SetOldLibrarySaveDialog(OldLibrarySaveDialog dialog)
{
    SaveDialogOfOldLibraries() = std::move(dialog);
}

bool OldLibrarySaveDialogSet()
{
    return static_cast<bool>(SaveDialogOfOldLibraries());
}

std::string AskNameForOldLibrary(const std::string& oldPath, const std::string& proposed, int filterId,
                                 const std::function<bool(const std::string&)>& taken)
{
    const OldLibrarySaveDialog& dialog = SaveDialogOfOldLibraries();
    // The dialog is tested first, so a run without one shows no question and gets an empty name.
    if (!dialog || ReportLibraryMessage(MSG_OLD_FILE_LOADED, oldPath, kStyleOkCancel | kIconQuestion) != kButtonOk)
        return {};
    std::string title;
    for (;;) {
        const std::string chosen = dialog(proposed, filterId, title);
        // The loop ends on a cancel or on a name not taken; a taken name brings the same proposal
        // back under the new title.
        if (chosen.empty() || !taken(chosen))
            return chosen;
        title = "File has already been loaded enter a new name";
    }
}

bool AskOverwriteChangedFile(const std::string& path)
{
    return ReportLibraryMessage(MSG_FILE_CHANGED, path, kStyleYesNo | kIconQuestion) == kButtonYes;
}

}  // namespace ob7
