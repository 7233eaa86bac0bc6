#pragma once
// The Component Import wizard: the subcircuits of a SPICE library file become components
// of the group selected in the Component Editor. Each copies an existing subcircuit
// component with the same pin names (its template: type, shape, pin positions, flags);
// one without any template becomes a generic component that still needs a shape. The
// wizard can first append a suffix to every subcircuit name of the file, and at the end
// copies the file into the library folder and names it in "nom.lib".

#include <string>

namespace platform {
class Window;
}

namespace ob7 {

struct ComponentDef;

enum ImportWizardIds : int {
    kIwFilePage = 13000, kIwSuffixPage = 13001, kIwImportPage = 13002, kIwFile = 13023, kIwBrowse = 13016,
    kIwCopy = 12622, kIwSuffix = 13024, kIwAppend = 13017, kIwStatus = 13020, kIwChooseTemplate = 13029,
    kIwTemplateList = 13028,
};

// Runs the wizard for the target (a library of the table and a group number); true when
// components were added.
bool RunImportWizard(platform::Window* owner, int library, int group);

// The folder library files are copied into: the first library folder, or the user's
// folder when that is the program folder. Ends with '/'.
std::string LibraryCopyFolder();
// Copies the file into LibraryCopyFolder unless it is along the library folders (never
// over a file of that name), then names it in "nom.lib" (AddLibraryToNomLib).
void CopyToLibraryAndReference(const std::string& path, bool copy);
// Appends the line .lib "name" to the default model library unless the name is that
// library or a library it already names.
void AddLibraryToNomLib(const std::string& name);

// The name and extension of the file the wizard imports (kept until the program ends).
const std::string& ImportFileName();

}  // namespace ob7
