// The ".define" of a stimulus part in the attribute dialog: its COMMAND names a define
// whose statement the box under the list shows while COMMAND is chosen; the statement
// typed there is written back where it stands (a grid text or the lines of the text
// area), or at the end of the text area when there is none yet.
#include "schematic/attribute_dialog.h"

#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "schematic/schematic_view.h"

#include <cctype>

#include <strings.h>

namespace ob7 {

namespace {

constexpr int kIdDefinition = 3039;
constexpr size_t kDefineTextLimit = 199;

std::string WhiteTrimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The first word after ".define" at the start of a statement (blanks first), or empty.
std::string DefinedName(const std::string& statement)
{
    const size_t p = statement.find_first_not_of(" \t\r\n");
    if (p == std::string::npos || strncasecmp(statement.c_str() + p, ".define", 7) != 0)
        return {};
    const size_t b = statement.find_first_not_of(" \t", p + 7);
    if (b == std::string::npos || b == p + 7)
        return {};
    size_t e = b;
    while (e < statement.size() && (std::isalnum(static_cast<unsigned char>(statement[e])) || statement[e] == '_'))
        ++e;
    return statement.substr(b, e - b);
}

}  // namespace

std::string StimDefineName(const std::string& command)
{
    std::string name = WhiteTrimmed(command.substr(0, 99));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty() && !std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_')
        name.insert(name.begin(), '_');
    return name;
}

bool FindDefineStatement(const std::string& text, const std::string& name, size_t& begin, size_t& end)
{
    for (size_t start = 0; start < text.size();) {
        size_t next = text.find('\n', start);
        next = next == std::string::npos ? text.size() : next + 1;
        if (!name.empty() && strcasecmp(DefinedName(text.substr(start, next - start)).c_str(), name.c_str()) == 0) {
            begin = start;
            // Its "+" continuation lines belong to it.
            size_t p = next;
            while (p < text.size()) {
                size_t after = text.find('\n', p);
                after = after == std::string::npos ? text.size() : after + 1;
                const size_t q = text.find_first_not_of(" \t", p);
                if (q == std::string::npos || q >= after || text[q] != '+')
                    break;
                p = after;
            }
            end = p;
            return true;
        }
        start = next;
    }
    return false;
}

// Box 3039 of a stimulus: the ".define" its COMMAND names, from a grid text or the text
// area, else a statement to start from.
void CAttributeDlg::ShowDefineText()
{
    if (type_ != CT_STIM)
        return;
    definitionEdited_ = false;
    defineGridText_ = -1;
    const AttrNode* command = copy_.FindAttr(ATTR_COMMAND);
    const std::string name = StimDefineName(command ? command->value : std::string());
    std::string shown;
    if (view_.document) {
        const auto& texts = view_.document->gridTexts;
        for (size_t k = 0; k < texts.size() && shown.empty(); ++k)
            if (!name.empty() && strcasecmp(DefinedName(texts[k]->text).c_str(), name.c_str()) == 0) {
                shown = texts[k]->text;
                defineGridText_ = static_cast<int>(k);
            }
        view_.SyncTextToDocument();
        size_t begin = 0, end = 0;
        if (shown.empty() && FindDefineStatement(view_.document->text, name, begin, end)) {
            shown = view_.document->text.substr(begin, end - begin);
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
                shown.pop_back();
        }
    }
    if (shown.empty())
        shown = (".define " + name).substr(0, kDefineTextLimit);
    ShowSource("Source:Local text area of ", view_.GetFrameTitle());
    ++filling_;
    SetItemText(kIdDefinition, shown);
    --filling_;
}

// While COMMAND is chosen the box shows the define and takes the grid's place.
void CAttributeDlg::ShowDefineBox()
{
    if (type_ != CT_STIM)
        return;
    const bool command = selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id == ATTR_COMMAND;
    ShowItem(kIdDefinition, command);
    gridHidden_ = command;
    ShowGrid();
}

// Typing a statement ".define NAME ..." renames the define: COMMAND follows the name.
void CAttributeDlg::DefineTyped()
{
    const std::string name = DefinedName(ItemText(kIdDefinition));
    AttrNode* command = copy_.FindAttr(ATTR_COMMAND);
    if (!name.empty() && command && command->value != name) {
        command->value = name;
        FillAttrList(true);
        ++filling_;
        if (selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id == ATTR_COMMAND)
            SetItemText(kIdAttrValue, name);
        --filling_;
    }
    ShowSource("Source:Local text area of ", view_.GetFrameTitle());
}

// An edited statement replaces the define where it stands, or is added at the end of the
// text area.
void CAttributeDlg::WriteDefineText()
{
    if (type_ != CT_STIM || !definitionEdited_ || !view_.document)
        return;
    definitionEdited_ = false;
    CircuitDocument& doc = *view_.document;
    std::string statement = ItemText(kIdDefinition);
    while (!statement.empty() && (statement.back() == '\n' || statement.back() == '\r'))
        statement.pop_back();
    wrote_ = true;
    if (defineGridText_ >= 0 && defineGridText_ < static_cast<int>(doc.gridTexts.size())) {
        doc.gridTexts[static_cast<size_t>(defineGridText_)]->text = statement;
        doc.NoteDrawingChange();
        return;
    }
    view_.SyncTextToDocument();
    std::string text = doc.text;
    const std::string eol = text.find("\r\n") != std::string::npos || text.empty() ? "\r\n" : "\n";
    std::string lines;
    for (char c : statement)
        if (c != '\r')
            lines += c == '\n' ? eol : std::string(1, c);
    lines += eol;
    const AttrNode* command = copy_.FindAttr(ATTR_COMMAND);
    size_t begin = 0, end = 0;
    const std::string written = DefinedName(statement);
    if (FindDefineStatement(text, written.empty() && command ? StimDefineName(command->value) : written, begin, end)) {
        text.replace(begin, end - begin, lines);
    } else {
        if (!text.empty() && text.back() != '\n')
            text += eol;
        text += lines;
    }
    doc.text = text;
    if (view_.textArea.IsCreated())
        view_.textArea.SetText(text);
}

}  // namespace ob7
