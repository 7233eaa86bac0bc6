/*
 * Looks up the text that defines a component and shows it in a single modeless window.
 * ComponentInfoText picks the source by component type: a macro is opened as a circuit document,
 * while subcircuits and model parts are searched for through TextLibraries and FindDefinitionLine,
 * where the first file with a match wins. The Show functions do nothing until OpenInfoWindow has
 * set InfoWindow, and the window clears that pointer itself when it is destroyed.
 * SubcktDefinitionLine runs the same search without needing the window.
 */
#include "library_editors/components/component_info.h"

#include <algorithm>
#include <cctype>

#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "foundation/file_safety.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/library_files.h"
#include "library_editors/components/import_wizard.h"
#include "libraries/library_text.h"
#include "library_editors/models/parameter_limits.h"
#include "netlist/compiler/macro_expansion.h"
#include "platform/application.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

CInfoDlg* InfoWindow = nullptr;

namespace {

using platform::ControlKind;
using platform::Rect;

// The most of a library file the window shows around a definition.
constexpr size_t kShownBytes = 5000;

platform::DialogTemplate InfoTemplate() {
    return {kInfoTemplate, "Info", {300, 200}, {
        {ControlKind::MultiLineEdit, kInfoText, "", Rect{6, 6, 294, 174}, platform::kCtlReadOnly},
        {ControlKind::PushButton, kInfoClose, "Close", Rect{244, 180, 294, 194}},
    }};
}

// The text libraries to search: the file the Import wizard names, then the default
// model library and the text files it names.
std::vector<std::string> TextLibraries() {
    // The order of this list is the order of precedence, because the callers stop at the first
    // file that defines the name.
    std::vector<std::string> files;
    if (!ImportFileName().empty()) {
        std::string path = ImportFileName();
        if (ResolveFilePath(path, kLibraryPath) == 0) files.push_back(path);
    }
    for (const std::string& f : DefaultLibraryFiles())
        if (!ExtensionIs(f, ".LBR")) files.push_back(f);
    return files;
}

// The position of the line that begins with the keyword followed by the name (any case).
size_t FindDefinitionLine(const std::string& text, const char* keyword, const std::string& name) {
    const std::string key = UpperCopy(keyword), wanted = UpperCopy(name);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        // The search for a non-blank can run past this line or give npos; the test against end
        // rejects both, so blank lines fall through.
        size_t p = text.find_first_not_of(" \t", at);
        if (p < end && UpperCopy(text.substr(p, key.size())) == key) {
            size_t n = text.find_first_not_of(" \t", p + key.size());
            // The name ends at white space or at an opening parenthesis. In ".SUBCKT amp1 1 2", n
            // is 8 and e is 12, so "amp1" is compared, in upper case.
            size_t e = n;
            while (e < end && !std::isspace(static_cast<unsigned char>(text[e])) && text[e] != '(') ++e;
            if (n < end && e > p + key.size() && UpperCopy(text.substr(n, e - n)) == wanted) return at;
        }
        at = end + 1;
    }
    return std::string::npos;
}

}  // namespace

CInfoDlg::CInfoDlg(platform::Window* owner) : CDialog2(InfoTemplate(), nullptr, owner) {
    OnCommand(kInfoClose, [this](int) { Close(); });
}

CInfoDlg::~CInfoDlg() {
    if (InfoWindow == this) InfoWindow = nullptr;
}

// Gone from the screen: the object goes once the event that closed it is done.
void CInfoDlg::OnDestroy() {
    if (InfoWindow != this) return;
    // Cleared before the delayed delete, so that a new window can be opened in the meantime; the
    // destructor then finds another pointer here and leaves it alone.
    InfoWindow = nullptr;
    if (platform::Application* app = platform::Application::Instance()) app->Post([self = this] { delete self; });
}

namespace {

// A macro's file, its parameter statement and the node-name texts its pins can bind to.
std::string MacroInfoText(const ComponentDef& def) {
    const std::string path = ResolveMacroFileName(def.name, "");
    if (path.empty()) return {};
    int status = 0;
    std::unique_ptr<CircuitDocument> doc = OpenCircuitDocument(path, DOC_SCHEMATIC, kLoadHidden | kLoadQuiet, &status);
    if (!doc) return {};
    std::string text = "File: " + path + "\n";
    // The first .PARAMETERS line in the document's text wins; grid texts are tried only when the
    // text has none.
    std::string parameters;
    for (size_t at = 0; parameters.empty() && at < doc->text.size();) {
        const size_t end = doc->text.find('\n', at);
        const std::string line = Trimmed(doc->text.substr(at, end == std::string::npos ? end : end - at));
        if (UpperCopy(line).rfind(".PARAMETERS", 0) == 0) parameters = line;
        at = end == std::string::npos ? doc->text.size() : end + 1;
    }
    for (const auto& t : doc->gridTexts)
        if (parameters.empty() && UpperCopy(Trimmed(t->text)).rfind(".PARAMETERS", 0) == 0) parameters = Trimmed(t->text);
    if (!parameters.empty()) text += "\n" + parameters + "\n";
    std::string pins;
    for (const auto& t : doc->gridTexts)
        if (t->textFlags & GT_NODE_NAME) pins += "  " + t->text + "\n";
    if (!pins.empty()) text += "\nPossible Pins (Grid text):\n" + pins;
    return text;
}

}  // namespace

std::string ComponentInfoText(const ComponentDef& def, std::string& caption, int& selectFrom, int& selectTo) {
    // Set before the first return, so that a component without a definition still gives a plain
    // caption and an empty selection.
    caption = "Info";
    selectFrom = selectTo = 0;
    if (def.type == CT_MACRO) return MacroInfoText(def);
    const bool subckt = def.type == CT_SUBCKT;
    const int modelAttr = TypeModelAttrId(def.type);
    const bool model = (def.mask & CM_ASSIGN_NAME) && modelAttr && TypeHasDefaultAttr(def.type, modelAttr);
    if (!subckt && !model) return {};
    for (const std::string& file : TextLibraries()) {
        std::string text;
        // A library that can't be read is passed over and the search goes on with the next one.
        if (ReadTextFileWhole(file, text) != 0) continue;
        const size_t line = FindDefinitionLine(text, subckt ? ".SUBCKT" : ".MODEL", def.name);
        if (line == std::string::npos) continue;
        caption = "Info: " + file;
        if (!subckt) {
            // The statement with its continuation lines.
            size_t end = text.find('\n', line);
            // The end moves on by one line for each line whose first non-blank is '+'. If it
            // becomes npos, the statement runs to the end of the file.
            while (end != std::string::npos && end + 1 < text.size()) {
                const size_t next = text.find_first_not_of(" \t", end + 1);
                if (next == std::string::npos || text[next] != '+') break;
                end = text.find('\n', next);
            }
            return "File:" + file + "\n\n" + text.substr(line, end == std::string::npos ? std::string::npos : end - line);
        }
        // Up to 5000 bytes around the definition, starting at a line start.
        const size_t n = std::min(text.size(), kShownBytes);
        // Half the shown bytes go before the definition, or fewer near the top of the file. With
        // 20000 bytes and the definition at 12000, start is 9500; if the next newline is at 9530,
        // start becomes 9531 and selectFrom 2469.
        const size_t back = std::min(n / 2, line);
        size_t start = line - back;
        const size_t lineEnd = text.find('\n', start);
        if (back > 0 && lineEnd != std::string::npos && lineEnd < line) start = lineEnd + 1;
        const std::string shown = text.substr(start, n);
        selectFrom = static_cast<int>(line - start);
        const size_t defEnd = shown.find('\n', static_cast<size_t>(selectFrom));
        // Both offsets count from the start of the shown part, not of the file. A definition line
        // without a newline in that part is selected to its end.
        selectTo = static_cast<int>(defEnd == std::string::npos ? shown.size() : defEnd);
        return shown;
    }
    return {};
}

std::string SubcktDefinitionLine(const std::string& name) {
    for (const std::string& file : TextLibraries()) {
        std::string text;
        if (ReadTextFileWhole(file, text) != 0) continue;
        const size_t line = FindDefinitionLine(text, ".SUBCKT", name);
        if (line == std::string::npos) continue;
        // The statement with its continuation lines, joined.
        std::string statement;
        size_t at = line;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end;
            std::string part = text.substr(at, end - at);
            // Drops the carriage return of CR LF files, which would otherwise end up inside the
            // joined statement.
            if (!part.empty() && part.back() == '\r') part.pop_back();
            if (at != line) {
                const size_t plus = part.find_first_not_of(" \t");
                // The first later line that doesn't start with '+' ends the statement. The '+'
                // itself gives way to a space, so that the last word of one line and the first of
                // the next stay apart.
                if (plus == std::string::npos || part[plus] != '+') break;
                part = " " + part.substr(plus + 1);
            }
            statement += part;
            at = end + 1;
        }
        return UpperCopy(statement);
    }
    return {};
}

void OpenInfoWindow(platform::Window* owner) {
    if (InfoWindow) return;
    // The window owns itself: OnDestroy posts the delete, so no caller may delete it.
    InfoWindow = new CInfoDlg(owner);
    InfoWindow->CreateModeless(owner);
}

void ShowComponentInfo(const ComponentDef* def) {
    if (!InfoWindow) return;
    std::string caption = "Info", text;
    int from = 0, to = 0;
    if (def) text = ComponentInfoText(*def, caption, from, to);
    InfoWindow->SetText(caption);
    InfoWindow->caption = caption;
    InfoWindow->SetItemText(kInfoText, text);
    // The offsets refer to the text just set, so the selection has to come after it. Models and
    // macros leave both at 0 and select nothing.
    if (to > from) {
        InfoWindow->SetEditSel(kInfoText, from, to);
        InfoWindow->ScrollEditCaret(kInfoText);
    }
}

void ShowLibraryInfo(const ComponentLibrary& library) {
    if (!InfoWindow) return;
    InfoWindow->SetText("Info");
    InfoWindow->caption = "Info";
    InfoWindow->SetItemText(kInfoText, "File: " + library.fileName + " \nComponent count:" +
                                           std::to_string(library.components.size()));
}

void CloseInfoWindow() {
    if (InfoWindow) InfoWindow->Close();
}

}  // namespace ob7
