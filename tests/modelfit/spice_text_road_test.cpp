// The SPICE text of every model kind read by the main program's .MODEL reader: each
// statement parses and every parameter written comes back with the part's value.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "modelfit/model_defaults.h"
#include "modelfit/model_output.h"
#include "modelfit/model_settings.h"
#include "netlist/circuit_tables.h"
#include "netlist/fake_circuit.h"
#include "netlist/model_statements.h"
#include "netlist/model_values.h"

namespace ob7::modelfit {
namespace {

TEST(SpiceTextRoad, EveryKindParsesInTheMainProgram) {
    SetDefaultSettings();
    PartList parts;
    for (const PartChoice& choice : AddPartChoices) {
        ModelDataPart& part = parts.emplace_back(NewPart(choice.deviceType, choice.polarity));
        part.Texts[0] = std::string("FIT") + ModelKindTable(ModelKind(part)).typeName;
        // Values the text must carry exactly to six digits.
        for (double& value : part.Params)
            if (value != ParamNotGiven && value != 0) value *= 1.2345;
    }
    const std::string text = SpiceLibraryText(parts, "ROAD.LIB");
    // Statements with their continuation lines joined, as the reader receives them.
    std::vector<std::string> statements;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".MODEL", 0) == 0) statements.push_back(line);
        else if (line.rfind("+ ", 0) == 0) statements.back() += "\n" + line;
    }
    ASSERT_EQ(statements.size(), parts.size());
    FakeCircuit circuit;
    NetlistCircuitTables tables{circuit};
    InitGlobalScope(tables);
    auto part = parts.begin();
    for (size_t s = 0; s < statements.size(); ++s, ++part) {
        ASSERT_EQ(AddModelStatement(tables, statements[s].c_str(), 1, StatementOrigin{}, kOriginCircuitText, false,
                                    "road.cir"), 0) << statements[s];
        const ModelParams* model = FindModel(tables, -1, static_cast<int>(s));
        ASSERT_NE(model, nullptr) << statements[s];
        const int kind = ModelKind(*part);
        EXPECT_EQ(model->modelType, kind) << statements[s];
        const ModelKindRow& row = ModelKindTable(kind);
        int checked = 0;
        std::vector<std::string> unknown;
        for (int i = 0; i < row.ParamCount; ++i) {
            const std::string item = std::string(" ") + row.params[i].name + "=";
            if (statements[s].find(item) == std::string::npos &&
                statements[s].find("(" + item.substr(1)) == std::string::npos)
                continue;
            const int index = FindModelParam(model->modelType, row.params[i].name);
            if (index < 0) {
                unknown.push_back(row.params[i].name);
                continue;
            }
            EXPECT_NEAR(model->values[index].real, part->Params[i], std::fabs(part->Params[i]) * 5e-6)
                << statements[s] << " " << row.params[i].name;
            ++checked;
        }
        EXPECT_GT(checked, 0) << statements[s];
        // The main program's core model has no LEVEL and no PACK (its library reader
        // drops them too); every other kind knows every parameter written.
        if (kind == 8) EXPECT_EQ(unknown, (std::vector<std::string>{"LEVEL", "PACK"}));
        else EXPECT_TRUE(unknown.empty()) << statements[s];
    }
}

}  // namespace
}  // namespace ob7::modelfit
