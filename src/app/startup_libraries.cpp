#include "app/startup_libraries.h"

#include <filesystem>

#include "app/tool_buttons.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/library_files.h"
#include "libraries/package.h"
#include "libraries/shape.h"
#include "netlist/component_def_cache.h"
#include "platform/application.h"
#include "schematic/object_transfer.h"
#include "schematic/part_naming.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

void BuildPlaceholderRecords() {
    DefaultShape();
    InitMissingComponentPlaceholder();
    // Definitions found before the placeholder was rebuilt are looked up afresh.
    ClearComponentDefCache();
}

StartupLibraryResult LoadStartupLibraries(bool packagesWhenAsked) {
    // Without the shipped data the program still runs, with no components to place.
    if (!std::filesystem::exists(DefaultLibraryName())) return StartupLibraryResult::NotInstalled;
    LoadShapeLibraries();
    LoadComponentLibraries();
    // A library that fails is reported and dropped from the table.
    if (FindComponentLibraryByName(DefaultLibraryName()) < 0) return StartupLibraryResult::Failed;
    ResolvePaletteParts();
    // The list binds its packages to the component records just loaded.
    ClearPackageList();
    if (packagesWhenAsked) ReadPackageListWhenAsked();
    else ParsePackageList(PackageList());
    // The last placed component is current again, else the resistor.
    InitCurrentComponent();
    return StartupLibraryResult::Loaded;
}

void FreeStartupLibraries() {
    // Copied parts and the remembered placement rotations point into the component
    // records freed below.
    EditClipboard() = {};
    ForgetPlacementRotations();
    ClearPackageList();
    ClearComponentDefCache();
    FreeComponentLibraries();
    FreeShapeLibraries();
}

void InstallOldLibrarySaveDialog() {
    SetOldLibrarySaveDialog([](const std::string& proposed, int filterId, const std::string& title) {
        platform::Application* app = platform::Application::Instance();
        std::string path = proposed;
        if (FileSaveDialog(app ? app->MainWindow() : nullptr, UserFilePath(""), path, filterId, title, nullptr) != 1)
            return std::string();
        return path;
    });
}

}  // namespace ob7
