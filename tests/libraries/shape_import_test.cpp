// Shapes travelling with circuit files: every shipped shape written as a "shapedef"
// section of a saved circuit and read on an installation without it lands in
// "Import.shp" byte for byte, included shapes and boxes too.
#include "library_test_support.h"

#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "libraries/component_types.h"
#include "libraries/shapedef.h"

using namespace ob7;
using namespace ob7::test;

namespace {

class ShapeImportTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        const char* data = std::getenv("OB7_DATA_DIR");
        ASSERT_TRUE(data && *data);
        for (const char* name : {"Standard.shp", "Import.shp"})
            std::filesystem::copy_file(std::filesystem::path(data) / name, dir / name);
    }
};

}  // namespace

TEST_F(ShapeImportTest, EveryShippedShapeTravelsWithACircuitByteForByte)
{
    ASSERT_EQ(LoadShapeLibraries(), 0);
    ASSERT_EQ(ShapeLibraryTable().size(), 1u);
    const ShapeLibrary& standard = ShapeLibraryTable()[0];
    ASSERT_GT(standard.shapes.size(), 50u);

    // One part for every shipped shape.
    auto& components = ComponentLibraryTable();
    components.emplace_back();
    components.back().fileName = Path("Parts.cmp");
    CircuitDocument doc;
    int x = 10;
    for (const auto& shape : standard.shapes) {
        ComponentDef* def = components.back().Add();
        def->name = "P_" + shape->name;
        def->type = ComponentTypeFromDefinitionName("Resistor");
        def->shapeName = shape->name;
        def->shape = shape.get();
        def->pins = {ComponentPin{}, ComponentPin{}};
        def->pins[1].x = 2;
        doc.AddPart(def, x, 10, 0);
        x += 10;
    }
    const std::string path = Path("all_shapes.cir");
    ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        size_t sections = 0;
        for (size_t at = text.find("[shapedef]"); at != std::string::npos; at = text.find("[shapedef]", at + 1))
            ++sections;
        EXPECT_EQ(sections, standard.shapes.size());
    }
    // A circuit written for version 6.0 carries no shapes.
    {
        CircuitFile older;
        std::string text;
        ASSERT_EQ(older.Compose(doc, kCircuitVersion60, text), 0);
        EXPECT_EQ(text.find("[shapedef]"), std::string::npos);
    }

    // Another installation: the shapes are not there, the import library is empty.
    ShapeLibrary original = std::move(ShapeLibraryTable()[0]);
    FreeComponentLibraries();
    InitMissingComponentPlaceholder();
    ShapeLibraryTable().clear();
    CircuitDocument opened;
    ASSERT_EQ(LoadCircuitDocument(opened, path, kLoadQuiet), 0);
    const int importIndex = FindShapeLibraryByName(UserPath("Import.shp"));
    ASSERT_GE(importIndex, 0);
    auto compare = [&](const ShapeLibrary& lib) {
        ASSERT_EQ(lib.shapes.size(), original.shapes.size());
        for (const auto& shape : original.shapes) {
            const Shape* imported = lib.FindShape(shape->name);
            ASSERT_NE(imported, nullptr) << shape->name;
            EXPECT_EQ(imported->block, shape->block) << shape->name;
            EXPECT_EQ(imported->box, shape->box) << shape->name;
            EXPECT_EQ(imported->rootLinks.size(), shape->rootLinks.size()) << shape->name;
            for (const Shape* link : imported->rootLinks)
                EXPECT_TRUE(link && lib.FindShape(link->name) == link) << shape->name;
        }
    };
    compare(ShapeLibraryTable()[static_cast<size_t>(importIndex)]);
    // The file written holds them as well.
    ShapeLibrary written;
    ASSERT_EQ(written.Read(UserPath("Import.shp"), false), 0);
    compare(written);
    // The parts draw with them.
    for (const auto& object : opened.objects)
        if (object->kind == OK_COMPONENT) {
            ASSERT_NE(object->def, nullptr);
            EXPECT_TRUE(object->def->shape && IsLibraryShape(object->def->shape)) << object->def->name;
        }

    // Opening it again where the shapes are known adds nothing.
    CircuitDocument again;
    ASSERT_EQ(LoadCircuitDocument(again, path, kLoadQuiet), 0);
    EXPECT_EQ(ShapeLibraryTable()[static_cast<size_t>(importIndex)].shapes.size(), original.shapes.size());
}
