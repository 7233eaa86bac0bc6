/*
 * Turns the file name and arguments of a macro part into attributes and back, and reads what a
 * macro file declares about itself. The parameter list comes from the macro's .PARAMETERS
 * statement, found by opening the file as a hidden document. That list then drives both
 * directions: ConvertMacroValueAttr splits a call such as "filt(1k,2n)" into a FILE attribute and
 * one "Param:" attribute per declared parameter, and MacroCallText joins them again. Arguments
 * match parameters by position, so the declared order must be kept.
 */
#include "circuit/macro_attributes.h"

#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "libraries/library_text.h"

#include <cctype>

namespace ob7 {

// Replaceable hook; while it is null, MacroParameterCache::For gives an empty list without opening
// a file.
MacroFileLocator LocateMacroFile = DefaultMacroFileLocation;

namespace {

std::string TrimWhite(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// ".PARAMETERS" followed by a separator, in any case.
bool IsParametersStatement(const std::string& text)
{
    static const std::string keyword = ".PARAMETERS";
    std::string t = TrimWhite(text);
    if (t.size() < keyword.size() || !EqualNoCase(t.substr(0, keyword.size()), keyword))
        return false;
    // The bare keyword counts too. ".PARAMETERS(R)" passes, while ".PARAMETERSX" is another word
    // and does not.
    return t.size() == keyword.size() || !std::isalnum(static_cast<unsigned char>(t[keyword.size()]));
}

// The fields between the outermost parentheses, split at commas outside inner ones.
std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> out;
    size_t open = text.find('(');
    if (open == std::string::npos)
        return out;
    int depth = 0;
    std::string field;
    for (size_t i = open + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(')
            ++depth;
        // The depth is tested before it is lowered: an inner ')' only closes its own level, and
        // the one met at depth 0 ends the list. "f(a,g(b,c),d)" thus gives "a", "g(b,c)" and "d".
        if (c == ')' && depth-- == 0)
            break;
        if (c == ',' && depth == 0) {
            out.push_back(TrimWhite(field));
            field.clear();
            continue;
        }
        field += c;
    }
    // The last field has no comma after it, so it is added here, also when the closing parenthesis
    // is missing. "f()" therefore gives one empty field, not none.
    out.push_back(TrimWhite(field));
    return out;
}

std::string ParameterName(const std::string& declared)
{
    return TrimWhite(declared.substr(0, declared.find('=')));
}

}  // namespace

// The extension is looked for only after the last slash, so the dots of "../lib/filt" don't count
// and it becomes "../lib/filt.MAC". A path that doesn't start with '/' is taken relative to the
// circuit's folder.
std::string DefaultMacroFileLocation(const std::string& fileValue, const std::string& circuitPath)
{
    if (fileValue.empty())
        return std::string();
    std::string path = fileValue;
    size_t slash = path.find_last_of("/\\");
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += ".MAC";
    if (path[0] == '/')
        return path;
    size_t folder = circuitPath.find_last_of("/\\");
    return folder == std::string::npos ? path : circuitPath.substr(0, folder + 1) + path;
}

std::vector<std::string> ParseParameterList(const std::string& statement)
{
    std::vector<std::string> list = SplitArguments(statement);
    // "()" declares no parameters, but SplitArguments returns it as a single empty field.
    if (list.size() == 1 && list[0].empty())
        list.clear();
    return list;
}

std::vector<std::string> ReadMacroParameterList(const std::string& path)
{
    if (path.empty())
        return {};
    int code = 0;
    // A hidden, quiet load without its own fix-ups: a macro that names itself cannot
    // recurse.
    auto macro = OpenCircuitDocument(path, DOC_SCHEMATIC, 0xE1A2 | kLoadNoNumbering, &code);
    if (!macro)
        return {};
    // Grid texts come before the text area, and the first statement found wins; later ones are not
    // merged in.
    for (const auto& t : macro->gridTexts)
        if (IsParametersStatement(t->text))
            return ParseParameterList(t->text);
    TextLines lines(macro->text);
    for (int i = 0; i < lines.Count(); ++i)
        if (IsParametersStatement(lines.Line(i)))
            return ParseParameterList(lines.Line(i));
    return {};
}

// Splits '.HELP gain "Gain in dB"' into the name gain and the topic without its quotes. A topic
// that isn't quoted is replaced by a warning text, and the line still counts as a help statement.
bool ParseHelpStatement(const std::string& line, std::string& name, std::string& topic)
{
    static const std::string keyword = ".HELP";
    const std::string t = TrimWhite(line);
    if (t.size() <= keyword.size() || !EqualNoCase(t.substr(0, keyword.size()), keyword) ||
        !std::isspace(static_cast<unsigned char>(t[keyword.size()])))
        return false;
    const std::string rest = TrimWhite(t.substr(keyword.size()));
    const size_t end = rest.find_first_of(" \t");
    name = rest.substr(0, end);
    topic = end == std::string::npos ? std::string() : TrimWhite(rest.substr(end));
    if (topic.size() >= 2 && topic.front() == '"' && topic.back() == '"')
        topic = topic.substr(1, topic.size() - 2);
    else
        topic = "Warning Missing Quotes on .help command for '" + name + "'.";
    return !name.empty();
}

std::vector<std::pair<std::string, std::string>> ReadMacroHelpTexts(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> help;
    if (path.empty())
        return help;
    int code = 0;
    auto macro = OpenCircuitDocument(path, DOC_SCHEMATIC, 0xE1A2 | kLoadNoNumbering, &code);
    if (!macro)
        return help;
    std::string name, topic;
    TextLines lines(macro->text);
    for (int i = 0; i < lines.Count(); ++i)
        if (ParseHelpStatement(lines.Line(i), name, topic))
            help.emplace_back(name, topic);
    for (const auto& t : macro->gridTexts)
        if (ParseHelpStatement(t->text, name, topic))
            help.emplace_back(name, topic);
    return help;
}

std::string MacroCallText(CircuitObject& part, const std::vector<std::string>& parameters)
{
    const AttrNode* file = part.FindAttr(ATTR_FILE);
    std::string text = file ? file->value : std::string();
    if (parameters.empty())
        return text;
    text += '(';
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i)
            text += ',';
        const std::string name = ParameterName(parameters[i]);
        // An attribute on the part wins even when its value is empty; the default after '=' serves
        // only when the attribute is absent. With "R=1k" and "C" declared and only Param:C=2n set,
        // FILE "filt" gives "filt(1k,2n)".
        if (const AttrNode* a = part.FindAttrByName("Param:" + name)) {
            text += a->value;
        } else {
            size_t eq = parameters[i].find('=');
            if (eq != std::string::npos)
                text += TrimWhite(parameters[i].substr(eq + 1));
        }
    }
    return text + ')';
}

void ConvertMacroValueAttr(CircuitObject& part, const std::vector<std::string>& parameters)
{
    AttrNode* value = part.FindAttr(ATTR_VALUE);
    if (!value)
        return;
    std::string call = TrimWhite(value->value);
    if (!call.empty() && call.back() == ',')
        call.pop_back();
    // Closes parentheses left open, so "filt(1k,2n" is read as "filt(1k,2n)".
    int open = 0;
    for (char c : call)
        open += c == '(' ? 1 : c == ')' ? -1 : 0;
    for (; open > 0; --open)
        call += ')';
    // Copied before SetAttr, which may add an attribute and so move the one `value` points to. For
    // the same reason VALUE is looked up again at the end.
    const uint16_t flags = value->flags;
    const FontRef font = value->font;
    AttrNode& file = part.SetAttr(ATTR_FILE, TrimWhite(call.substr(0, call.find('('))).substr(0, 259));
    file.flags = flags;
    file.font = font;
    const std::vector<std::string> arguments = SplitArguments(call);
    // Insertion point just behind FILE; it moves on with each parameter, so they end up in
    // declared order.
    size_t at = static_cast<size_t>(part.FindAttr(ATTR_FILE) - part.attrs.data()) + 1;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string name = "Param:" + ParameterName(parameters[i]);
        AttrNode param;
        if (AttrNode* old = part.FindAttrByName(name)) {
            // Starting from the old attribute keeps the settings not overwritten below.
            param = *old;
            size_t index = static_cast<size_t>(old - part.attrs.data());
            part.attrs.erase(part.attrs.begin() + static_cast<long>(index));
            // Erasing an entry in front of the insertion point shifts the rest down by one.
            if (index < at)
                --at;
        }
        param.SetName(name);
        // A parameter without an argument becomes empty; arguments beyond the declared parameters
        // are dropped.
        param.value = i < arguments.size() ? arguments[i] : std::string();
        param.flags = static_cast<uint16_t>(flags & ~(AF_SHOW_NAME | AF_SHOW_VALUE));
        param.font = font;
        part.attrs.insert(part.attrs.begin() + static_cast<long>(at++), param);
    }
    if (AttrNode* v = part.FindAttr(ATTR_VALUE))
        part.attrs.erase(part.attrs.begin() + (v - part.attrs.data()));
}

// Reads the macro file again only when the file name changes, ignoring case. An empty list from a
// failed load is kept as well. The returned reference is to the cache's own list, which a call for
// another file overwrites.
const std::vector<std::string>& MacroParameterCache::For(const std::string& fileValue, const std::string& circuitPath)
{
    if (!valid_ || !EqualNoCase(file_, fileValue)) {
        file_ = fileValue;
        valid_ = true;
        parameters_ = LocateMacroFile ? ReadMacroParameterList(LocateMacroFile(fileValue, circuitPath))
                                      : std::vector<std::string>();
    }
    return parameters_;
}

}  // namespace ob7
