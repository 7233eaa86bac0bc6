/*
 * Gives grid texts that start with "=" their values and repaints a view when one of them changed.
 * One pass over a document first settles where symbols come from, either the caller's circuit or
 * one prepared here from the schematic's statements, then sends each formula through define
 * substitution and the calculator. The result is compared with the stored value, so an unchanged
 * text costs no repaint. A flag shared by the whole file makes a call that arrives during a pass
 * return at once.
 */
#include "app/grid_text_values.h"

#include <memory>
#include <string>

#include "app/calculator.h"
#include "app/main_frame.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/define_table.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_text_page.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/schematic_view.h"

namespace ob7 {

namespace {

constexpr size_t kLongestValue = 100;

// A report's message box runs the message loop, which must not start another evaluation.
bool evaluating = false;

bool IsFormula(const GridText& t) { return !t.text.empty() && t.text[0] == '='; }

std::string FormulaValue(const std::string& formula, NetlistCircuit* symbols) {
    // The formula as typed stays in use when there are no symbols or substitution returns a
    // nonzero code, so the calculator is still given a text.
    std::string text = formula;
    if (symbols) {
        std::string substituted;
        if (SubstituteDefines(symbols->tables, substituted, kMainScope, formula, false) == 0)
            text = substituted;
    }
    std::string value;
    EvaluateCalculatorText(text, nullptr, value);
    if (value.size() > kLongestValue)
        value.resize(kLongestValue);
    return value;
}

}  // namespace

void EvalTextDefinitions(CCirDraw& view, NetlistCircuit* symbols) {
    if (evaluating || !view.document)
        return;
    CircuitDocument& doc = *view.document;
    bool formulas = false;
    for (const auto& t : doc.gridTexts)
        formulas = formulas || IsFormula(*t);
    evaluating = true;
    // Without an analysis the statements are read here, for their symbols alone.
    CircuitViewServices services(view);
    // The page stays empty unless a formula needs symbols. Services and page are declared before
    // the circuit built on them, so they are destroyed after it.
    StringTextPage page(view.GetFrameTitle(), formulas && !symbols ? SchematicStatementText(doc) : std::string());
    std::unique_ptr<NetlistCircuit> prepared;
    if (formulas && !symbols) {
        prepared = std::make_unique<NetlistCircuit>(services, page);
        // On failure symbols stays null and the formulas are evaluated without substitution;
        // kMsgReported adds no second message.
        if (const int code = PrepareCircuitMode2(*prepared); code == 0)
            symbols = prepared.get();
        else if (code != kMsgReported)
            ReportMessage("E", code);
    }
    bool changed = false;
    for (const auto& t : doc.gridTexts) {
        // "=2*3" passes "2*3" on, while a text edited from "=2*3" to "note" gets an empty value
        // here, which clears the old result.
        std::string value = IsFormula(*t) ? FormulaValue(t->text.substr(1), symbols) : std::string();
        if (value != t->value) {
            t->value = std::move(value);
            changed = true;
        }
    }
    // Reset by hand: a return added between setting the flag and this line would block all later
    // evaluations.
    evaluating = false;
    if (changed)
        view.InvalidateAll();
}

void EvalAllTextDefinitions() {
    if (!MainFrame)
        return;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (auto* schematic = frame ? dynamic_cast<CCirDraw*>(frame->draw) : nullptr) {
            EvalTextDefinitions(*schematic);
            schematic->InvalidateAll();
        }
    }
}

}  // namespace ob7
