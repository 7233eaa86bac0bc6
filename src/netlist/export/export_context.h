#pragma once
// The state of one SPICE export: the expanded circuit, the chosen dialect and analyses,
// the SPICE names of the parts and the output lines in the order they were made. The
// writers of the element cards, models, subcircuits and statements all add to it.

#include <cstdarg>
#include <deque>
#include <string>
#include <vector>

#include "libraries/library_text.h"
#include "netlist/export/spice_export.h"
#include "netlist/netlist_circuit.h"

namespace ob7 {

// One entry of the output: one or more physical lines. Sortable lines of one section are
// ordered by name among that section's other lines; text copied from subcircuit files
// is written as it stands.
struct ExportLine {
    std::string text;
    int section = 1;
    bool sortable = true;
    bool verbatim = false;
};

// What the netlist layer asks of a schematic while it is read for an export.
class ExportCircuitServices : public NetlistCircuitServices {
public:
    explicit ExportCircuitServices(std::string title) : title_(std::move(title)) {}
    std::string Title() const override { return title_; }
    bool IsSchematic() const override { return true; }
    bool IsModified() const override { return false; }
    bool Exporting() const override { return true; }
    int ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope, const std::string& file,
                            int line) override;
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}

private:
    std::string title_;
};

struct SpiceExport {
    SpiceExport(NetlistCircuit& circuit, const SpiceExportSettings& s) : c(circuit), settings(s), dialect(s.dialect) {}

    NetlistCircuit& c;
    SpiceExportSettings settings;
    int dialect;
    std::string frameTitle;            // the schematic's window title
    std::deque<ExportLine> lines;      // stable references while cards add lines
    std::vector<std::string> names;    // SPICE name by part index, empty until made
    int lastSection = 1;
    int interiorCounter = 0;
    // Whose text is being written ("Part:" and its name), for the message of a refusal;
    // the first function or part the dialect cannot hold, with its owner.
    std::string ownerLabel, owner;
    struct Refusal {
        std::string what, label, owner;
    } refusal;
    std::vector<std::string> commented;  // the parts written as comments, for the warning

    bool Is2G() const { return dialect == kDialectSpice2G; }
    bool IsPSpice() const { return dialect == kDialectPSpice; }
    // Only PSpice has digital primitives; the other dialects get the analog circuit alone.
    bool HoldsDigital() const { return dialect == kDialectPSpice; }

    ExportLine& NewLine(int section);
    ExportLine& AddLine(int section, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFmt(const char* format, va_list args);
std::string UpperText(std::string s);
std::string TrimText(const std::string& s);
// The words of a text as the netlist tokenizer splits them.
std::vector<std::string> SplitTokens(const std::string& text);

// Parts that take part in the export: components with a type, not the Short, Ground,
// Jumper and Tie kinds.
bool IsExportedPart(const NetlistPart& p);
// The analog/digital interface and digital supply calls the program inserts itself.
bool IsInsertedByProgram(const NetlistPart& p);

// Names (Part of the export's naming rules).
void AssignSpiceNames(SpiceExport& ex);
std::string MakeSpiceName(SpiceExport& ex, const std::string& text, int part, int type, int section);
const std::string& SpiceNameOfPart(SpiceExport& ex, int part);
// A node's name in the netlist: "0" for ground, a node label of the section, else its
// number. `digital` 1 for a digital node.
std::string NodeNameForExport(SpiceExport& ex, int node, int section, int digital);
// A statement split into tokens, with node names, measurement wrappers and function
// names translated for the dialect; `brackets` puts PSpice node names in [ ].
std::string TranslateStatementTokens(SpiceExport& ex, std::vector<std::string> tokens, int section, bool brackets);
std::string TranslateStatementText(SpiceExport& ex, const std::string& text, int section, bool brackets);
// Part names inside a value text become SPICE names; blanks are put back.
std::string TranslateExpressionTokens(SpiceExport& ex, const std::string& text, int section);
// .PARAM and .FUNC symbols in braces; with `braces` an expression in braces as a whole.
std::string TranslateValueExpression(SpiceExport& ex, const std::string& text, int section, bool braces);
// Node names inside a .PARAM or .FUNC value.
std::string TranslateNodeReferences(SpiceExport& ex, const std::string& text, int section, bool brackets);
// A text needs braces to be read as an expression (not a number with a suffix).
bool NeedsBraces(const std::string& text);
// The functions of an expression in the dialect's words; `missing` gets the first
// function or operator the dialect has none of.
std::string TranslateDialectFunctions(int dialect, const std::string& text, std::string* missing);
// The same within an export: what the dialect lacks becomes its refusal, with the owner.
std::string DialectExpression(SpiceExport& ex, const std::string& text);

// Element cards.
int WriteElementCards(SpiceExport& ex, int section);
void WriteUnsupportedPart(SpiceExport& ex, ExportLine& line, int part);
void AppendModelName(SpiceExport& ex, ExportLine& line, int part, bool newline);
// The subcircuit call arguments of a part ("PARAMS:" and the others), marker 'X' for
// calls and '.' for subcircuit headers.
void WriteSubcktCallParams(SpiceExport& ex, std::string& text, const NetlistPart& part, char marker);
int WriteDigitalPart(SpiceExport& ex, ExportLine& line, int part);
int WriteSParamTwoPort(SpiceExport& ex, ExportLine& line, int part, const std::string& name,
                       const std::vector<std::string>& nodes);

// Models and subcircuits.
int WriteModelStatements(SpiceExport& ex, int section);
std::string ModelParamsInParens(const ModelStatement& m, int dialect);
int WriteSubcircuits(SpiceExport& ex);
void WriteExportParams(SpiceExport& ex, int section);

// One output line broken at `width` with "+ " continuation lines; SPICE 2G in upper case.
std::string WrapExportLine(const std::string& text, int width, bool upper);

// Model parameter conversion for the dialect, in place. 0 or 15002.
int ConvertModelsForExport(SpiceExport& ex);

}  // namespace ob7
