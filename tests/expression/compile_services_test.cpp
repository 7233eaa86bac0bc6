// The one-call services around the compiler: analysis-time expressions, numeric fields,
// reported errors and the function-name lists.

#include <gtest/gtest.h>

#include "expression/operator_table.h"
#include "expression_test_util.h"
#include "fake_circuit.h"
#include "foundation/numbers.h"
#include "foundation/report_sink.h"

namespace ob7::test {
namespace {

// Exercises the calls that wrap the expression compiler: analysis-time expressions, numeric
// fields, error reporting, and the queries about dependencies and function names. A failure can
// surface in several places, namely the returned code, the compiler's error_id, the pending
// message, the report sink or the circuit's count of stopped runs, and the tests check which of
// them each service uses. The sink and the pending message outlive a single call, so the tests
// that touch them put them back before going on.
TEST(CompileServices, AnalysisExpressionsRefuseRunValues) {
    FakeCircuit circuit;
    circuit.run.analysis_kind = 0;
    CompiledExpression e;
    InitCompiledExpression(&e);
    EXPECT_EQ(CompileAnalysisExpression(&e, "TMAX/ 10", &circuit, nullptr), 0);
    EXPECT_EQ(CompileAnalysisExpression(&e, "V(A)*2", &circuit, nullptr), 15055);
    EXPECT_EQ(CompileAnalysisExpression(&e, "T+1", &circuit, nullptr), 15055);
    // The plain variant accepts the very text that was refused above, so the refusal belongs to
    // the checked call and not to the compiler.
    EXPECT_EQ(CompileAnalysisExpressionPlain(&e, "V(A)*2", &circuit, nullptr), 0);
    FreeExpression(&e);
}

TEST(CompileServices, AFailedSubstitutionIsShownOnce) {
    // The define table shows its own errors (15055); any other failure is memory.
    struct FailingDefines : FakeCircuit {
        // Set between the calls, so that one fake circuit can play both kinds of failure.
        int code = 0;
        int SubstituteDefines(std::string_view, int, std::string*) const override { return code; }
    };
    struct Capture : ReportSink {
        std::vector<int> ids;
        int Deliver(const ReportDelivery& r) override {
            ids.push_back(r.id);
            return 0;
        }
    } capture;
    SetBatchLogSink(&capture);
    FailingDefines circuit;
    circuit.run.analysis_kind = 0;
    CompiledExpression e;
    InitCompiledExpression(&e);
    circuit.code = 15055;
    EXPECT_EQ(CompileAnalysisExpression(&e, "1+1", &circuit, nullptr), 15055);
    EXPECT_TRUE(capture.ids.empty());
    circuit.code = 15002;
    // The caller gets 15055 in both cases; only the sink tells them apart. The list is not cleared
    // in between, so finding exactly one 15002 also shows that the first failure delivered
    // nothing.
    EXPECT_EQ(CompileAnalysisExpression(&e, "1+1", &circuit, nullptr), 15055);
    EXPECT_EQ(capture.ids, std::vector<int>{15002});
    // The capture is a local object, so it must be unhooked before it goes out of scope or later
    // reports would reach a dead sink.
    SetBatchLogSink(nullptr);
    FreeExpression(&e);
}

TEST(CompileServices, NumericFieldsEvaluateExpressions) {
    int code = -1;
    EXPECT_DOUBLE_EQ(EvalNumberOrExpression("2*PI", &code), 2 * 3.141592653589793);
    EXPECT_EQ(code, 0);
    // The K stands where the decimal point would be: 4.7 times 1000 is 4700.
    EXPECT_EQ(EvalNumberOrExpression("4K7", &code), 4700.0);
    // A failed field yields 0.0, which is also a valid value, so callers have to look at the code
    // to tell the two apart. The text of the error waits as the pending message until it is taken.
    EXPECT_EQ(EvalNumberOrExpression("2*NOPE", &code), 0.0);
    EXPECT_EQ(code, 15060);
    EXPECT_EQ(TakePendingMessage(), "Unknown identifier 'NOPE' in '2*NOPE'.");
    // A sign or point alone is neither a number nor an expression.
    for (const char* text : {"-", "+", ".", "-e5"}) {
        // Reset on each pass, so a nonzero code can only come from this call and not from the text
        // before it.
        code = 0;
        EvalNumberOrExpression(text, &code);
        EXPECT_NE(code, 0) << text;
        ClearPendingMessage();
    }
}

TEST(CompileServices, ShownErrorsReturnReportedAndStopTheRun) {
    FakeCircuit circuit;
    CompiledExpression e;
    InitCompiledExpression(&e);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, "1+", &e, 0x7, 2048);
    c.context = &circuit;
    c.stop_run_on_error = 1;
    // The return value says only that the error was reported; the actual cause, the missing
    // operand after the plus sign, stays in error_id.
    EXPECT_EQ(CompileExpression(&c), 15055);
    EXPECT_EQ(c.error_id, 10403);
    EXPECT_EQ(circuit.stopped_runs, 1);
    FreeExpression(&e);
}

TEST(CompileServices, WhatAnExpressionDependsOn) {
    FakeCircuit circuit;
    circuit.run.analysis_kind = 0;
    CompiledExpression e;
    InitCompiledExpression(&e);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, "V(A)*T+S+SERIES(K,1,2,F*K)", &e, 0x7, 2048);
    c.context = &circuit;
    ASSERT_EQ(CompileExpression(&c), 0);
    // Compared for equality with 0x3800, so an extra bit, say for the series index K, fails just
    // as a missing one does.
    EXPECT_EQ(AnalysisVariableMask(e), 0x800 | 0x1000 | 0x2000);
    FreeExpression(&e);
    EXPECT_TRUE(IsCircuitVariableFunction("vbe"));
    EXPECT_TRUE(IsCircuitVariableFunction("BIN"));
    EXPECT_FALSE(IsCircuitVariableFunction("SIN"));
    // Whole names only, in either case: no prefix nor extension of a row's name.
    for (const char* name : {"v", "I", "Vb", "ic"}) EXPECT_TRUE(IsCircuitVariableFunction(name)) << name;
    for (const char* name : {"", "VBEX", "VB E", "SQRT", "PAR"}) EXPECT_FALSE(IsCircuitVariableFunction(name)) << name;
}

TEST(CompileServices, DeviceFunctionNamesForAPart) {
    std::vector<std::string> names;
    EXPECT_EQ(ListDeviceFunctionNames(kDevBipolar, "Q1", 'i', nullptr, false, &names), 4);
    EXPECT_EQ(names[0], "IB(Q1)");
    // Emptied so that the size check below counts only the names from the second call.
    names.clear();
    ListDeviceFunctionNames(kDevResistor | kDevTwoTerminal, "R1", 'V', "MAG", true, &names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "MAG(V(R1))");
}

}  // namespace
}  // namespace ob7::test
