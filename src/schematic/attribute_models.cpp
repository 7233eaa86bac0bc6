// The model side of the attribute dialog: the model names of the part's type in the
// model list, the parameters of the model the part names in the grid, the LEVEL switch
// of a MOSFET, and the edited parameters written back into the circuit as a ".MODEL"
// statement (where the statement stood, else into the text area).

#include "schematic/attribute_dialog.h"

#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/define_table.h"
#include "netlist/library_index.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/netlist_text_page.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/schematic_view.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <set>

namespace ob7 {

namespace {

constexpr int kIdModelListBox = 3007;
constexpr int kWrapWidth = 80;
constexpr int kCircuitScope = 1;  // the circuit's own statements

// The last test is a range, so it relies on the rows from kModelNmos4 to kModelPmos8 lying
// together in the model type table with nothing but MOSFET rows between them.
bool IsMosfetRow(int t) { return t == kModelNmos || t == kModelPmos || (t >= kModelNmos4 && t <= kModelPmos8); }

// The second word of a ".MODEL name ..." text, upper-cased; empty for other texts.
std::string ModelNameOfText(const std::string& text)
{
    size_t p = text.find_first_not_of(" \t");
    if (p == std::string::npos || UpperCased(text.substr(p, 6)) != ".MODEL")
        return {};
    p = text.find_first_not_of(" \t", p + 6);
    if (p == std::string::npos)
        return {};
    // An opening parenthesis also ends the name, so ".model qx(" and ".model qx NPN (" both give
    // "QX". The result is upper case because it is compared with modelName_, which is kept that
    // way.
    const size_t end = text.find_first_of(" \t(", p);
    return UpperCased(text.substr(p, end == std::string::npos ? std::string::npos : end - p));
}

}  // namespace

// Texts are matched to parameter names by index, so the vector must be in the order of the type's
// parameter table; entries beyond paramCount are ignored. Empty and undefined texts are left out,
// which leaves those parameters to their defaults.
std::string ComposeModelStatement(const std::string& name, int modelType, const std::vector<std::string>& texts,
                                  bool wrapped)
{
    const ModelTypeInfo& row = ModelTypeRow(modelType);
    std::string text = ".MODEL " + name + " " + row.typeName + " (";
    size_t lineStart = 0;
    bool first = true;
    for (size_t i = 0; i < texts.size() && static_cast<int>(i) < row.paramCount; ++i) {
        if (texts[i].empty() || texts[i] == ModelParameterPanel::kUndefined)
            continue;
        const std::string item = std::string(row.params[i].name) + "=" + texts[i];
        // The 2 leaves room for the separating space and the closing parenthesis. With 60
        // characters on the line an item of 18 still fits (60 + 18 + 2 = 80), while one of 19 goes
        // to a new line.
        if (wrapped && text.size() - lineStart + item.size() + 2 > static_cast<size_t>(kWrapWidth)) {
            text += "\n+ ";
            // The new line is counted from its "+", so the two characters of the continuation mark
            // are part of its width.
            lineStart = text.size() - 2;
        } else if (!first) {
            text += " ";
        }
        text += item;
        first = false;
    }
    return text + ")";
}

// Levels 1 to 3 share the part's own row; 4, 5 and 8 have rows of their own. An NMOS part at level
// 8 gives kModelNmos8, and level 6 gives -1. A part type other than kModelNmos is taken as PMOS.
int MosfetTypeOfLevel(int partModelType, int level)
{
    const bool n = partModelType == kModelNmos;
    switch (level) {
    case 1: case 2: case 3: return partModelType;
    case 4: return n ? kModelNmos4 : kModelPmos4;
    case 5: return n ? kModelNmos5 : kModelPmos5;
    case 8: return n ? kModelNmos8 : kModelPmos8;
    default: return -1;
    }
}

// The circuit's statements read for model look-ups, as the view's own circuit reads them.
struct CAttributeDlg::ModelLookup {
    // The circuit is built from the services and the page, so both must stay declared before it:
    // members are initialised in the order of their declaration. Callers have to check ready
    // before they use the tables.
    explicit ModelLookup(CCirDraw& view)
        : services(view), page(view.GetFrameTitle(), StatementText(view)), circuit(services, page)
    {
        ready = PrepareCircuitMode2(circuit) == 0;
    }
    static std::string StatementText(CCirDraw& view)
    {
        // Text still held by the view's text area must reach the document first, or statements
        // just typed there would be missed by the look-up.
        view.SyncTextToDocument();
        return view.document ? SchematicStatementText(*view.document) : std::string();
    }
    CircuitViewServices services;
    StringTextPage page;
    NetlistCircuit circuit;
    bool ready = false;
};

CAttributeDlg::~CAttributeDlg() = default;

// An I/O model counts only where the type has no model of its own. Otherwise parts of domain 1
// name a timing model, except the digital input and output types, which use MODEL like the
// remaining parts. The answer depends on modelType_, so PrepareModels sets that first.
int CAttributeDlg::ModelAttrId() const
{
    if (!TypeHasModel(type_) && copy_.FindAttr(ATTR_IO_MODEL))
        return ATTR_IO_MODEL;
    return ComponentTypeTable[type_].domain == 1 && modelType_ != kModelDOutput && modelType_ != kModelDInput
               ? ATTR_TIMING_MODEL
               : ATTR_MODEL;
}

int CAttributeDlg::GridModelType() const { return gridAttrId_ == ATTR_IO_MODEL ? kModelUio : modelType_; }

bool CAttributeDlg::SelectedIsModelAttr() const
{
    if (selected_ < 0)
        return false;
    const int id = copy_.attrs[static_cast<size_t>(selected_)].id;
    return id == ATTR_MODEL || id == ATTR_TIMING_MODEL || id == ATTR_IO_MODEL;
}

// Resets the model state for the part now opened. The order matters: modelType_ decides
// gridAttrId_, and both decide what FillModelList looks for. The grid is left empty here; its
// parameters come from LoadModelParameters.
void CAttributeDlg::PrepareModels()
{
    modelType_ = IsValidComponentType(type_) ? ComponentTypeTable[type_].modelType : -1;
    if (modelType_ < 0 && copy_.FindAttr(ATTR_IO_MODEL))
        modelType_ = kModelUio;
    modelName_.clear();
    gridAttrId_ = ModelAttrId();
    statementType_ = -1;
    modified_ = fromLibrary_ = hasStatement_ = nameTyped_ = false;
    ShowModelTexts(-1, {});
    models_.reset();
    if (modelType_ >= 0)
        models_ = std::make_shared<ModelLookup>(view_);
    FillModelList();
}

// The names of every model of the part's kind the circuit knows: its own statements and
// those of its libraries.
void CAttributeDlg::FillModelList()
{
    // Marks the list changes as the program's own for as long as the count is above zero. It is a
    // counter, not a flag, so nested fills can overlap.
    ++filling_;
    ResetContent(kIdModelListBox);
    if (models_ && models_->ready) {
        NetlistCircuitTables& tables = models_->circuit.tables;
        const int kind = GridModelType();
        // The set sorts the names and drops those found both in the circuit and in a library. For
        // a MOSFET, models on another level's row are taken too if they belong to the same
        // component type, so a level 8 NMOS model is offered to an NMOS part.
        std::set<std::string> names;
        for (const ModelStatement& m : tables.models)
            if (m.modelType == kind || (IsMosfetRow(kind) && IsMosfetRow(m.modelType) &&
                                        ModelTypeRow(m.modelType).componentType == ModelTypeRow(kind).componentType))
                names.insert(m.name);
        int error = 0;
        LibrarySearchResult listed;
        if (FindModelOrSubckt(tables, kind, "", kListModels, &error, &listed) >= 0)
            names.insert(listed.names.begin(), listed.names.end());
        for (const std::string& n : names)
            AddString(kIdModelListBox, n);
        if (const AttrNode* a = copy_.FindAttr(gridAttrId_); a && !a->value.empty())
            SelectString(kIdModelListBox, a->value);
    }
    --filling_;
}

// Falls back to the text unchanged when the circuit could not be prepared or the substitution
// fails, so callers get something usable in either case. The look-up is built on first use and
// then kept, so it reflects the circuit as it was when last read.
std::string CAttributeDlg::SubstituteText(const std::string& text)
{
    if (!models_)
        models_ = std::make_shared<ModelLookup>(view_);
    std::string out;
    if (!models_->ready || SubstituteDefines(models_->circuit.tables, out, kCircuitScope, text, false) != 0)
        return text;
    // Substitution upper-cases: a text without symbols keeps its own case (a file name).
    return out == UpperCased(text) ? text : out;
}

std::string CAttributeDlg::GetPartTextExpanded(int id)
{
    const AttrNode* a = copy_.FindAttr(id);
    return a && !a->value.empty() ? SubstituteText(a->value) : std::string();
}

// Finds the statement the model attribute names, resolves it and shows its parameters. Without a
// name or a matching statement the grid gets the defaults of the type, and hasStatement_ stays
// false. On false the grid and modelName_ are left as they were.
bool CAttributeDlg::LoadModelParameters()
{
    // Read afresh: a model resolved once is kept without its display texts, and the
    // circuit's statements may have been written since.
    models_ = std::make_shared<ModelLookup>(view_);
    if (!models_->ready)
        return false;
    // The model may be named through a symbol of the circuit.
    const std::string name = UpperCased(GetPartTextExpanded(gridAttrId_));
    NetlistCircuitTables& tables = models_->circuit.tables;
    int error = 0;
    const int kind = GridModelType();
    const int index = name.empty() ? -1 : FindModelStatement(tables, kind, kCircuitScope, name, &error);
    int t = kind;
    // A MOSFET statement is shown with the parameter set of its level, so the row comes from the
    // statement and can differ from the part's own type.
    if (index >= 0 && IsMosfetRow(t)) {
        const ModelStatement& m = tables.models[static_cast<size_t>(index)];
        t = m.effectiveType ? m.effectiveType : m.modelType;
    }
    ModelParams* record = index >= 0 ? ResolveModelStatement(tables, -1, index, true, false) : nullptr;
    // A statement that was found but cannot be resolved also ends up with the type's defaults.
    if (!record)
        record = ResolveModelStatement(tables, t, -1, true, false);
    if (!record)
        return false;
    // Works on a copy, so edits in the grid do not reach the resolved record. Leading blanks are
    // removed, and a text of blanks alone becomes empty.
    std::vector<std::string> texts = record->display;
    for (std::string& text : texts)
        if (!text.empty() && text.front() == ' ')
            text.erase(0, text.find_first_not_of(' '));
    modelName_ = name.substr(0, 49);
    statementType_ = t;
    modified_ = false;
    hasStatement_ = index >= 0;
    const std::string title = view_.GetFrameTitle();
    sourceName_ = index >= 0 ? tables.models[static_cast<size_t>(index)].sourceName : std::string();
    // A statement counts as a library's when its source is named and differs from the circuit's
    // title, ignoring case. WriteModelEdits relies on this to append a local copy and not to look
    // for lines to replace.
    fromLibrary_ = index >= 0 && !sourceName_.empty() && UpperCased(sourceName_) != UpperCased(title);
    if (fromLibrary_)
        ShowSource("Source:Global library located at ", sourceName_);
    else
        ShowSource("Source:Local text area of ", title);
    ShowModelTexts(t, std::move(texts));
    // A line whose model gives any of R, L, G, C and LEN is a lossy one.
    if (IsLine()) {
        // The first four texts are the ideal group, so the search starts at index 4; the minimum
        // keeps the start within a shorter vector.
        const bool lossy = std::any_of(gridTexts_.begin() + std::min<size_t>(4, gridTexts_.size()), gridTexts_.end(),
                                       [](const std::string& s) { return s != ModelParameterPanel::kUndefined; });
        CheckRadioButton(kIdIdealLine, kIdLossyLine, lossy ? kIdLossyLine : kIdIdealLine);
    }
    EnableGrid();
    return true;
}

bool CAttributeDlg::LineIsLossy() const { return IsButtonChecked(kIdLossyLine) == 1; }

// The buttons are shown or hidden before the grid is placed, since the grid's area depends on
// them. The choice starts at ideal until LoadModelParameters has looked at the model.
void CAttributeDlg::ShowLineKind()
{
    ShowItem(kIdIdealLine, IsLine());
    ShowItem(kIdLossyLine, IsLine());
    CheckRadioButton(kIdIdealLine, kIdLossyLine, kIdIdealLine);
    if (grid_.IsCreated())
        grid_.Place(MapDialogRect(GridArea()));
}

void CAttributeDlg::NewModelName()
{
    if (selected_ < 0 || !SelectedIsModelAttr())
        return;
    // The model list holds every model of the type the circuit knows.
    std::string name;
    // Tries 1, 2, 3 and so on, ignoring case: with NEWMODEL1 and NewModel2 in the list the result
    // is NewModel3.
    for (int n = 1; name.empty(); ++n) {
        const std::string candidate = "NewModel" + std::to_string(n);
        bool taken = false;
        for (int k = 0; k < ItemCount(kIdModelList) && !taken; ++k)
            taken = strcasecmp(ItemString(kIdModelList, k).c_str(), candidate.c_str()) == 0;
        if (!taken)
            name = candidate;
    }
    SetItemText(kIdAttrValue, name);
    ApplyValue(name);
    FocusItem(kIdAttrValue);
}

// Takes over the texts and makes them fit the type: short vectors are padded with undefined and
// long ones cut to paramCount, while type -1 leaves none. The state is set even before the grid
// exists. The grid is handed a pointer to gridTexts_, which is why edits appear there directly.
void CAttributeDlg::ShowModelTexts(int modelType, std::vector<std::string> texts)
{
    // A cell still being typed in belongs to the texts shown so far.
    if (grid_.IsCreated())
        grid_.CommitFocused();
    gridType_ = modelType;
    texts.resize(modelType >= 0 ? static_cast<size_t>(ModelTypeRow(modelType).paramCount) : 0,
                 ModelParameterPanel::kUndefined);
    gridTexts_ = std::move(texts);
    // For a MOSFET the first text is LEVEL; ParameterEdited compares against this copy to notice a
    // change.
    levelText_ = gridTexts_.empty() ? std::string() : gridTexts_[0];
    if (!grid_.IsCreated())
        return;
    grid_.ShowTexts(modelType, modelType >= 0 ? &gridTexts_ : nullptr);
    ShowGrid();
}

void CAttributeDlg::ShowGrid()
{
    if (grid_.IsCreated())
        grid_.Show(gridType_ >= 0 && !gridHidden_);
}

// Parameters can be typed only while a model attribute is selected and has a value, because
// without a name there is no statement to write them to.
void CAttributeDlg::EnableGrid()
{
    const AttrNode* a = selected_ >= 0 ? &copy_.attrs[static_cast<size_t>(selected_)] : nullptr;
    const bool enabled = SelectedIsModelAttr() && a && !a->value.empty();
    if (grid_.IsCreated())
        grid_.EnableCells(enabled);
    EnableItem(kIdIdealLine, enabled);
    EnableItem(kIdLossyLine, enabled);
}

// Runs after the grid has already stored the new text, so the old LEVEL is available only from
// levelText_. When the user refuses a level change the old text is back and the plot is not run
// again.
void CAttributeDlg::ParameterEdited()
{
    modified_ = true;
    ShowSource("Source:Local text area of ", view_.GetFrameTitle());
    const std::string before = levelText_;
    levelText_ = gridTexts_.empty() ? std::string() : gridTexts_[0];
    if (IsMosfetRow(modelType_) && !gridTexts_.empty() && gridTexts_[0] != before && !LevelEdited(before))
        return;
    RerunPlot();
}

bool CAttributeDlg::LevelEdited(const std::string& before)
{
    const std::string typed = gridTexts_[0];
    // An undefined LEVEL counts as 1. Text that is no number gives 0, which has no row, so the
    // parameter set stays as it is.
    const int level = typed == ModelParameterPanel::kUndefined ? 1 : std::atoi(typed.c_str());
    const int wanted = MosfetTypeOfLevel(modelType_, level);
    // No question is needed while the row stays the same: an NMOS model going from level 1 to 3
    // keeps its values, while going to 4 moves it to kModelNmos4 and asks.
    if (wanted < 0 || wanted == statementType_ || (wanted == modelType_ && statementType_ == modelType_))
        return true;
    // Any answer but 6 puts the old LEVEL back into both the text and its copy, and the grid is
    // filled again to show it.
    if (ReportMessage("ES", kMsgLevelLosesModel, 0x24) != 6) {
        gridTexts_[0] = levelText_ = before;
        grid_.Refill();
        return false;
    }
    // A new parameter set of that level, with its defaults and the LEVEL typed.
    std::vector<std::string> texts;
    if (models_ && models_->ready)
        if (ModelParams* defaults = ResolveModelStatement(models_->circuit.tables, wanted, -1, true, false))
            texts = defaults->display;
    for (std::string& text : texts)
        if (!text.empty() && text.front() == ' ')
            text.erase(0, text.find_first_not_of(' '));
    // Without defaults to start from, the set begins with all parameters undefined, so that there
    // is an entry to hold the typed LEVEL.
    if (texts.empty())
        texts.assign(static_cast<size_t>(ModelTypeRow(wanted).paramCount), ModelParameterPanel::kUndefined);
    texts[0] = typed;
    statementType_ = wanted;
    ShowModelTexts(wanted, std::move(texts));
    EnableGrid();
    modified_ = true;
    return true;
}

// The edited parameters replace the model's statement where it stands: a grid text, or
// its lines in the text area; a model from a library (or none yet) is written at the end
// of the text area.
void CAttributeDlg::WriteModelEdits()
{
    if (!modified_ || modelName_.empty() || gridType_ < 0 || !view_.document)
        return;
    CircuitDocument& doc = *view_.document;
    modified_ = false;
    wrote_ = true;
    // A line is written with the group of its kind alone.
    if (gridType_ == kModelTrn)
        for (size_t i = 0; i < gridTexts_.size(); ++i)
            if (LineIsLossy() == (i < 4))
                gridTexts_[i] = ModelParameterPanel::kUndefined;
    // A statement standing as a grid text is replaced there on a single line, and the text area is
    // then left alone. A library's model skips this and goes on to the text area.
    for (auto& t : doc.gridTexts)
        if (!fromLibrary_ && ModelNameOfText(t->text) == modelName_) {
            t->text = ComposeModelStatement(modelName_, gridType_, gridTexts_, false);
            return;
        }
    // The document's text must be current before it is copied, or the write below would discard
    // what was typed in the text area.
    view_.SyncTextToDocument();
    std::string text = doc.text;
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string statement = ComposeModelStatement(modelName_, gridType_, gridTexts_, true);
    // Gives the wrapped statement the line ends of the text. The search goes on two characters
    // later to pass the inserted "\r" and its "\n": a newline at 70 moves to 71 and the next
    // search starts at 72, so it is not found twice.
    for (size_t p = statement.find('\n'); eol.size() == 2 && p != std::string::npos; p = statement.find('\n', p + 2))
        statement.insert(p, "\r");
    WriteTextArea(text, eol, statement);
    doc.text = text;
    // The control holds its own copy of the text; left with the old one, a later
    // SyncTextToDocument could bring that back.
    if (view_.textArea.IsCreated())
        view_.textArea.SetText(text);
}

void CAttributeDlg::WriteTextArea(std::string& text, const std::string& eol, const std::string& statement)
{
    for (size_t start = 0; !fromLibrary_ && start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (ModelNameOfText(text.substr(start, end - start)) == modelName_) {
            // The statement's continuation lines go with it.
            size_t last = end;
            // Lines whose first mark is "+" belong to the statement. For ".MODEL QX NPN (BF=100"
            // followed by "+ IS=1F)", both lines are replaced. At the end of the text the search
            // returns npos, which fails the size test and ends the loop.
            for (size_t mark = text.find_first_not_of(" \t", last); mark < text.size() && text[mark] == '+';
                 mark = text.find_first_not_of(" \t", last)) {
                const size_t next = text.find('\n', mark);
                last = next == std::string::npos ? text.size() : next + 1;
            }
            text.replace(start, last - start, statement + eol);
            return;
        }
        start = end;
    }
    // Ends an unfinished last line first, so the statement does not run on from it.
    if (!text.empty() && text.back() != '\n')
        text += eol;
    if (fromLibrary_)
        text += "*** From file " + sourceName_ + eol;
    text += statement + eol;
    // The model now has a statement in the circuit's own text, so the next write finds and
    // replaces it instead of appending a second copy.
    fromLibrary_ = false;
}

// Passes parts without a model type, and those whose type is led by its value, even when the model
// name is empty. Otherwise a missing or empty model attribute is reported and false returned.
bool CAttributeDlg::CheckModelName()
{
    if (modelType_ < 0)
        return true;
    const AttrNode* a = copy_.FindAttr(ModelAttrId());
    if ((a && !a->value.empty()) || (ComponentTypeTable[type_].pinSchemeFlags & PSF_VALUE_PRINCIPAL))
        return true;
    ReportMessage("E", kMsgNoModelName);
    return false;
}

}  // namespace ob7
