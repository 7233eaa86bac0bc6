/*
 * Checks that a formula and its derivative, merged into one real program, give the same bits as
 * the general evaluator. Formula compiles the text, differentiates it by X and builds the program
 * from both results; Agrees then sets X and Y and runs the two ways side by side. Both read the
 * same variable storage, so a new point needs no recompiling. The program may refuse to be built
 * or to run, and in those cases the evaluator's result stands and nothing is compared.
 */
#include "expression/real_program.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "expression/compiler.h"
#include "expression/derivative.h"
#include "expression/expression.h"

namespace ob7 {
namespace {

// A formula of the local variables X and Y with its derivative by X, as the general
// evaluator computes them and as one program.
class Formula {
public:
    // The locals must be filled in before SetCompilerLocals passes them on. The derivative
    // variable is named by its address, &values_[0], which is X. Each step runs only if the one
    // before succeeded, so built() implies compiled(). The pointers lead into this object, so it
    // has to be used where it was constructed.
    explicit Formula(const char* text) {
        locals_.values = values_;
        locals_.capacity = 2;
        locals_.names = {"X", "Y"};
        locals_.kinds = {0x800, 0x800};
        InitCompiledExpression(&f_);
        InitCompiledExpression(&d_);
        ExpressionCompiler c;
        InitExpressionCompiler(&c, text, &f_, 8, 2048);
        SetCompilerLocals(&c, &locals_);
        compiled_ = CompileExpression(&c) == 0 && DifferentiateExpression(f_, &d_, &values_[0]) == 0;
        built_ = compiled_ && BuildRealProgram({&f_, &d_}, &program_);
    }
    ~Formula() {
        FreeExpression(&f_);
        FreeExpression(&d_);
    }
    bool compiled() const { return compiled_; }
    bool built() const { return built_; }

    // Runs both ways at (x, y): false when the program and the evaluator disagree.
    bool Agrees(double x, double y, const std::string& where) {
        values_[0] = x, values_[1] = y;
        ComplexValue f{}, d{};
        const bool failed = EvaluateExpression(&f_, &f) != 0 || EvaluateExpression(&d_, &d) != 0;
        // A program that declines to run is accepted even if the evaluator failed too; only a
        // completed run is held against the evaluator.
        if (!RunRealProgram(program_)) return true;  // the evaluator decides
        EXPECT_FALSE(failed) << where << ": the program ran where the evaluator failed";
        // Comparing bits tells 0.0 from -0.0 and lets identical NaNs match, neither of which ==
        // would do.
        EXPECT_EQ(std::bit_cast<uint64_t>(program_.Value(0)), std::bit_cast<uint64_t>(f.re))
            << where << ": " << program_.Value(0) << " against " << f.re;
        EXPECT_EQ(std::bit_cast<uint64_t>(program_.Value(1)), std::bit_cast<uint64_t>(d.re))
            << where << ": " << program_.Value(1) << " against " << d.re;
        // Output 0 is the formula and output 1 the derivative, in the order given to
        // BuildRealProgram. A derivative mismatch is reported by the expectation above, not by
        // this result.
        return !failed && program_.Value(0) == f.re;
    }

private:
    double values_[2] = {};
    LocalNameSet locals_;
    CompiledExpression f_, d_;
    RealProgram program_;
    bool compiled_ = false, built_ = false;
};

TEST(RealProgram, ComputesWhatTheEvaluatorComputes) {
    const char* formulas[] = {
        "TANH(2*X)+0.1*X*X", "3*X*Y-X/Y", "X^3+2**X", "X**2.5", "PWR(X,3)", "PWRS(X,1.5)", "1/(1+X*X)",
        "SQRT(X)", "LN(X)", "LOG(X)", "DB(X)", "EXP(-X*X)", "ABS(X-0.5)", "-X+SGN(X)", "X MOD Y", "X DIV 2",
        "SIN(2*X)", "COS(X)", "TAN(X)", "COT(X)", "SEC(X)", "CSC(X)", "ASIN(X/2)", "ATAN(X)", "ACOS(X)",
        "SINH(X)", "COSH(X)", "TANH(X)", "COTH(X)", "SECH(X)", "CSCH(X)", "ASINH(X)", "ATANH(X/2)",
        "MIN(X,1-X)", "MAX(X*X,Y)", "IF(X>Y,X*X,3*X)", "LIMIT(3*X,Y,2)", "ATAN2(X,Y)", "(X>=0.5)*X+(X<Y)",
        "X/(Y-1)", "(X>0 AND Y<1) OR (X XOR Y)", "NOT X", "X^Y", "RE(X)*2+0*Y",
    };
    // The points include edge cases: Y = 1.0 makes the divisor of X/(Y-1) zero, 1e200 overflows
    // when squared, and -1e-310 is subnormal.
    const double points[][2] = {{0.3, 0.7}, {1.3, 1.0}, {0.0, 0.0}, {-2.5, -0.5}, {1e200, 3.0}, {-1e-310, 2.0}};
    for (const char* text : formulas) {
        Formula formula(text);
        ASSERT_TRUE(formula.compiled()) << text;
        // Not every formula has to yield a program; the next test names some that must.
        if (!formula.built()) continue;
        for (const auto& p : points) formula.Agrees(p[0], p[1], std::string(text) + " at " + std::to_string(p[0]));
    }
}

TEST(RealProgram, CoversTheSourcesOfRealOperators) {
    for (const char* text : {"TANH(2*X)+0.1*X*X", "IF(X>Y,X*X,3*X)", "LIMIT(3*X,Y,2)", "SECH(X)**2", "LN(X)"})
        EXPECT_TRUE(Formula(text).built()) << text;
    // Random values and functions without a real step are the evaluator's.
    for (const char* text : {"J0(X)", "X*RND", "TABLE(X,0,0,1,1)"}) EXPECT_FALSE(Formula(text).built()) << text;
}

TEST(RealProgram, ReusesItsResultsUntilAnInputChanges) {
    Formula formula("TANH(2*X)+0.1*X*Y");
    ASSERT_TRUE(formula.built());
    // The second 0.25 repeats the inputs exactly, then X changes and returns, so stale results
    // would show up as a mismatch.
    for (double x : {0.25, 0.25, 0.5, 0.25}) EXPECT_TRUE(formula.Agrees(x, 1.5, std::to_string(x)));
    // Only Y changes here: TANH(2*X) stays the same while 0.1*X*Y goes from 0.0375 to -0.0375.
    EXPECT_TRUE(formula.Agrees(0.25, -1.5, "Y changed"));
}

}  // namespace
}  // namespace ob7
