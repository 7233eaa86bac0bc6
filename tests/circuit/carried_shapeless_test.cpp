// A carried component definition whose shape no shape library holds: the first open adds
// it to the import library under a numbered name; opening the circuit again, or its saved
// copy, uses that entry instead of adding one more copy on every open.

#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "circuit_fixture.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace ob7;
using namespace ob7::test;

namespace {

TEST(CarriedDefinitions, ShapelessDefinitionIsImportedOnce)
{
    ScratchFolder folder;
    const TestDefs& d = Defs();
    CircuitDocument doc;
    doc.AddPart(d.resistor, 10, 10).SetAttr(ATTR_PART, "R1");
    std::string text;
    CircuitFile writer;
    writer.Compose(doc, kCircuitVersion70, text);
    const size_t shape = text.find("\nShape=");
    ASSERT_NE(shape, std::string::npos);
    text.replace(shape + 7, text.find('\n', shape + 1) - shape - 7, "No Such Shape");
    const std::string path = folder.File("shapeless.cir");
    std::ofstream(path, std::ios::binary) << text;

    const char* home = std::getenv("OB7_HOME");
    const std::string savedHome = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    setenv("OB7_HOME", folder.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);  // the import library is the user's
    GetModuleFolder();
    ReportCapture capture;
    {
        CircuitDocument first;
        ASSERT_EQ(LoadCircuitDocument(first, path, kLoadQuiet), 0);
        ASSERT_EQ(first.objects.size(), 1u);
        EXPECT_EQ(first.objects[0]->def->name, "Resistor1");
        CircuitDocument second;
        ASSERT_EQ(LoadCircuitDocument(second, path, kLoadQuiet), 0);
        EXPECT_EQ(second.objects[0]->def, first.objects[0]->def);
        // Saved and opened again: still the one imported definition.
        const std::string saved = folder.File("saved.cir");
        ASSERT_EQ(SaveCircuitDocument(second, saved), 0);
        CircuitDocument third;
        ASSERT_EQ(LoadCircuitDocument(third, saved, kLoadQuiet), 0);
        EXPECT_EQ(third.objects[0]->def, first.objects[0]->def);
    }
    const int library = FindComponentLibraryByName(UserFilePath(kImportComponentLibrary));
    ASSERT_GE(library, 0);
    EXPECT_EQ(ComponentLibraryTable()[static_cast<size_t>(library)].FindByName("Resistor2", nullptr, false), nullptr);
    RemoveComponentLibrary(library);
    if (savedConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (savedHome.empty())
        unsetenv("OB7_HOME");
    else
        setenv("OB7_HOME", savedHome.c_str(), 1);
    GetModuleFolder();
}

}  // namespace
