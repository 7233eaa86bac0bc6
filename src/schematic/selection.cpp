// The schematic's selection and the names of copied grid texts.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "schematic/attribute_layout.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <tuple>

namespace ob7 {

// Bit 1 of mask covers the objects, bit 2 the grid texts. Selecting touches the active page only,
// while clearing works on all pages, so nothing stays selected on a page that is out of view. The
// result is 1 if at least one item changed and 0 otherwise, including when there is no document.
int CCirDraw::SetSelection(int mask, int select)
{
    if (!document)
        return 0;
    const int page = ActivePage();
    const uint8_t want = select ? 1 : 0;
    int changed = 0;
    auto set = [&](uint8_t& state, int onPage) {
        if (select && onPage != page)
            return;
        // Only bit 0 decides whether an item changes, but a change writes the whole byte and so
        // clears the other state bits. An item already in the wanted state keeps them.
        if ((state & 1) != want) {
            state = want;
            changed = 1;
        }
    };
    if (mask & 1)
        for (auto& o : document->objects)
            set(o->state, o->page);
    if (mask & 2)
        for (auto& t : document->gridTexts)
            set(t->state, t->page);
    return changed;
}

// Uses the same mask bits as SetSelection but counts over all pages, not just the active one.
int CCirDraw::CountSelected(int mask)
{
    if (!document)
        return 0;
    int count = 0;
    if (mask & 1)
        count += static_cast<int>(std::count_if(document->objects.begin(), document->objects.end(),
                                                [](const auto& o) { return o->state & 1; }));
    if (mask & 2)
        count += static_cast<int>(std::count_if(document->gridTexts.begin(), document->gridTexts.end(),
                                                [](const auto& t) { return t->state & 1; }));
    return count;
}

// Finds the smallest x and the smallest y separately, so the corner may combine two items: first
// points (10, 50) and (40, 20) give (10, 20). An object counts with its first point only. With
// nothing selected on the active page the result stays (30000, 30000), which callers have to
// expect.
Point32 CCirDraw::GetSelectionOrigin() const
{
    Point32 origin{30000, 30000};
    if (!document)
        return origin;
    const int page = ActivePage();
    for (const auto& o : document->objects)
        if ((o->state & 1) && o->page == page) {
            origin.x = std::min(origin.x, o->coords[0]);
            origin.y = std::min(origin.y, o->coords[1]);
        }
    for (const auto& t : document->gridTexts)
        if ((t->state & 1) && t->page == page) {
            origin.x = std::min(origin.x, t->x);
            origin.y = std::min(origin.y, t->y);
        }
    return origin;
}

bool CCirDraw::GridTextNameTaken(const GridText& text) const
{
    if (!document)
        return false;
    return std::any_of(document->gridTexts.begin(), document->gridTexts.end(), [&](const auto& other) {
        // The text is excluded by address, so it can be tested whether or not it is already in the
        // document's list. Case is ignored: "out1" blocks "OUT1".
        return other.get() != &text && strcasecmp(other->text.c_str(), text.text.c_str()) == 0;
    });
}

// Replaces the trailing digits of a name with a new number, even if the name was unique before:
// "OUT12" has the base "OUT" and becomes "OUT1" if that is free. A name of digits only has an
// empty base and ends up as a bare number. Without the increment option, only texts with GT_FLAG
// are changed.
void CCirDraw::MakeUniqueTextName(GridText& text)
{
    if (!OptionOn(kOptionTextIncrement) && !(text.textFlags & GT_FLAG))
        return;
    size_t end = text.text.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(text.text[end - 1])))
        --end;
    const std::string base = text.text.substr(0, end);
    // Within one Step Box or Mirror Box, the copies of a name count on from the first.
    if (textNameTable_) {
        auto known = std::find_if(textNameTable_->begin(), textNameTable_->end(), [&](const TextNameEntry& e) {
            return strcasecmp(e.base.c_str(), base.c_str()) == 0;
        });
        // If the first copy of "OUT" took "OUT3", the entry holds 3 and the next copy becomes
        // "OUT4" without another search from 1.
        if (known != textNameTable_->end()) {
            text.text = base + std::to_string(++known->last);
            UpdateNodeLabelFlag(text);
            return;
        }
    }
    int n = 1;
    for (;; ++n) {
        // The candidate is written into the text before the test because GridTextNameTaken
        // compares the text's current content.
        text.text = base + std::to_string(n);
        if (!GridTextNameTaken(text))
            break;
    }
    // Once the table is full, further bases still get a free number from the search above; they
    // are just not remembered.
    if (textNameTable_ && textNameTable_->size() < textNameCapacity_)
        textNameTable_->push_back({base, n});
    UpdateNodeLabelFlag(text);
}

// An existing table is what makes MakeUniqueTextName count on, so this belongs before a run of
// copies and FreeTextNameTable after it. Calling it again discards the earlier entries.
void CCirDraw::AllocTextNameTable()
{
    textNameTable_.emplace();
    textNameCapacity_ = document ? document->gridTexts.size() : 0;
}

void CCirDraw::FreeTextNameTable()
{
    textNameTable_.reset();
    textNameCapacity_ = 0;
}

// --- Rename Components -------------------------------------------------------------------

namespace {

bool IsRenameDelimiter(char c)
{
    // strchr also finds the terminating zero of its list, so '\0' has to be ruled out separately.
    return std::strchr(" ,;=()[]<>{}^~*/+-='!|&.\r\n\t", c) != nullptr && c != '\0';
}

// A part in the sense of renaming: not a NULL or Blank type, and not a short, ground,
// jumper or tie.
bool IsRenamedPart(const CircuitObject& o)
{
    if (o.kind != OK_COMPONENT || !o.def)
        return false;
    const int type = o.def->type;
    // The type must be validated before it is used as an index into ComponentTypeTable; the order
    // of these tests matters.
    return type != CT_NULL && type != CT_BLANK && IsValidComponentType(type) &&
           ComponentTypeTable[type].pinNameBase != PNB_PIN_LETTER;
}

// Guards the substitution of old part names: a part named "10" would otherwise have its name
// replaced wherever the number 10 stands in an expression.
bool StartsName(const std::string& s)
{
    return !s.empty() && (std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_');
}

const char* const kStatementKinds[] = {".DEFINE", ".IC", ".NODESET", ".PARAM", ".FUNC"};

bool IsRenamedStatement(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    for (const char* kind : kStatementKinds) {
        const size_t n = std::strlen(kind);
        // The keyword must not run on into a letter or digit: ".ic V(1)=2" is accepted, ".ICE" is
        // not.
        if (strncasecmp(text.c_str() + i, kind, n) == 0 &&
            (i + n == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + n]))))
            return true;
    }
    return false;
}

}  // namespace

// Replaces whole words regardless of case; a word is bounded by delimiters or the ends of the
// text. The optional mask runs parallel to the text, with a blank marking a place that must not be
// replaced again. Swapping R1 and R2 in "R1+R2" shows its use: the first call gives "R2+R2" and
// blanks the first two mask characters, so the second call changes only the last word, giving
// "R2+R1".
bool ReplaceWord(std::string& text, std::string* mask, const std::string& from, const std::string& to)
{
    // An empty name would match in front of delimiters, and with an empty replacement the scan
    // would stop advancing.
    if (from.empty())
        return false;
    bool replaced = false;
    bool wordMayStart = true;
    for (size_t i = 0; i < text.size();) {
        const bool free = !mask || (i < mask->size() && (*mask)[i] != ' ');
        const size_t end = i + from.size();
        if (wordMayStart && free && end <= text.size() && strncasecmp(text.c_str() + i, from.c_str(), from.size()) == 0 &&
            (end == text.size() || IsRenameDelimiter(text[end]))) {
            text.replace(i, from.size(), to);
            // Text and mask get replacements of equal length, which keeps their positions aligned
            // for the following calls.
            if (mask)
                mask->replace(i, from.size(), std::string(to.size(), ' '));
            // Skipping the inserted name keeps the scan from matching inside its own output, even
            // without a mask.
            i += to.size();
            wordMayStart = true;
            replaced = true;
            continue;
        }
        wordMayStart = IsRenameDelimiter(text[i]);
        ++i;
    }
    return replaced;
}

// Needs a document, and needs the old name in ATTR_TEMPPART and the new one in ATTR_PART for the
// renamed parts, as RenameComponents sets them. One mask serves all parts, so a name just put in
// is not taken for another part's old name.
bool CCirDraw::ReplaceNamesInText(std::string& text)
{
    std::string mask = text;
    bool replaced = false;
    for (const auto& o : document->objects) {
        if (!IsRenamedPart(*o))
            continue;
        const AttrNode* old = o->FindAttr(ATTR_TEMPPART);
        const AttrNode* now = o->FindAttr(ATTR_PART);
        if (old && now && StartsName(old->value))
            replaced |= ReplaceWord(text, &mask, old->value, now->value);
    }
    return replaced;
}

// Works in two phases: all parts get their new names first, and only then are the names in
// attributes, grid texts, analysis rows and the text area replaced. Mixing the phases would leave
// references to parts whose new name is not yet known.
void CCirDraw::RenameComponents()
{
    if (!document)
        return;
    CircuitDocument& doc = *document;
    BeginEditUndo("Rename Components");
    std::fill(std::begin(partNameCounters), std::end(partNameCounters), 0);
    // Drawings first in their order, then parts and wires by their first point, y then x.
    std::stable_sort(doc.objects.begin(), doc.objects.end(), [](const auto& a, const auto& b) {
        const bool ga = a->kind == OK_GRAPHIC, gb = b->kind == OK_GRAPHIC;
        // Two drawings compare as equal, so it is the stable sort that preserves their order. The
        // sort rearranges the document's own list.
        if (ga || gb)
            return ga && !gb;
        return std::tie(a->coords[1], a->coords[0]) < std::tie(b->coords[1], b->coords[0]);
    });
    // Pages are numbered one after the other; within a page the sorted order decides.
    for (int page = 0; page < static_cast<int>(doc.pages.size()); ++page)
        for (auto& o : doc.objects) {
            if (o->page != page || !IsRenamedPart(*o))
                continue;
            // Copied before ATTR_PART is overwritten. A part without a name leaves an empty old
            // name, which StartsName later rejects.
            const std::string old = o->FindAttr(ATTR_PART) ? o->FindAttr(ATTR_PART)->value : std::string();
            o->SetAttr(ATTR_TEMPPART, old).flags = kAttrTemporary;
            o->SetAttr(ATTR_PART, NextPartName(o->def->type));
        }
    for (auto& o : doc.objects)
        if (o->kind == OK_COMPONENT)
            for (int id : {ATTR_VALUE, ATTR_FREQ, ATTR_LAPLACE, ATTR_INDUCTORS})
                if (AttrNode* a = o->FindAttr(id))
                    ReplaceNamesInText(a->value);
    for (auto& t : doc.gridTexts)
        if (!(t->textFlags & GT_FLAG) && IsRenamedStatement(t->text))
            ReplaceNamesInText(t->text);
    for (AnalysisSetup& setup : doc.analyses)
        for (CurveRowRecord& row : setup.rows) {
            ReplaceNamesInText(row.xExpression);
            ReplaceNamesInText(row.yExpression);
        }
    // Statements of the text area, line by line.
    SyncTextToDocument();
    std::string text;
    for (size_t start = 0; start < doc.text.size();) {
        size_t end = doc.text.find('\n', start);
        // The line keeps its newline, so joining the pieces reproduces the text exactly and the
        // comparison below detects real replacements only.
        end = end == std::string::npos ? doc.text.size() : end + 1;
        std::string line = doc.text.substr(start, end - start);
        if (IsRenamedStatement(line))
            ReplaceNamesInText(line);
        text += line;
        start = end;
    }
    if (text != doc.text) {
        doc.text = text;
        // The step opened above keeps the text as it was: the undo list stays.
        if (textArea.IsCreated())
            textArea.SetText(text);
    }
    // Has to wait until the last ReplaceNamesInText call, since those calls read the ATTR_TEMPPART
    // names.
    for (auto& o : doc.objects)
        DropHiddenAttrs(*o);
    OnDocumentChanged();
    NumberSchematicNodes(doc, false);
    Invalidate();
}

// --- Rename Defines ----------------------------------------------------------------------

namespace {

// The symbol a ".DEFINE" statement defines, or empty when the text is none.
std::string DefinedSymbol(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || strncasecmp(text.c_str() + i, ".DEFINE", 7) != 0)
        return {};
    i += 7;
    // A blank must follow the keyword: ".DEFINE RLOAD 1k" yields "RLOAD", ".DEFINED X" yields
    // nothing.
    if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
        return {};
    i = text.find_first_not_of(" \t", i);
    if (i == std::string::npos)
        return {};
    size_t end = i;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    // Longer symbols are not looked at.
    return end - i >= 500 ? std::string() : text.substr(i, end - i);
}

// Calls visit on each line of the text, "+" continuation lines with the statement they
// continue; the text is rebuilt from what visit leaves.
template <class Visit>
std::string EachTextLine(const std::string& text, Visit visit)
{
    std::string result;
    bool continues = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t");
        const bool continuation = first != std::string::npos && line[first] == '+';
        // What visit returns for one line reaches the next only if that starts with "+". A visitor
        // that returns true for a statement and its continuations thus carries the state through a
        // whole run of "+" lines.
        continues = visit(line, continuation && continues);
        result += line;
        start = end;
    }
    return result;
}

}  // namespace

// Gives a defined symbol a new name when a node has the same name; the node's label stays as it
// is. Symbols are collected before anything is changed.
void CCirDraw::RenameDefines()
{
    if (!document)
        return;
    CircuitDocument& doc = *document;
    // namesNode accepts only texts with a node number above 0, so the nodes must be numbered
    // first.
    NumberSchematicNodes(doc, false);
    SyncTextToDocument();
    auto namesNode = [&](const std::string& name) {
        return std::any_of(doc.gridTexts.begin(), doc.gridTexts.end(), [&](const auto& t) {
            return t->node > 0 && (t->textFlags & (GT_FLAG | GT_NODE_NAME)) && strcasecmp(t->text.c_str(), name.c_str()) == 0;
        });
    };
    std::vector<std::string> symbols;
    EachTextLine(doc.text, [&](std::string& line, bool) {
        if (std::string s = DefinedSymbol(line); !s.empty())
            symbols.push_back(s);
        return false;
    });
    for (const auto& t : doc.gridTexts)
        if (std::string s = DefinedSymbol(t->text); !s.empty())
            symbols.push_back(s);
    bool changed = false;
    for (const std::string& symbol : symbols) {
        if (!namesNode(symbol))
            continue;
        // Underscores are added until no node has the name: "OUT" becomes "_OUT", or "__OUT" if a
        // node "_OUT" exists. As "_" is no delimiter, a symbol defined twice does not match inside
        // its new name on the second round.
        std::string renamed = "_" + symbol;
        while (namesNode(renamed))
            renamed.insert(0, "_");
        for (auto& o : doc.objects)
            for (AttrNode& a : o->attrs)
                if (a.id != ATTR_PART)
                    ReplaceWord(a.value, nullptr, symbol, renamed);
        for (auto& t : doc.gridTexts)
            if (!(t->textFlags & GT_FLAG) && IsRenamedStatement(t->text))
                ReplaceWord(t->text, nullptr, symbol, renamed);
        doc.text = EachTextLine(doc.text, [&](std::string& line, bool continued) {
            const bool statement = continued || IsRenamedStatement(line);
            if (statement)
                ReplaceWord(line, nullptr, symbol, renamed);
            return statement;
        });
        changed = true;
    }
    if (!changed)
        return;
    ShowDocumentText();
    OnDocumentChanged();
    NumberSchematicNodes(doc, false);
    Invalidate();
}

void CCirDraw::InstallRenameCommands()
{
    OnCommand(kCmdRenameComponents, [this](int) { RenameComponents(); });
    OnCommand(kCmdRenameDefines, [this](int) { RenameDefines(); });
    for (int id : {kCmdRenameComponents, kCmdRenameDefines})
        OnUpdate(id, [this](platform::CommandUI& ui) {
            // Both commands are unavailable without a document, while editing is not allowed and
            // while the digital path dialog is open.
            ui.Enable(document && EditingAllowed() && !Shell.digitalPathDialogOpen);
        });
}

}  // namespace ob7
