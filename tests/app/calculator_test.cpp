/*
 * Checks the calculator in three steps: formula text evaluated or differentiated by a direct call,
 * the same work done through the dialog's controls, and formulas that read the solution of a
 * finished transient run. The direct call and the dialog both take their number style from the
 * global CalculatorFormat, so the tests that compare numbers set it first. The dialog is driven by
 * control and command numbers: text goes into field 10, command 17332 evaluates or 17333
 * differentiates, and the result is read from 101.
 */
#include <gtest/gtest.h>

#include "app/calculator.h"
#include "app/calculator_dialog.h"
#include "app/circuit_analysis.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "plots/analysis_window.h"
#include "text_circuit_frame.h"

#include <filesystem>

using namespace ob7;

// Results in the default calculator format "16e": 16 decimals, exponent form; a complex
// value adds its imaginary part with "*j", a "+" only when it is not negative.
TEST(Calculator, ValuesInTheCalculatorFormat) {
    struct Case {
        const char* formula;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {"1+2", true, "3.0000000000000000E+00"},
        {"1/3", true, "3.3333333333333331E-01"},
        {"2^10", true, "1.0240000000000000E+03"},
        {"1k+1", true, "1.0010000000000000E+03"},
        {"2+3*j", true, "2.0000000000000000E+00+3.0000000000000000E+00*j"},
        {"1-2*j", true, "1.0000000000000000E+00-2.0000000000000000E+00*j"},
        {"(1+j)*(1-j)", true, "2.0000000000000000E+00"},
        {"(1+2", false, "Missing ').' in '(1+2'."},
        {"abc", false, "Unknown identifier 'ABC' in 'ABC'."},
    };
    // The window test leaves this global at "3", so it is set here to keep the expected texts
    // independent of test order.
    CalculatorFormat = "16e";
    for (const Case& c : cases) {
        std::string out;
        // A null variable asks for the value. On failure the code is nonzero and the message lands
        // in the same string, so one comparison serves both kinds of row.
        int code = EvaluateCalculatorText(c.formula, nullptr, out);
        EXPECT_EQ(code == 0, c.ok) << c.formula;
        EXPECT_EQ(out, c.text) << c.formula;
    }
}

TEST(Calculator, Derivatives) {
    struct Case {
        const char* formula;
        const char* variable;
        const char* text;
    };
    // A variable pointer asks for the derivative instead. "T" matches the formula's t whatever the
    // case, and with an empty name 5*y still gives 5, the variable being found in the formula. The
    // product rule's X+X is not gathered into 2*X.
    for (const Case& c : {Case{"x*x+3*x", "x", "X+X+3"}, Case{"sin(t)", "T", "COS(T)"}, Case{"5*y", "", "5"}}) {
        std::string variable = c.variable, out;
        EXPECT_EQ(EvaluateCalculatorText(c.formula, &variable, out), 0) << c.formula;
        EXPECT_EQ(out, c.text) << c.formula;
    }
}

TEST(Calculator, WindowCalculatesDifferentiatesAndKeepsItsHistory) {
    TestApp();
    // The history outlives a single test; emptying it makes the positions checked below
    // predictable.
    CalculatorHistory().Clear();
    CalculatorHistory().SetSize(10);
    CalculatorFormat = "16e";
    CCalculatorDlg* calc = OpenCalculator();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(OpenCalculator(), calc);  // a second open brings the same window up
    calc->SetItemText(10, "2+3*j");
    ASSERT_TRUE(calc->RouteCommand(17332));
    EXPECT_EQ(calc->ItemText(101), "2.0000000000000000E+00+3.0000000000000000E+00*j");
    calc->SetItemText(10, "x*x+3*x");
    // The blanks check trimming: the bare name must come back in the field and in the history
    // entry.
    calc->SetItemText(17331, " x ");
    ASSERT_TRUE(calc->RouteCommand(17333));
    EXPECT_EQ(calc->ItemText(101), "X+X+3");
    EXPECT_EQ(calc->ItemText(17331), "x");
    // A failed formula is shown but not remembered.
    calc->SetItemText(10, "(1+2");
    ASSERT_TRUE(calc->RouteCommand(17332));
    EXPECT_EQ(calc->ItemText(101), "Missing ').' in '(1+2'.");
    // The newest entry is at 0, so a remembered "(1+2" would have pushed x*x+3*x down to 1.
    ASSERT_GE(CalculatorHistory().Count(), 2);
    EXPECT_EQ(CalculatorHistory().Name(0), "x*x+3*x");
    EXPECT_EQ(CalculatorHistory().Second(0), "x");
    EXPECT_EQ(CalculatorHistory().Name(1), "2+3*j");
    // The format radio buttons evaluate again in the new style.
    calc->SetItemText(10, "1/4");
    calc->SetItemText(5804, "3");
    // This only marks the button; the routed command below makes the dialog read the 3 from field
    // 5804 and evaluate 1/4 again, 0.25 being 250 milli.
    calc->CheckRadioButton(5801, 5803, 5802);
    ASSERT_TRUE(calc->RouteCommand(5802));
    EXPECT_EQ(CalculatorFormat, "3");
    EXPECT_EQ(calc->ItemText(101), "250M");  // M is milli in the suffix set
    platform::Application::PumpMessages();
    std::filesystem::create_directories("png");
    EXPECT_TRUE(calc->Grab().SavePng("png/calculator.png"));
    calc->RouteCommand(23);
    platform::Application::PumpMessages();
    EXPECT_EQ(OpenCalculatorWindow(), nullptr);
}

// After a run the calculator reads the solution the run left, as the watch window does.
// The divider holds OUT at 2 V x 3k / (1k + 3k) = 1.5 V, and 0.5 mA flows through R1.
struct CalculatorAfterRun : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7calcrun", platform::Rect{0, 0, 1000, 700});
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    // The calculator goes before the analysis whose solution it reads, and the frame goes last.
    // The window may be missing if an assertion ended the test early.
    void TearDown() override {
        if (CCalculatorDlg* calc = OpenCalculatorWindow()) calc->RouteCommand(23);
        platform::Application::PumpMessages();
        EndCircuitAnalysis();
        CloseFrame();
    }
};

TEST_F(CalculatorAfterRun, FormulasReadTheSolutionOfTheRun) {
    ASSERT_NE(OpenDeck("calc.cir", "calculator\r\nV1 IN 0 DC 2\r\nR1 IN OUT 1K\r\nR2 OUT 0 3K\r\n"
                                   ".TRAN 1u 10u\r\n.PRINT TRAN V(OUT)\r\n.END\r\n"),
              nullptr);
    // This can fail with no report made, hence the test for empty. The later check fails only when
    // a report exists, so there front() needs no such guard.
    ASSERT_TRUE(StartCircuitAnalysis(0)) << (reports.texts.empty() ? "" : reports.texts.front());
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    CalculatorFormat = "16e";
    CCalculatorDlg* calc = OpenCalculator();
    ASSERT_NE(calc, nullptr);
    // With a DC source and resistors alone the solution is the same at every time point. 2 V - 1.5
    // V gives 0.5, and 0.5 mA x 1k gives 0.5 again.
    const struct {
        const char* formula;
        const char* result;
    } cases[] = {
        {"v(out)*2", "3.0000000000000000E+00"},
        {"v(in)-v(out)", "5.0000000000000000E-01"},
        {"i(r1)*1k", "5.0000000000000000E-01"},
    };
    for (const auto& c : cases) {
        calc->SetItemText(10, c.formula);
        ASSERT_TRUE(calc->RouteCommand(17332));
        EXPECT_EQ(calc->ItemText(101), c.result) << c.formula;
    }
}
