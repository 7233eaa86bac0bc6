// A carried component definition whose shape no shape library holds: the first open adds
// it to the import library under a numbered name; opening the circuit again, or its saved
// copy, uses that entry instead of adding one more copy on every open. And what one open
// leaves in the import libraries does not change how another circuit saves.

#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/shape.h"
#include "libraries/shapedef.h"
#include "circuit_fixture.h"
#include "report_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace ob7;
using namespace ob7::test;

namespace {

// The program and user folders moved to a scratch folder while it lives (the import
// libraries are the user's); the libraries the opens added are dropped at the end.
struct ScratchHome {
    ScratchFolder folder;
    std::string savedHome, savedConfig;
    ScratchHome()
    {
        const char* home = std::getenv("OB7_HOME");
        savedHome = home ? home : "";
        const char* config = std::getenv("XDG_CONFIG_HOME");
        savedConfig = config ? config : "";
        setenv("OB7_HOME", folder.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
        GetModuleFolder();
    }
    ~ScratchHome()
    {
        if (const int shapes = FindShapeLibraryByName(ImportShapeLibraryPath()); shapes >= 0)
            RemoveShapeLibrary(shapes);
        if (const int library = FindComponentLibraryByName(UserFilePath(kImportComponentLibrary)); library >= 0)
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
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CarriedDefinitions, ShapelessDefinitionIsImportedOnce)
{
    ScratchHome home;
    ScratchFolder& folder = home.folder;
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
}

// A circuit carrying a shape without a name, then one whose carried definition names no
// shape: the second saves the same bytes as when it was opened first.
TEST(CarriedDefinitions, CircuitsOpenedInTurnSaveIndependently)
{
    ScratchHome home;
    const std::string nameless = home.folder.File("nameless.cir");
    std::ofstream(nameless, std::ios::binary) << "[Main]\nFileType=CIR\nVersion=7.00\n\n"
                                                 "[shapedef]\nLine=0,0,0,8\n\n[Circuit]\n";
    CircuitDocument doc;
    doc.AddPart(Defs().resistor, 10, 10).SetAttr(ATTR_PART, "R1");
    std::string text;
    CircuitFile writer;
    writer.Compose(doc, kCircuitVersion70, text);
    const size_t shape = text.find("\nShape=");
    ASSERT_NE(shape, std::string::npos);
    text.erase(shape + 7, text.find('\n', shape + 1) - shape - 7);
    const std::string shapeless = home.folder.File("shapeless.cir");
    std::ofstream(shapeless, std::ios::binary) << text;

    ReportCapture capture;
    auto openAndSave = [&](const std::string& path, const std::string& saved) {
        CircuitDocument opened;
        EXPECT_EQ(LoadCircuitDocument(opened, path, kLoadQuiet), 0) << path;
        EXPECT_EQ(SaveCircuitDocument(opened, saved), 0) << saved;
        return ReadAll(saved);
    };
    const std::string alone = openAndSave(shapeless, home.folder.File("alone.cir"));
    ASSERT_NE(alone.find("\nShape=\n"), std::string::npos);
    openAndSave(nameless, home.folder.File("nameless-saved.cir"));
    EXPECT_EQ(openAndSave(shapeless, home.folder.File("after.cir")), alone);
}

// A library whose shape library was damaged holds its definitions without their shapes.
// A circuit that carries its own definition and shape under those names keeps the names
// of its parts through open, save, open and save.
TEST(CarriedDefinitions, ALibraryThatLostItsShapesRenamesNoPart)
{
    ScratchHome home;
    // What the circuit was saved with: the definition and its shape.
    const int ownShapes = AddShapeLibrary(home.folder.File("own.shp"));
    auto shape = std::make_unique<Shape>(DefaultShape());
    shape->name = "EarthShape";
    Shape* earth = shape.get();
    ShapeLibraryTable()[static_cast<size_t>(ownShapes)].shapes.push_back(std::move(shape));
    const int ownParts = AddComponentLibrary(home.folder.File("own.cmp"));
    ComponentDef* own = AddDef(ComponentLibraryTable()[static_cast<size_t>(ownParts)], "Earth", CT_GROUND, {{0, 0}});
    SetComponentShape(*own, earth);
    const std::string path = home.folder.File("earth.cir");
    {
        CircuitDocument doc;
        doc.AddPart(own, 10, 10);
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    RemoveComponentLibrary(ownParts);
    RemoveShapeLibrary(ownShapes);
    // The library as a damaged shape library leaves it: the definition without its shape.
    const int damaged = AddComponentLibrary(home.folder.File("damaged.cmp"));
    ComponentDef* lost = AddDef(ComponentLibraryTable()[static_cast<size_t>(damaged)], "Earth", CT_GROUND, {{0, 0}});
    lost->shape = nullptr;
    lost->shapeName = "EarthShape";

    ReportCapture capture;
    for (int round = 0; round < 2; ++round) {
        CircuitDocument opened;
        ASSERT_EQ(LoadCircuitDocument(opened, path, kLoadQuiet), 0);
        ASSERT_EQ(opened.objects.size(), 1u);
        EXPECT_EQ(opened.objects[0]->def->name, "Earth") << "round " << round;
        ASSERT_EQ(SaveCircuitDocument(opened, path), 0);
    }
    const std::string saved = ReadAll(path);
    EXPECT_EQ(saved.find("Earth1"), std::string::npos) << saved;
    RemoveComponentLibrary(FindComponentLibraryByName(home.folder.File("damaged.cmp")));
}

}  // namespace
