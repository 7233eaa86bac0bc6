#pragma once
// Curve expressions of a compiled text circuit: node names and part names of the read
// circuit, node voltages, digital states and the device quantities of the engine. The
// values that a curve reads live in slots of this context, refreshed from the engine
// before each output point is evaluated, so compiled expressions never point into
// vectors the drivers reallocate (the digital states stay where the set-up put them).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "expression/expression_context.h"

namespace ob7 {

struct NetlistCircuit;

// The plotted curves that performance functions measure, supplied by the plot that holds
// them (the analysis window's view); the circuit context forwards its curve hooks here.
class PlottedCurves {
public:
    virtual ~PlottedCurves() = default;
    virtual int ResolveCurveReferences(ExpressionContext& context, CompiledExpression* expression, int mode) = 0;
    virtual double CurveValue(int reference, int point) const = 0;
    virtual bool CheckPhaseMarginCurve(int reference) = 0;
    virtual int EvaluatePerformance(int opcode, int reference, CompiledExpression* condition, const double* args,
                                    int count, double* result) = 0;
};

class CircuitExpressionContext : public NoCircuitExpressionContext {
public:
    // The circuit must have been compiled into the device lists.
    explicit CircuitExpressionContext(NetlistCircuit& circuit);

    // Reads every slot from the engine's present solution (AC: the complex one).
    void Refresh();

    const RunValues& Run() const override;
    int FindNode(std::string_view name, int scope) const override;
    int FindDigitalNode(std::string_view name, int scope) const override;
    int AnalogNodeCount() const override;
    const double* NodeVoltage(int node) const override;
    bool IsSolutionEntry(const double* p) const override;
    ComplexValue SolutionValue(int equation) const override;
    bool FindPart(std::string_view name, int scope, PartRef* part) const override;
    int DigitalNodeCount() const override;
    const uint16_t* DigitalNodeState(int node) const override;
    int PartQuantity(const PartRef& part, int opcode, char pin1, char pin2, QuantityTerms* terms) const override;
    int FindDeviceBetweenNodes(int n1, int n2, int32_t device_mask, PartRef* part, bool* reversed) const override;
    const void* CoreDevice(const PartRef& part) const override;
    double CoreValue(const void* device, int opcode) const override;
    // Asks the device to keep the current or power a curve reads.
    void MarkDeviceReference(const PartRef& part, int flag_byte, int bits) override;
    int SubstituteDefines(std::string_view text, int scope, std::string* out) const override;
    double NoiseValue(bool input_referred) const override;
    // STP and IMPULSE of a curve: the transient run's breakpoint list.
    int AddTimeBreakpoint(long long tick) override;
    // Performance functions: through the plotted curves of the active analysis, when it
    // has them (one analysis is active at a time; its contexts come and go with compiles).
    int ResolveCurveReferences(CompiledExpression* expression, int mode) override;
    double CurveValue(int reference, int point) const override;
    bool CheckPhaseMarginCurve(int reference) override;
    int EvaluatePerformance(int opcode, int reference, CompiledExpression* condition, const double* args, int count,
                            double* result) override;
    static inline PlottedCurves* plottedCurves = nullptr;

private:
    struct Slot {
        ComplexValue value{};
        std::function<ComplexValue()> read;
    };
    const ComplexValue* AddSlot(std::function<ComplexValue()> read) const;

    NetlistCircuit& circuit_;
    std::vector<double> nodeValues_;     // real node voltages, ground first
    mutable std::vector<int> readNodes_;  // the nodes a curve reads: only they are refreshed
    mutable std::vector<char> nodeRead_;
    mutable std::deque<Slot> slots_;     // device quantities the curves asked for
};

}  // namespace ob7
