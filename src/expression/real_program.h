#pragma once
// Several compiled formulas of real operands (a source's value and its partial
// derivatives) as one flat program over doubles, for loads that evaluate them at every
// Newton iteration. Every operand is a slot: a double the formulas read, a constant, or
// an earlier step's result; the results come last, one per step in step order. Equal
// steps are shared between the formulas, steps of constants are done once when building,
// and a run whose inputs did not change since the last one reuses its results. Each step
// computes exactly what the general evaluator computes for real operands; whatever the
// program cannot compute that way (a math fault, a complex intermediate) is left to the
// general evaluator.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ob7 {

struct CompiledExpression;

struct RealProgram {
    struct Step {
        uint8_t op = 0;
        int16_t opcode = 0;  // the expression opcode, for the steps that share one op
        int32_t a = 0, b = 0, c = 0;  // operand slots
    };
    std::vector<const double*> inputs;  // what the formulas read,
    std::vector<int32_t> input_slots;   // and the slots that hold it
    std::vector<double> slots;          // inputs and constants, then one result per step
    std::vector<Step> steps;
    std::vector<int32_t> outputs;       // the slot of each formula's result
    bool current = false;               // the slots hold the results of the inputs they hold

    // Formula k's value after a successful run.
    double Value(size_t k) const { return slots[size_t(outputs[k])]; }
};

// Builds the program of the formulas; false when one of them uses something it does not
// cover (digital states, complex or stateful operators, random values, sub-expressions).
bool BuildRealProgram(const std::vector<const CompiledExpression*>& formulas, RealProgram* program);

// Computes the formulas' values (RealProgram::Value, in the order given when building).
// False when the general evaluator must decide; the values are then unspecified.
bool RunRealProgram(RealProgram& program);

}  // namespace ob7
