#pragma once
// A text circuit that is compiled and run: the simulation options at their defaults before
// each test, and the compiled devices and solver state freed after it, as the program
// does after every run, so that the next circuit starts from nothing.

#include "netlist/compiler/circuit_compiler.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "text_circuit_fixture.h"

class CompiledTextCircuitTest : public TextCircuitTest {
protected:
    void SetUp() override {
        TextCircuitTest::SetUp();
        ob7::FillOptionDefaultTexts(1);
        ob7::ParseSimulationOptions(true);
    }
    void TearDown() override {
        ob7::FreeSimulationState();
        ob7::ClearCompiledDevices();
        TextCircuitTest::TearDown();
    }
};
