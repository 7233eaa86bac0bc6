// The SPICE export of a schematic: the circuit read and expanded without devices, then
// the file built section by section (title and head, parameters, element cards, models,
// subcircuits, analysis statements, parts count, .END), its element cards sorted by name
// and every line wrapped at the WIDTH option.

#include "netlist/export/spice_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <strings.h>

#include "circuit/analysis_setup.h"
#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "foundation/time_stamp.h"
#include "libraries/component_types.h"
#include "netlist/analysis_statements.h"
#include "netlist/compiler/circuit_compiler.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/export/export_context.h"
#include "netlist/netlist_reader.h"
#include "netlist/param_statements.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

SpiceExportSettings& ExportSettings() {
    static SpiceExportSettings settings;
    return settings;
}

namespace {

ExportHeaderInfo DefaultHeader() {
    ExportHeaderInfo info;
    info.stampBits = kStampDate | kStampTime;
    return info;
}
ExportHeaderSource HeaderSource = &DefaultHeader;

// Resets the program-wide translation state whatever way the export ends.
struct TranslateModeScope {
    TranslateModeScope() { NetlistTranslateMode = true; }
    ~TranslateModeScope() { NetlistTranslateMode = false; }
};

const char* AnalysisTitle(int bits) {
    switch (bits) {
    case kExportTransient: return "Transient Analysis";
    case kExportAc: return "AC Analysis";
    case kExportDc: return "DC Analysis";
    case kExportTransfer: return "Transfer Function";
    case kExportSensitivity: return "Sensitivity Analysis";
    default: return "Multiple Analysis";
    }
}

const char* DialectName(int dialect) {
    return dialect == kDialectSpice2G ? "SPICE 2G" : dialect == kDialectPSpice ? "PSpice" : "SPICE3";
}

// "The %s netlist has no equivalent of '%s', which %s uses."
constexpr int kMsgDialectLacks = 10951;
// "The %s netlist has no element for %s; the file keeps their data as comments."
constexpr int kMsgDialectComments = 10952;

int TextWidth() { return Options.width > 0 ? Options.width : 80; }

// What the compile of an analysis asks of the netlist layer: no export under way.
class AnalysisCheckServices : public NetlistCircuitServices {
public:
    AnalysisCheckServices(std::string title, int kind) : title_(std::move(title)), kind_(kind) {}
    std::string Title() const override { return title_; }
    bool IsSchematic() const override { return true; }
    bool IsModified() const override { return false; }
    int AnalysisKind() const override { return kind_; }
    int ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope, const std::string&,
                            int line) override {
        return ob7::ApplyParamStatement(tables, text, scope, StatementOrigin{nullptr, line}, 5);
    }
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}

private:
    std::string title_;
    int kind_;
};

// Compiles the schematic as an analysis of that kind compiles it, and frees what the
// compile built. What the deck carries its own way is not checked: the drawing's ground,
// voltage loops and DC paths (another program may take the circuit as it is), and the
// names of unnamed parts (the deck names them by their letter). 0, or the code of the
// compile's reported refusal.
int CompileAsAnalysis(CircuitDocument& doc, const std::string& title, int kind) {
    const bool translating = NetlistTranslateMode;
    NetlistTranslateMode = false;
    AnalysisCheckServices services(title, kind);
    StringTextPage page(doc.path, SchematicStatementText(doc));
    NetlistCircuit c(services, page);
    c.analysisKind = kind;
    int code = ReadSchematicCircuit(doc, c);
    for (size_t i = 0, n = 0; !code && i < c.parts.size(); ++i) {
        NetlistPart& p = c.parts[i];
        if (!IsExportedPart(p) || PartAttrText(p, ATTR_PART).find_first_not_of(' ') != std::string::npos) continue;
        std::string name;
        do name = "UNNAMED_" + std::to_string(++n);
        while (FindPartByName(c, name, p.scope) >= 0);
        p.object.SetAttr(ATTR_PART, name);
    }
    if (!code) {
        CompileSettings settings;
        settings.smallSignalRequest = true;
        settings.groundCheck = false;
        CompileResult compiled;
        code = CompileCircuit(c, settings, &compiled);
    }
    FreeSimulationState();
    ClearCompiledDevices();
    ClearCompiledCircuit(c, kClearWholeCompile);
    NetlistTranslateMode = translating;
    if (code && code != kMsgReported) ReportMessage("E", code);
    return code ? kMsgReported : 0;
}

// What the deck reader asks while it reads a written deck back.
class ReadBackServices : public NetlistCircuitServices {
public:
    std::string Title() const override { return "deck"; }
    bool IsSchematic() const override { return false; }
    bool IsModified() const override { return false; }
    int ApplyParamStatement(NetlistCircuitTables&, const std::string&, int, const std::string&, int) override { return 0; }
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}
};

// The deck reads back through this program's deck reader, without a word.
bool DeckReadsBack(const std::string& deck, const std::string& path) {
    const bool translating = NetlistTranslateMode;
    NetlistTranslateMode = false;
    int code = 0;
    {
        QuietReportsScope quiet;
        ReadBackServices services;
        StringTextPage page(path, deck);
        NetlistCircuit c(services, page);
        code = ReadTextCircuit(c);
        ClearCompiledCircuit(c, kClearWholeCompile);
        if (code) ClearPendingMessage();
    }
    NetlistTranslateMode = translating;
    return code == 0;
}

// A deck that cannot be read back comes from a damaged circuit file. When the analyses
// chosen refuse the circuit as well, so does the export, with their message; a circuit
// they take is written as it stands. 0, or 15055 once reported.
int RefuseUnreadableDeck(CircuitDocument& doc, const std::string& title, int analysisBits, const std::string& deck,
                         const std::string& path) {
    if (DeckReadsBack(deck, path)) return 0;
    const int bits = analysisBits & (kExportTransient | kExportAc | kExportDc);
    for (int kind : {kTransient, kAc, kDc})
        if ((bits & (1 << kind)) || (!bits && kind == kDc))
            if (CompileAsAnalysis(doc, title, kind)) return kMsgReported;
    return 0;
}

}  // namespace

int ExportCircuitServices::ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope,
                                              const std::string&, int line) {
    return ob7::ApplyParamStatement(tables, text, scope, StatementOrigin{nullptr, line}, 5);
}

void SetExportHeaderSource(ExportHeaderSource source) { HeaderSource = source ? source : &DefaultHeader; }

namespace {
ExportFileViewer& Viewer() {
    static ExportFileViewer viewer;
    return viewer;
}
}  // namespace

void SetExportFileViewer(ExportFileViewer viewer) { Viewer() = std::move(viewer); }

int CloseExportFile(TextFile& written) {
    if (!Viewer()) return written.Close();
    Viewer()(written);
    return 0;
}
ExportHeaderInfo CurrentExportHeader() { return HeaderSource(); }

void WriteExportParams(SpiceExport& ex, int section) {
    const auto& rows = ex.c.tables.defines.rows;
    if (section < 0 || section >= static_cast<int>(rows.size())) return;
    for (const DefineEntry& e : rows[static_cast<size_t>(section)]) {
        // Macro parameters bound by the expansion, and in the circuit's own sections the
        // textual .DEFINE symbols, are not parameters of the netlist.
        const bool boundByExpansion = e.originKind == 2 && e.origin.line < 0 && e.origin.record == nullptr;
        if (boundByExpansion || (section <= 1 && e.braceMode == 0)) continue;
        const std::string value = TrimText(e.value);
        ex.ownerLabel = e.functionLike ? ".FUNC" : ".PARAM";
        ex.owner = e.name;
        const std::string nodes = TranslateNodeReferences(ex, DialectExpression(ex, value), section, false);
        if (e.functionLike) {
            std::string head = e.DisplayName();
            if (head.find('(') == std::string::npos) {
                head += "(";
                for (size_t i = 0; i < e.Args().size(); ++i) head += (i ? "," : "") + e.Args()[i];
                head += ")";
            }
            ex.AddLine(section, value.compare(0, 1, "{") == 0 ? ".FUNC %s %s\n" : ".FUNC %s {%s}\n", UpperText(head).c_str(),
                       nodes.c_str());
        } else {
            ex.AddLine(section, NeedsBraces(value) ? ".PARAM %s={%s}\n" : ".PARAM %s=%s\n", e.name.c_str(), nodes.c_str());
        }
    }
}

namespace {

void WriteOptionsLine(SpiceExport& ex) {
    const uint16_t bit = ex.Is2G() ? kExportSpice2 : ex.IsPSpice() ? kExportPspice : kExportSpice3;
    std::string line = ".OPTIONS ACCT LIST OPTS";
    for (int i = 0; i < kOptionCount; ++i) {
        const SimulationOptionRow& row = SimulationOptionTable[i];
        if (!(row.export_bits & bit)) continue;
        if ((std::strcmp(row.name, "DEFAD") == 0 || std::strcmp(row.name, "DEFAS") == 0) && Options.*row.real == 0) continue;
        if (row.type == kOptionReal) {
            const double value = Options.*row.real;
            int error = 0;
            const double text = ParseNumber(OptionTexts[i].c_str(), &error);
            if (!error && text == value && !OptionTexts[i].empty()) line += Fmt(" %s=%s", row.name, OptionTexts[i].c_str());
            else line += Fmt(" %s=%g", row.name, value);
        } else if (row.type == kOptionFlag) {
            if (Options.*row.integer) line += Fmt(" %s", row.name);
        } else {
            line += Fmt(" %s=%d", row.name, Options.*row.integer);
        }
    }
    if (ex.dialect == kDialectSpice3) line += Fmt(" METHOD=%s", Method ? "TRAP" : "GEAR");
    ex.AddLine(1, "%s\n*\n", line.c_str());
}

bool HasNoiseCurve(const NetlistCircuit& c) {
    for (const NetlistCurveRow& row : c.analysis.rows[kAc]) {
        if (!(row.group >= '0' && row.group <= '9')) continue;
        const std::string y = UpperText(row.y);
        if (y.find("ONOISE") != std::string::npos || y.find("INOISE") != std::string::npos) return true;
    }
    return false;
}

// The files the other simulator must read for subcircuits the deck does not hold: those
// of the subcircuit calls when "Expand SUBCKT" is off, each once. Models are always
// written into the deck, and this program's binary libraries are no SPICE text.
std::vector<std::string> LibraryFilesUsed(SpiceExport& ex) {
    std::vector<std::string> files;
    if (ex.settings.expandSubckt) return files;
    auto add = [&](const std::string& f) {
        if (f.empty() || EqualNoCase(f, ex.frameTitle) || EqualNoCase(f, ex.c.page->Title())) return;
        for (const std::string& g : files)
            if (EqualNoCase(f, g)) return;
        files.push_back(f);
    };
    for (size_t s = 2; s < ex.c.scopeInfo.size(); ++s)
        if (ex.c.scopeInfo[s].ownerPart >= 0 && ex.c.parts[static_cast<size_t>(ex.c.scopeInfo[s].ownerPart)].type == CT_SUBCKT)
            add(ex.c.tables.scopes[s].filePath);
    return files;
}

// PSpice's .NOISE takes its frequencies from .AC and names the node in brackets. SPICE 2G
// names nodes by number, and SPICE3 gives the noise analysis its own sweep.
std::string NoiseStatement(SpiceExport& ex) {
    if (ex.IsPSpice()) return BuildNoiseStatement(ex.c);
    const std::string output = TranslateStatementText(ex, "V(" + TrimText(ex.c.analysis.ac.noiseOutput) + ")", 1, false);
    const std::string input = UpperText(TrimText(ex.c.analysis.ac.noiseInput));
    if (ex.Is2G()) return Fmt(".NOISE %s %s 10\n", output.c_str(), input.c_str());
    const std::string ac = BuildAcStatement(ex.c);
    const std::string sweep = ac.substr(std::min(ac.size(), ac.find(' ') + 1));
    return Fmt(".NOISE %s %s %s\n", output.c_str(), input.c_str(), sweep.c_str());
}

// SPICE3 prints the terminal currents of devices as their parameters: IC(Q1) as
// @Q1[IC]. SPICE 2G prints node voltages and the currents of voltage sources only:
// without `keep` the other currents are left out, and a statement left without items
// with them.
std::string DeviceCurrentsAsParameters(const std::string& text, bool keep) {
    std::string out;
    bool items = false;
    for (size_t i = 0; i < text.size();) {
        const bool start = i > 0 && text[i - 1] == ' ';
        const bool terminal = i + 3 < text.size() && std::strchr("BCEGDSbcegds", text[i + 1]) && text[i + 2] == '(';
        const bool branch = !keep && i + 2 < text.size() && text[i + 1] == '(';
        if (start && std::toupper(static_cast<unsigned char>(text[i])) == 'I' && (terminal || branch)) {
            const size_t open = terminal ? i + 3 : i + 2;
            const size_t close = text.find(')', open);
            const std::string device = close == std::string::npos ? std::string() : text.substr(open, close - open);
            const char letter = device.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(device[0])));
            if (!device.empty() && device.find_first_of("(,") == std::string::npos && (terminal || letter != 'V') &&
                (close + 1 == text.size() || text[close + 1] == ' ')) {
                if (keep) out += "@" + device + "[" + text.substr(i, 2) + "]";
                else while (!out.empty() && out.back() == ' ') out.pop_back();
                items = items || keep;
                i = close + 1;
                continue;
            }
        }
        // The items follow the statement's keyword and its analysis.
        if (start && out.find(' ') != out.rfind(' ')) items = true;
        out += text[i++];
    }
    return items ? out : std::string();
}

void WriteOutputStatements(SpiceExport& ex, int analysis) {
    // Node names go without brackets: other readers of PSpice's form take V(OUT) only.
    auto translate = [&](const std::string& item) { return TranslateStatementText(ex, item, 1, false); };
    for (char group = '0'; group <= '9'; ++group)
        for (bool print : {true, false}) {
            std::string s = BuildOutputStatement(ex.c, analysis, !ex.Is2G(), true, print, nullptr, group, TextWidth(),
                                                 translate);
            if (ex.dialect == kDialectSpice3) s = DeviceCurrentsAsParameters(s, true);
            if (ex.Is2G()) s = DeviceCurrentsAsParameters(s, false);
            if (!s.empty()) ex.AddLine(1, "%s\n", s.c_str());
        }
}

int WriteExportAnalyses(SpiceExport& ex, const CircuitDocument& doc) {
    for (const auto& text : doc.gridTexts) {
        const std::string upper = UpperText(TrimText(text->text));
        const std::vector<std::string> words = SplitTokens(upper);
        if (words.empty() || (words[0] != ".IC" && words[0] != ".NODESET")) continue;
        std::string substituted;
        if (SubstituteDefines(ex.c.tables, substituted, 1, text->text, false)) substituted = text->text;
        ex.AddLine(1, "%s\n", TranslateStatementText(ex, substituted, 1, false).c_str());
    }
    if (ex.settings.writeOptions) WriteOptionsLine(ex);
    if (!ex.Is2G()) {
        for (const std::string& file : LibraryFilesUsed(ex)) ex.AddLine(1, ".LIB \"%s\"\n", file.c_str());
        ex.AddLine(1, "*\n");
    }
    const int bits = ex.settings.analysisBits;
    bool tempWritten = false;
    auto temp = [&](int kind) {
        if (tempWritten) return;
        ex.AddLine(1, "%s\n", BuildAnalysisTempStatement(ex.c, kind).c_str());
        tempWritten = true;
    };
    if (bits & kExportTransient) {
        temp(kTransient);
        ex.AddLine(1, "%s\n", BuildTranStatement(ex.c).c_str());
        WriteOutputStatements(ex, kTransient);
    }
    if (bits & kExportAc) {
        temp(kAc);
        ex.AddLine(1, "%s\n", BuildAcStatement(ex.c).c_str());
        if (HasNoiseCurve(ex.c)) ex.AddLine(1, "%s\n", NoiseStatement(ex).c_str());
        WriteOutputStatements(ex, kAc);
    }
    if (bits & kExportDc) {
        temp(kDc);
        std::string dc = BuildDcStatement(ex.c);
        // SPICE 2G and SPICE3 sweep linearly without a keyword, and know no LIN.
        if (ex.dialect == kDialectSpice3 || ex.Is2G())
            for (size_t at; (at = dc.find(" LIN ")) != std::string::npos;) dc.erase(at, 4);
        ex.AddLine(1, "%s\n", dc.c_str());
        WriteOutputStatements(ex, kDc);
    }
    // SPICE 2G knows its nodes by number only.
    auto output = [&](const std::string& o) { return ex.Is2G() ? TranslateStatementText(ex, o, 1, false) : o; };
    if ((bits & kExportTransfer) && !doc.transfer.inputSource.empty() && !doc.transfer.outputs.empty() &&
        !doc.transfer.outputs[0].empty())
        ex.AddLine(1, ".TF %s %s\n", output(doc.transfer.outputs[0]).c_str(), doc.transfer.inputSource.c_str());
    if (bits & kExportSensitivity) {
        std::string outputs;
        for (const std::string& o : doc.sensitivity.outputs)
            if (!o.empty()) outputs += (outputs.empty() ? "" : " ") + output(o);
        if (!outputs.empty()) ex.AddLine(1, ".SENS %s\n", outputs.c_str());
    }
    return 0;
}

void WritePartsCount(SpiceExport& ex) {
    ex.AddLine(1, "***  Parts Count\n");
    int counts[kComponentTypeCount] = {};
    for (const NetlistPart& p : ex.c.parts)
        if (p.object.kind == OK_COMPONENT && IsValidComponentType(p.type)) ++counts[p.type];
    for (int t = 1; t < kComponentTypeCount && t <= 136; ++t)
        if (ComponentTypeTable[t].pinNameBase != PNB_PIN_LETTER && counts[t])
            ex.AddLine(1, "** %-16.16s %d\n", ComponentTypeTable[t].definitionName, counts[t]);
}

bool StartsWithLetter(const std::string& s) { return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])); }

// Element cards of each section in natural order of their names; every other line keeps
// its place.
void SortExportLines(SpiceExport& ex) {
    for (int section = 0; section <= ex.lastSection; ++section) {
        std::vector<ExportLine*> lines;
        for (size_t i = 1; i < ex.lines.size(); ++i) {
            ExportLine& l = ex.lines[i];
            if (l.section == section && l.sortable && StartsWithLetter(l.text)) lines.push_back(&l);
        }
        std::vector<std::string> texts;
        for (ExportLine* l : lines) texts.push_back(l->text);
        std::stable_sort(texts.begin(), texts.end(),
                         [](const std::string& a, const std::string& b) { return CompareNatural(a.c_str(), b.c_str()) < 0; });
        for (size_t i = 0; i < lines.size(); ++i) lines[i]->text = texts[i];
    }
}

bool IsOperatorChar(char ch) { return std::strchr("+-*/^<>=!&|~,", ch) != nullptr && ch; }

}  // namespace

// Breaks a text longer than the width at a blank, else at an operator, else at the
// column; continuation lines begin "+ " (or "* " for a comment). Quoted texts and
// anything after ';' are not broken.
std::string WrapExportLine(const std::string& textIn, int width, bool upper) {
    std::string text = upper ? UpperText(textIn) : textIn;
    // No physical line reaches the width: the text stands.
    int column = 0;
    bool reaches = false;
    for (char ch : text) {
        ++column;
        if (ch == '\n') column = 1;
        else if (column >= width) reaches = true;
    }
    if (!reaches) return text;
    const char mark = !text.empty() && text[0] == '*' ? '*' : '+';
    std::string out;
    size_t start = 0;
    bool first = true, comment = false, quoted = false, skippedFeed = false;
    column = 0;
    while (start < text.size()) {
        size_t lastBlank = std::string::npos, lastOp = std::string::npos, cut = std::string::npos;
        for (size_t i = start; i < text.size(); ++i) {
            const char ch = text[i];
            // A line feed begins a physical line and counts as its first character.
            if (ch == '\n') {
                column = 1;
                lastBlank = lastOp = std::string::npos;
                continue;
            }
            ++column;
            if (ch == '"') quoted = !quoted;
            if (ch == ';') comment = true;
            if (i > start && ch == ' ') lastBlank = i;
            if (i > start && IsOperatorChar(ch) && !(ch == '*' && text[i - 1] == '*') &&
                !(text[i - 1] == 'E' || text[i - 1] == 'e'))
                lastOp = i;
            if (column >= width && !quoted && !comment) {
                cut = lastBlank != std::string::npos ? lastBlank : lastOp != std::string::npos ? lastOp : i;
                break;
            }
        }
        if (!first) out += Fmt("\n%c ", mark);
        if (cut == std::string::npos) {
            out += text.substr(start);
            return out;
        }
        out += text.substr(start, cut - start);
        first = false;
        size_t next = cut;
        skippedFeed = false;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\n')) {
            if (text[next] == '\n') {
                skippedFeed = true;
                if (next + 1 < text.size() && text[next + 1] == mark) ++next;
            }
            ++next;
        }
        start = next;
        column = 2;  // the continuation mark and its blank
    }
    if (skippedFeed) out += "\n";
    return out;
}

namespace {

int WriteExportFile(SpiceExport& ex, const std::string& path, std::string* written,
                    const std::function<int(const std::string&)>& refuse) {
    std::string out;
    if (ex.lines.empty()) out = "\n***";
    else out = ex.lines[0].text;
    const int width = TextWidth();
    for (size_t i = 1; i < ex.lines.size(); ++i) {
        const ExportLine& l = ex.lines[i];
        if (l.text.empty()) out += "---- **** ERROR NULL string ----\n";
        else if (l.verbatim) out += l.text;
        else out += WrapExportLine(l.text, width, ex.Is2G());
    }
    // Control characters that a drawing's texts may hold have no place in a netlist.
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\n' && ch != '\t') ch = ' ';
    if (int code = refuse(out)) return code;
    if (written) *written = out;
    TextFile file;
    if (int code = file.OpenWrite(path.c_str())) {
        SetPendingMessageText(path.c_str());
        ReportMessage("AE", code);
        return kMsgReported;
    }
    file.WriteText(out.c_str());
    return CloseExportFile(file);
}

int WriteSpiceNetlist(SpiceExport& ex, CircuitDocument& doc, const std::string& title, std::string path,
                      std::string* written) {
    ResolveBareFileName(path, kDataPath);
    ex.AddLine(1, "%s %s\n", title.c_str(), AnalysisTitle(ex.settings.analysisBits)).sortable = false;
    const ExportHeaderInfo head = CurrentExportHeader();
    if (!head.companyName.empty() || !head.userName.empty())
        ex.AddLine(1, "* %s %s\n", head.companyName.c_str(), head.userName.c_str());
    const std::string stamp = FormatTimeDateStamp(head.stampBits, true).substr(0, 100);
    if (!stamp.empty()) ex.AddLine(1, "* %s\n", stamp.c_str());
    ex.AddLine(1, "*\n");
    WriteExportParams(ex, 0);
    WriteExportParams(ex, 1);
    int result = WriteElementCards(ex, 1);
    if (!result) {
        ex.AddLine(1, "*\n");
        WriteModelStatements(ex, 1);
        result = WriteSubcircuits(ex);
    }
    if (!result) result = WriteExportAnalyses(ex, doc);
    if (!result) {
        if (!ex.Is2G()) ex.AddLine(1, ".PROBE\n");
        if (ex.settings.report) WritePartsCount(ex);
        ex.AddLine(1, ".END\n");
    }
    // A function or part the dialect has no equivalent of would run with another meaning
    // or not at all: the export is refused, naming it and whose it is.
    if (!result && !ex.refusal.what.empty()) {
        const std::string& label = ex.refusal.label;
        const std::string owner = label == "Part:" ? ex.refusal.owner
                                  : label == "Model:" ? "the model " + ex.refusal.owner
                                                      : label + " " + ex.refusal.owner;
        ReportMessage("ME", ex.refusal.label.c_str(), ex.refusal.owner.c_str(), kMsgDialectLacks, DialectName(ex.dialect),
                      ex.refusal.what.c_str(), owner.c_str());
        return kMsgReported;
    }
    SortExportLines(ex);
    const int code = WriteExportFile(ex, path, written, [&](const std::string& deck) {
        return RefuseUnreadableDeck(doc, title, ex.settings.analysisBits, deck, path);
    });
    if (!result && !code && !ex.commented.empty()) {
        std::string names;
        for (const std::string& n : ex.commented) names += (names.empty() ? "" : ", ") + n;
        ReportMessage("E", kMsgDialectComments, DialectName(ex.dialect), names.c_str());
    }
    return result ? result : code;
}

}  // namespace

int ExportSchematicToSpice(CircuitDocument& doc, const std::string& title, const std::string& path,
                           const SpiceExportSettings& settings, std::string* text) {
    ExportCircuitServices services(title);
    StringTextPage page(doc.path, SchematicStatementText(doc));
    NetlistCircuit c(services, page);
    c.exporting = true;
    TranslateModeScope translating;
    int code = ReadSchematicCircuit(doc, c);
    // A card's name that is no label, or a value with a control character (a damaged
    // file), would make a deck that cannot be read: such a circuit is refused, as its
    // analysis refuses it.
    auto control = [](char ch) { return (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == 0x7F; };
    for (size_t i = 0; !code && i < c.parts.size(); ++i) {
        const NetlistPart& p = c.parts[i];
        const std::string name = PartAttr(p, ATTR_PART);
        const int label = kCheckLabel | kCheckReport | kCheckNoReserved;
        if (IsExportedPart(p) && !name.empty() && CheckPartName(c, name, p.scope, label, static_cast<int>(i), false, nullptr)) {
            code = kMsgReported;
            break;
        }
        for (const PartAttrNode& a : p.object.attrs) {
            if (std::none_of(a.value.begin(), a.value.end(), control)) continue;
            ReportMessage("dME", c.tables.services->ReportOwner(), "Part:", name.c_str(), 10897, a.value.c_str());
            code = kMsgReported;
            break;
        }
    }
    for (size_t i = 0; !code && i < c.parts.size(); ++i) {
        const NetlistPart& p = c.parts[i];
        if (!IsValidComponentType(p.type) || ComponentTypeTable[p.type].modelType < 0) continue;
        const int attr = ComponentTypeTable[p.type].domain == 1 ? ATTR_TIMING_MODEL : ATTR_MODEL;
        const std::string name = PartAttr(p, attr);
        if (!name.empty()) FindModelStatement(c.tables, ComponentTypeTable[p.type].modelType, p.scope, name, &code);
    }
    if (code) {
        if (code != kMsgReported) ReportMessage("E", code);
        ClearCompiledCircuit(c, kClearWholeCompile);
        return kMsgReported;
    }
    for (int kind = 0; kind < 3; ++kind) {
        // A circuit never analysed is written with the limits its analysis starts from.
        AnalysisSetup setup = doc.analyses[kind];
        FillDefaultLimits(kind, setup);
        SetNetlistAnalysis(c.analysis, kind, setup);
    }
    SpiceExport ex(c, settings);
    ex.frameTitle = title;
    AssignSpiceNames(ex);
    code = ConvertModelsForExport(ex);
    if (!code) code = WriteSpiceNetlist(ex, doc, title, path, text);
    if (code && code != kMsgReported) ReportMessage("E", code);
    ClearCompiledCircuit(c, kClearWholeCompile);
    return code ? kMsgReported : 0;
}

}  // namespace ob7
