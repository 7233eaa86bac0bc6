/*
 * Checks symbolic differentiation both as printed text and as compiled programs whose values are
 * compared with a numerical slope. In the compiled route the variable is identified by the address
 * of its storage, so one write there moves the function and its derivative together. A return of 0
 * does not by itself mean that a derivative exists: the text route may deliver a reason in place
 * of the formula, and the compiled route may leave the token list empty. Further cases cover size
 * limits, operators with state and functions that have no derivative.
 */
#include "expression/derivative.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression_test_util.h"

namespace ob7 {
namespace {

// The variable is taken by value because DifferentiateText gets a pointer to it and can write a
// name back. A reason for having no derivative arrives through the same result string with return
// code 0, so callers compare formulas and messages alike.
std::string Derivative(const std::string& text, std::string variable = "X") {
    std::string result;
    EXPECT_EQ(DifferentiateText(text, &variable, &result, nullptr), 0) << text;
    return result;
}

TEST(Derivative, PrintedResults) {
    struct Case {
        const char* text;
        const char* variable;
        const char* expected;
    } cases[] = {
        {"3*X", "X", "3"},
        {"X*X", "X", "X+X"},
        {"sin(x)", "x", "COS(X)"},
        {"X^3", "X", "3*X^2"},
        {"X**3", "X", "3*X**2"},
        {"X/X", "X", "0"},
        {"5+0*X", "X", "0"},
        {"Y", "X", "0"},               // another variable
        {"IF(X,X,0)", "X", "X!=0"},    // the 0 branch and the relation's derivative drop out
        {"EXP(2*X)", "X", "EXP(2*X)*2"},
        {"X*Y", "Y", "X"},
        {"", "X", ""},
    };
    for (const Case& c : cases) {
        if (!*c.text) continue;
        EXPECT_EQ(Derivative(c.text, c.variable), c.expected) << c.text;
    }
}

TEST(Derivative, ReasonsForNoDerivative) {
    EXPECT_EQ(Derivative("TABLE(X,1,2,3,4)"), "Can't find the derivative of TABLE.");
    // With an empty name the variable would be taken from the text, but 3+4 contains none.
    EXPECT_EQ(Derivative("3+4", ""), "Can't find a valid differentition variable.");
    EXPECT_EQ(Derivative("X*2", "X+1"), "'X+1' is not a valid differentition variable.");
    // With no name given the first variable of the text is taken.
    std::string variable, result;
    EXPECT_EQ(DifferentiateText("B*B*A", &variable, &result, nullptr), 0);
    EXPECT_EQ(variable, "B");
    // The product rule gives B+B for B*B, and the printer has to add parentheses because that sum
    // is now a factor of A.
    EXPECT_EQ(result, "(B+B)*A");
    // A text that does not compile returns the compile error.
    variable = "X";
    EXPECT_NE(DifferentiateText("SIN(X", &variable, &result, nullptr), 0);
}

// Compiles text with X as a local variable, differentiates with respect to X and checks
// the derivative against a central difference at several points.
class FiniteDifference {
public:
    // Both programs read the variable from values_[0], and its address tells
    // DifferentiateExpression what to differentiate by. The chain stops at the first failure, and
    // an empty d_ counts as one because a missing derivative is not reported by the return code.
    // The object must stay where it was built, since locals_ points into its own values_.
    explicit FiniteDifference(const std::string& text) : text_(text) {
        locals_ = test::LocalX(values_, 4);
        InitCompiledExpression(&f_);
        InitCompiledExpression(&d_);
        ok_ = test::CompileWithLocals(text_, &locals_, &f_) == 0 && DifferentiateExpression(f_, &d_, &values_[0]) == 0 && !d_.tokens.empty();
    }
    ~FiniteDifference() {
        FreeExpression(&f_);
        FreeExpression(&d_);
    }
    bool ok() const { return ok_; }

    double Value(CompiledExpression* e, double x) {
        values_[0] = x;
        ComplexValue v;
        EvaluateExpression(e, &v);
        return v.re;
    }
    double Exact(double x) { return Value(&d_, x); }
    double Numeric(double x) {
        // The step grows with x once |x| passes 1, so that it is not lost in rounding: 1e-6 at
        // 0.3, 1.3e-6 at 1.3.
        const double h = 1e-6 * std::fmax(1.0, std::fabs(x));
        // Each call to Value overwrites values_[0], so the two sides are evaluated one after the
        // other and nothing may rely on the old x afterwards.
        return (Value(&f_, x + h) - Value(&f_, x - h)) / (2 * h);
    }

private:
    std::string text_;
    double values_[4] = {};
    LocalNameSet locals_;
    CompiledExpression f_, d_;
    bool ok_ = false;
};

// The formulas are shifted or scaled to suit the sample points 0.3, 0.7 and 1.3. X/2 stays below 1
// for ASIN, X+2 stays above 1 for ACOSH, and the kinks lie elsewhere: at 0.5 for ABS(X-0.5), at
// 1/6 and 2/3 for the LIMIT. A new formula or point must keep clear of such places, or the central
// difference straddles the kink.
TEST(Derivative, MatchesFiniteDifferences) {
    const char* formulas[] = {
        "3*X+2", "X*X*X-4*X", "X^3", "X**2.5", "2**X", "X**X", "PWR(X,3)", "1/(1+X*X)", "(X+1)/(X-3)",
        "SQRT(X)", "LN(X)", "LOG(X)", "EXP(-X*X)", "ABS(X-0.5)", "-X", "X MOD 2",
        "SIN(2*X)", "COS(X)", "TAN(X)", "COT(X)", "SEC(X)", "CSC(X)",
        "ASIN(X/2)", "ACOS(X/2)", "ATAN(X)", "ACOT(X)", "ASEC(X+2)", "ACSC(X+2)",
        "SINH(X)", "COSH(X)", "TANH(X)", "COTH(X)", "SECH(X)", "CSCH(X)",
        "ASINH(X)", "ACOSH(X+2)", "ATANH(X/2)", "ACOTH(X+2)", "ASECH(X/2)", "ACSCH(X)",
        "MIN(X,1-X)", "MAX(X*X,0.3)", "IF(X-0.5,X*X,3*X)", "LIMIT(3*X,0.5,2)", "ATAN2(X,2)", "ATAN2(1+X*X,X)",
        "SIN(X)*EXP(X)/(2+COS(X))", "(X>0.5)*X",
    };
    for (const char* text : formulas) {
        FiniteDifference fd(text);
        ASSERT_TRUE(fd.ok()) << text;
        for (double x : {0.3, 0.7, 1.3}) {
            double exact = fd.Exact(x), numeric = fd.Numeric(x);
            // The tolerance is absolute for slopes up to 1 and relative above that.
            EXPECT_NEAR(exact, numeric, 1e-5 * std::fmax(1.0, std::fabs(numeric))) << text << " at " << x;
        }
    }
}

TEST(Derivative, LongSumsAndTooDeepTrees) {
    std::string sum = "X";
    for (int i = 1; i < 500; ++i) sum += "+X";
    FiniteDifference fd(sum);
    ASSERT_TRUE(fd.ok());
    EXPECT_NEAR(fd.Exact(0.5), 500.0, 1e-9);
    // A left-deep sum beyond the workspace's depth is refused, not a crash.
    for (int i = 500; i < 5000; ++i) sum += "+X";
    double x = 0;
    LocalNameSet locals = test::LocalX(&x);
    CompiledExpression f, d;
    InitCompiledExpression(&f);
    InitCompiledExpression(&d);
    ASSERT_EQ(test::CompileWithLocals(sum, &locals, &f), 0);
    EXPECT_EQ(DifferentiateExpression(f, &d, &x), 15002);
    EXPECT_TRUE(d.tokens.empty());
    // The same f is compiled into again below, so its first program is released here.
    FreeExpression(&f);
    // Nested LIMITs copy their operand five times a level: the node budget stops them.
    std::string nested = "X";
    for (int i = 0; i < 15; ++i) nested = "LIMIT(" + nested + ",0,1)";
    ASSERT_EQ(test::CompileWithLocals(nested, &locals, &f), 0);
    // Fifteen levels at five copies each would need about 5^15, or 3e10, operand copies.
    EXPECT_EQ(DifferentiateExpression(f, &d, &x), 15002);
    FreeExpression(&f);
    FreeExpression(&d);
}

TEST(Derivative, StatefulOperatorKeepsItsOperandsAndSlots) {
    // d/dX X*DEL(X) = DEL(X) + X*0: the DEL copy carries its operand and fresh slots.
    double x = 0;
    LocalNameSet locals = test::LocalX(&x);
    CompiledExpression f, d;
    InitCompiledExpression(&f);
    InitCompiledExpression(&d);
    ASSERT_EQ(test::CompileWithLocals("X*DEL(X)", &locals, &f, 1), 0);
    ASSERT_EQ(DifferentiateExpression(f, &d, &x), 0);
    // The term X*0 and the factor 1 have been simplified away, which leaves DEL(X) alone.
    ASSERT_EQ(d.tokens.size(), 4u);  // X, two slots, DEL
    // The slots must be reset before the first evaluation, because the expected value depends on
    // what they hold.
    d.ResetState(1);
    x = 3.0;
    ComplexValue v;
    EXPECT_EQ(EvaluateExpression(&d, &v), 0);
    EXPECT_EQ(v.re, 2.0);  // 3 - 1.0 right after a reset
    FreeExpression(&f);
    FreeExpression(&d);
}

TEST(Derivative, NonDifferentiableLeavesResultUntouched) {
    double values[2] = {};
    LocalNameSet locals = test::LocalX(values, 2);
    CompiledExpression f, d;
    InitCompiledExpression(&f);
    InitCompiledExpression(&d);
    ASSERT_EQ(test::CompileWithLocals("J0(X)+X", &locals, &f), 0);
    // A null pointer here means that nothing stands in the way of a derivative; the assertion must
    // stop the test first, as the next line builds a string from the pointer.
    ASSERT_NE(FindNonDifferentiable(f), nullptr);
    EXPECT_EQ(std::string(FindNonDifferentiable(f)), "J0");
    EXPECT_EQ(DifferentiateExpression(f, &d, &values[0]), 0);
    // The zero return and the empty token list together say "no derivative", unlike the 15002 of
    // an oversized tree.
    EXPECT_TRUE(d.tokens.empty());
    const double* variable = nullptr;
    EXPECT_EQ(SingleVariableOf(f, &variable), 4);
    FreeExpression(&f);
    FreeExpression(&d);
}

}  // namespace
}  // namespace ob7
