/*
 * Writes the values an optimisation ended with back into the document: as a part's value text, as
 * a new .DEFINE line, or as a renamed copy of a model. ApplyOptimizerResults first turns the rows
 * into ApplyRow records through ReadRow and then applies them in row order, so that rows for the
 * same model can be found together. PartWriter hides whether a part is a schematic object or a
 * line of deck text, and ModelApplier builds the model copy and moves parts to it. Names are
 * looked up in the compiled circuit while the edits go to the document, so the two have to match
 * when the call begins.
 */
#include "analysis/optimizer_apply.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <strings.h>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/optimizer_settings.h"
#include "foundation/numbers.h"
#include "foundation/text_functions.h"
#include "libraries/component_types.h"
#include "netlist/circuit_services.h"
#include "netlist/define_table.h"
#include "netlist/export/model_conversion.h"
#include "netlist/model_statements.h"
#include "netlist/model_text.h"
#include "netlist/model_values.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/circuit_models.h"

namespace ob7 {

namespace {

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for the negative values a plain char can have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The words of a find text; "(" and ")" are words of their own.
std::vector<std::string> FindWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(word), word.clear();
    };
    // "R1(value)" and "R1 ( value )" both give the four words R1, (, value and ).
    for (char c : text) {
        if (c == ' ' || c == '\t') flush();
        else if (c == '(' || c == ')') flush(), words.emplace_back(1, c);
        else word += c;
    }
    flush();
    return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // The word after "(" does get a blank, so NPN, Q1, (, BF, ) join as "NPN Q1( BF)";
        // FindWords splits that into the same words again.
        if (i > 0 && words[i] != "(" && words[i] != ")") text += ' ';
        text += words[i];
    }
    return text;
}

std::vector<std::string> Blanked(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        // At the last word `end` is npos: substr then takes the rest, and the next search from
        // npos finds nothing, which ends the loop.
        const size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The value text with its first value replaced. Sources keep "DC" ("DC=value rest"); a
// source text that does not begin with a number or a braced expression gets the value in
// front of it.
std::string ReplaceFirstValue(const std::string& text, const std::string& value, bool source) {
    std::string rest = Trimmed(text);
    // Other parts lose the text up to the first blank: "10k TC=0.1" with the value 12k becomes
    // "12k TC=0.1".
    if (!source) {
        const size_t blank = rest.find(' ');
        return blank == std::string::npos ? value : value + " " + Trimmed(rest.substr(blank + 1));
    }
    bool dc = false;
    // "DC 5 AC 1" with the value 6 becomes "DC=6 AC 1": the old number is dropped below and DC is
    // put back in front with an equals sign.
    if (rest.size() >= 2 && strncasecmp(rest.c_str(), "DC", 2) == 0) {
        dc = true;
        rest = Trimmed(rest.substr(2));
        if (!rest.empty() && rest[0] == '=') rest = Trimmed(rest.substr(1));
    }
    // A braced expression may contain blanks, so it is cut at its closing brace and not at the
    // first blank. Without a closing brace the whole remainder goes.
    if (!rest.empty() && rest[0] == '{') {
        const size_t close = rest.find('}');
        rest = close == std::string::npos ? "" : Trimmed(rest.substr(close + 1));
    } else if (!rest.empty() &&
               (std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '+' || rest[0] == '-' || rest[0] == '.')) {
        const size_t blank = rest.find(' ');
        rest = blank == std::string::npos ? "" : Trimmed(rest.substr(blank + 1));
    }
    // What did not look like a value is still in `rest`, so "SIN(0 1 1k)" with the value 2 becomes
    // "2 SIN(0 1 1k)".
    std::string out = (dc ? "DC=" : "") + value;
    return rest.empty() ? out : out + " " + rest;
}

// The item "name=value" of a parameter text set (appended when missing); the item's name
// is found whichever case the text spells it in.
std::string SetItem(std::string text, const std::string& name, const std::string& value) {
    std::string spelled = name;
    const std::string upper = Upper(text), wanted = Upper(name);
    // Upper keeps the length, so positions found in `upper` hold in `text` as well. The search
    // goes on past hits inside longer names: for W in "LW=1 W=2" the first hit has no blank before
    // it and the second is taken.
    for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
        const bool starts = at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '\t';
        const size_t after = upper.find_first_not_of(" \t", at + wanted.size());
        if (starts && after != std::string::npos && upper[after] == '=') {
            spelled = text.substr(at, wanted.size());
            break;
        }
    }
    const std::string item = spelled + "=" + value;
    ConvertModelParamText(text, spelled, nullptr, false, &item);
    return Trimmed(text);
}

// The new value text of a part's value attribute; false when the row's parameter does not
// apply to the part's type.
bool NewValueText(int type, const std::string& param, const std::string& old, const std::string& value, std::string& out) {
    if (type == CT_PMOS || type == CT_NMOS || type == CT_TLINE) {
        // These types keep several items in one value text, so the parameter has to name one:
        // "value.W" sets the item W, while a bare "VALUE" or "value." is refused.
        if (strncasecmp(param.c_str(), "value.", 6) != 0 || param.size() == 6) return false;
        out = SetItem(old, param.substr(6), value);
        return true;
    }
    out = ReplaceFirstValue(old, value, type == CT_ISPICE || type == CT_VSPICE);
    return true;
}

// One line of a text; false past the end.
struct TextLine {
    size_t start = 0, length = 0;
};
bool FindCardLine(const std::string& text, const std::string& part, TextLine& found) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t length = end - start;
        // The line end, "\r" included, stays outside the length, so replacing the card leaves the
        // text's line endings as they were.
        if (length > 0 && text[start + length - 1] == '\r') --length;
        const std::vector<std::string> w = Blanked(text.substr(start, length));
        if (!w.empty() && Same(w[0], part)) {
            found = {start, length};
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Case-insensitive search of `what` in `line` from `from`, the last one when `last`.
size_t FindNoCase(const std::string& line, const std::string& what, size_t from, bool last) {
    const std::string upper = Upper(line), wanted = Upper(what);
    // An empty text would match at every position, so it counts as not found.
    if (wanted.empty()) return std::string::npos;
    const size_t at = last ? upper.rfind(wanted) : upper.find(wanted, from);
    // rfind cannot be told where to begin, so a last hit that lies before `from` is rejected here.
    return at != std::string::npos && at >= from ? at : std::string::npos;
}

// Where a circuit's parts live: schematic objects' attributes, or the cards of a deck.
class PartWriter {
public:
    PartWriter(CircuitDocument& doc) : doc_(doc) {}

    // Reads the schematic object where there is one, otherwise the attribute of the compiled part.
    std::string Attr(const NetlistPart& part, int id) {
        if (CircuitObject* o = Object(part)) {
            const AttrNode* a = o->FindAttr(id);
            return a ? a->value : "";
        }
        return PartAttr(part, id);
    }
    // Replaces the attribute's text `old` (as the part has it) by `now`.
    bool Set(const NetlistPart& part, int id, const std::string& old, const std::string& now) {
        if (CircuitObject* o = Object(part)) {
            o->SetAttr(id, now);
            o->attrsChanged = 1;
            ++doc_.changeCount;
            return true;
        }
        // The card is searched afresh on each call, because an earlier replacement may have
        // shifted the text behind it.
        TextLine card;
        if (!FindCardLine(doc_.text, PartAttr(part, ATTR_PART), card)) return false;
        std::string line = doc_.text.substr(card.start, card.length);
        // The attribute's text after the part's name: a value the card ends with, a model
        // name as a word of its own.
        const size_t afterName = line.find_first_of(" \t", line.find_first_not_of(" \t"));
        if (afterName == std::string::npos) return false;
        size_t at = std::string::npos;
        if (id == ATTR_MODEL) {
            // Hits inside longer words are passed over: for the model N1 in "Q1 1 2 3 N1X N1" the
            // last word is taken. Position p - 1 exists because the part's name stands before
            // afterName.
            for (size_t p = FindNoCase(line, old, afterName, false); p != std::string::npos;
                 p = FindNoCase(line, old, p + 1, false)) {
                const size_t end = p + old.size();
                if ((line[p - 1] == ' ' || line[p - 1] == '\t') && (end == line.size() || line[end] == ' ' || line[end] == '\t')) {
                    at = p;
                    break;
                }
            }
        } else {
            // The last hit is used because a node can read like the value: in "R1 10 0 10" the
            // node 10 stays and the final 10 is replaced.
            at = FindNoCase(line, Trimmed(old), afterName, true);
        }
        if (at == std::string::npos) return false;
        // The length has to be that of the text searched for above, which was trimmed for values
        // but taken as given for model names.
        line.replace(at, id == ATTR_MODEL ? old.size() : Trimmed(old).size(), now);
        doc_.text.replace(card.start, card.length, line);
        return true;
    }

private:
    // Null for a deck and also for a schematic without an object of this name; Attr and Set then
    // fall back to the compiled part and the text. The document keeps ownership of the object.
    CircuitObject* Object(const NetlistPart& part) {
        if (doc_.kind != DOC_SCHEMATIC) return nullptr;
        const std::string name = PartAttr(part, ATTR_PART);
        for (auto& object : doc_.objects) {
            const AttrNode* a = object->FindAttr(ATTR_PART);
            if (a && Same(a->value, name)) return object.get();
        }
        return nullptr;
    }
    CircuitDocument& doc_;
};

// A .DEFINE of the symbol is commented out; the new definition goes at the end. A .PARAM
// symbol or a name without a definition keeps the circuit as it is.
bool ApplyDefine(CircuitDocument& doc, const std::string& name, const std::string& value) {
    std::string& text = doc.text;
    size_t start = 0;
    bool found = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> w = Blanked(text.substr(start, end - start));
        if (w.size() >= 2 && Same(w[0], ".DEFINE") && Same(w[1], name)) {
            // One character is overwritten, so ".DEFINE R 5" becomes "*DEFINE R 5" and the
            // positions of the scan stay valid. The new line is appended after the loop for the
            // same reason.
            text[text.find_first_not_of(" \t", start)] = '*';
            found = true;
        }
        start = end + 1;
    }
    if (!found) return false;
    AppendLineToTextPage(doc, ".define " + name + " " + value);
    return true;
}

// kValue changes a part's value attribute, kModelRow a model named by type and name, and
// kPartModel the model that a named part uses. Rows that cannot be understood stay kSkip.
enum RowKind { kSkip, kSymbolic, kValue, kModelRow, kPartModel };

struct ApplyRow {
    RowKind kind = kSkip;
    std::vector<std::string> words;
    int modelWord = -1;   // the word of the model name (Model rows)
    int part = -1;
    int modelType = -1;
    // modelName holds the symbol's name in a kSymbolic row.
    std::string modelName, param, value;
    bool done = false;
    std::string newModel;
};

// The row's meaning: which part, model or symbol its find text names.
ApplyRow ReadRow(const OptimizerParamRow& r, NetlistCircuit& circuit) {
    ApplyRow row;
    const std::string find = Trimmed(r.find);
    if (find.empty() || find[0] == '*') return row;
    row.words = FindWords(find);
    const std::vector<std::string>& w = row.words;
    size_t at = 0;
    if (at < w.size() && (Same(w[at], "DEC") || Same(w[at], "OCT") || Same(w[at], "LIN"))) ++at;
    if (at >= w.size()) return row;
    // "(" parameter ")" after the name, and nothing else.
    auto parenthesised = [&w](size_t from, std::string& param) {
        // Without parentheses `param` is left as it was, so the caller's default stays: "R1" keeps
        // VALUE. An unclosed "R1(value" is refused and the row is skipped.
        if (from == w.size()) return true;
        if (from + 3 != w.size() || w[from] != "(" || w[from + 2] != ")") return false;
        param = w[from + 1];
        return true;
    };
    if (Same(w[at], "PARAM")) {
        if (at + 1 < w.size()) row.kind = kSymbolic, row.modelName = w[at + 1];
        return row;
    }
    // Model types are tried before part names, but only with a name following; a lone type word
    // goes on to the part search.
    if (const int type = FindModelType(Upper(w[at]).c_str()); type >= 0 && at + 1 < w.size()) {
        std::string param;
        if (!parenthesised(at + 2, param)) return row;
        row.kind = kModelRow;
        row.modelType = type;
        row.modelWord = static_cast<int>(at + 1);
        row.modelName = w[at + 1];
        row.param = param;
        return row;
    }
    row.part = FindPartByName(circuit, w[at], 1);
    std::string param = "VALUE";
    if (row.part < 0 || !parenthesised(at + 1, param)) return row;
    const NetlistPart& part = circuit.parts[static_cast<size_t>(row.part)];
    row.param = param;
    const std::string model = Trimmed(PartAttr(part, ATTR_MODEL));
    // "Q1(BF)" means a parameter of the model Q1 uses, whereas "M1(value.W)" and "R1(value)" mean
    // the part's own value text.
    const bool modelParam = !Same(param, "Value") && strncasecmp(param.c_str(), "value.", 6) != 0;
    if (modelParam && !model.empty() && TypeHasModel(part.type)) {
        if (!IsValidComponentType(part.type) || ComponentTypeTable[part.type].modelType < 0) return row;
        row.kind = kPartModel;
        row.modelType = ComponentTypeTable[part.type].modelType;
        row.modelName = model;
        return row;
    }
    row.kind = kValue;
    return row;
}

// The compiled values of a model statement (as read, before any stepping).
const ModelParams* ModelRecord(int statement) {
    for (int t = 0; t < ModelTypeCount; ++t)
        for (const ModelParams* m : CircuitModels[t]) {
            // A record with a parent stands for that parent, so the search leads to the record of
            // the statement itself.
            const ModelParams* named = m->parent ? m->parent : m;
            if (named->statement == statement) return named;
        }
    return nullptr;
}

// The model name without an "_OPT<digits>" ending.
std::string BaseModelName(const std::string& name) {
    // "Q1_OPT3" gives Q1, so that optimising a copy again leads to another number and not to a
    // second ending. "Q1_OPT" and "Q1_OPTX" are kept whole.
    const std::string upper = Upper(name);
    const size_t at = upper.find("_OPT");
    if (at == std::string::npos || at + 4 >= name.size()) return name;
    for (size_t i = at + 4; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
    return name.substr(0, at);
}

class ModelApplier {
public:
    ModelApplier(std::vector<ApplyRow>& rows, NetlistCircuit& circuit, PartWriter& parts, CircuitDocument& doc)
        : rows_(rows), circuit_(circuit), parts_(parts), doc_(doc) {}

    // The model of row i copied under a new name with the rows' values, and the parts
    // moved to the copy. True when the document changed.
    bool ApplyModelParam(size_t i) {
        ApplyRow& row = rows_[i];
        if (row.kind == kModelRow) {
            // An earlier row of the same model has already put this row's value into its copy.
            // This row takes over the name for its find text and reports no further change.
            for (size_t j = 0; j < i; ++j) {
                const ApplyRow& earlier = rows_[j];
                if (earlier.kind == kModelRow && !earlier.done && !earlier.newModel.empty() &&
                    SameModel(earlier, row)) {
                    row.newModel = earlier.newModel;
                    return false;
                }
            }
        }
        int statement = FindModelInScope(circuit_.tables, row.modelType, 1, Upper(row.modelName));
        if (statement < 0 && row.modelType == kModelLpnp)
            statement = FindModelInScope(circuit_.tables, kModelPnp, 1, Upper(row.modelName));
        const ModelParams* record = statement >= 0 ? ModelRecord(statement) : nullptr;
        if (!record || !record->nominal) return false;
        const int type = record->modelType;
        // The free name is sought under the type the statement was written with, while the
        // compiled record's type selects the parameter table below.
        row.newModel = NewName(row, circuit_.tables.models[static_cast<size_t>(statement)].modelType);
        // The values of this row and of every Model row of the same model.
        const ModelTypeInfo& info = ModelTypeRow(type);
        // `texts` owns the strings that `overrides` points into. It is sized once and not grown,
        // since a reallocation would leave those pointers dangling.
        std::vector<std::string> texts(static_cast<size_t>(info.paramCount));
        std::vector<const char*> overrides(static_cast<size_t>(info.paramCount), nullptr);
        std::vector<uint8_t> given = circuit_.tables.models[static_cast<size_t>(statement)].given;
        given.resize(static_cast<size_t>(info.paramCount), 0);
        const ModelValueArray& values = *record->nominal;
        bool changed = false;
        for (size_t j = 0; j < rows_.size(); ++j) {
            ApplyRow& other = rows_[j];
            const bool member = j == i || (other.kind == kModelRow && !other.done && SameModel(other, row));
            if (!member) continue;
            if (j != i) other.newModel = row.newModel;
            const int k = FindModelParam(type, other.param.c_str());
            if (k < 0 || k >= info.paramCount || k >= values.Size() || other.value.empty()) continue;
            // The comparison is made on the formatted texts, so a search that ended at the model's
            // present value does not cause a copy.
            if (Same(other.value, FormatModelParamText(values.data(), k, type))) continue;
            texts[static_cast<size_t>(k)] = other.value;
            overrides[static_cast<size_t>(k)] = texts[static_cast<size_t>(k)].c_str();
            // Only given parameters are written to the statement, so one that the model left at
            // its default must be marked to appear.
            given[static_cast<size_t>(k)] = 1;
            changed = true;
        }
        if (row.kind == kPartModel) row.done = true;
        if (!changed) {
            row.newModel.clear();
            return false;
        }
        const int width = circuit_.tables.services ? circuit_.tables.services->TextWidth() : 80;
        const std::string text =
            FormatModelStatement(type, kModelTextContinuation | kModelTextGivenOnly, values.data(),
                                 std::min(values.Size(), info.paramCount), row.newModel.c_str(), given.data(),
                                 overrides.data(), width);
        bool moved = false;
        // A row that names a part moves just that part; others using the same model keep the old
        // one. A Model row moves the matching parts of scope 1.
        if (row.kind == kPartModel) {
            const NetlistPart& part = circuit_.parts[static_cast<size_t>(row.part)];
            const std::string old = Trimmed(parts_.Attr(part, ATTR_MODEL));
            moved = !old.empty() && parts_.Set(part, ATTR_MODEL, old, row.newModel);
        } else {
            for (const NetlistPart& part : circuit_.parts) {
                if (part.scope != 1 || !IsValidComponentType(part.type)) continue;
                const int partModel = ComponentTypeTable[part.type].modelType;
                // Models of different kinds may share a name, so the part's type has to belong to
                // the same family as well.
                if (partModel < 0 || !SameFamily(partModel, row.modelType)) continue;
                const std::string old = Trimmed(parts_.Attr(part, ATTR_MODEL));
                // |= evaluates its right side even when `moved` is already true, so later parts
                // are still rewritten.
                if (Same(old, row.modelName)) moved |= parts_.Set(part, ATTR_MODEL, old, row.newModel);
            }
        }
        // The statement is appended only once a part refers to it; otherwise the document would
        // gain a model that nothing uses.
        if (!moved) {
            row.newModel.clear();
            return false;
        }
        AppendLineToTextPage(doc_, text);
        taken_.push_back(row.newModel);
        return true;
    }

private:
    // The PNP types count as one kind, as do the listed NMOS types and the listed PMOS types, so a
    // row for kModelNmos also matches parts of kModelNmos8.
    static bool SameFamily(int a, int b) {
        auto family = [](int t) {
            if (t == kModelLpnp) return static_cast<int>(kModelPnp);
            if (t == kModelNmos4 || t == kModelNmos5 || t == kModelNmos8) return static_cast<int>(kModelNmos);
            if (t == kModelPmos4 || t == kModelPmos5 || t == kModelPmos8) return static_cast<int>(kModelPmos);
            return t;
        };
        return family(a) == family(b);
    }
    static bool SameModel(const ApplyRow& a, const ApplyRow& b) {
        return Same(a.modelName, b.modelName) && SameFamily(a.modelType, b.modelType);
    }
    std::string NewName(const ApplyRow& row, int statementType) {
        const std::string base = BaseModelName(row.modelName);
        for (int d = 1;; ++d) {
            const std::string name = base + "_OPT" + std::to_string(d);
            bool free = FindModelInScope(circuit_.tables, statementType, 1, Upper(name)) < 0;
            // The circuit's tables do not contain the copies appended during this call, so their
            // names are checked separately. With Q1_OPT1 in the circuit and Q1_OPT2 just taken,
            // the result is Q1_OPT3.
            for (const std::string& t : taken_) free = free && !Same(t, name);
            if (free) return name;
        }
    }

    std::vector<ApplyRow>& rows_;
    NetlistCircuit& circuit_;
    PartWriter& parts_;
    CircuitDocument& doc_;
    std::vector<std::string> taken_;
};

}  // namespace

// Returns whether the document changed. `unwritten` may be null; otherwise it receives the names
// of parts whose new value could not be placed in the document.
bool ApplyOptimizerResults(OptimizerSettings& s, CircuitDocument& doc, NetlistCircuit& circuit,
                           const NumberFormatSpec& format, std::vector<std::string>* unwritten) {
    std::vector<ApplyRow> rows;
    const size_t count = std::min(s.params.size(), static_cast<size_t>(kOptimizerMaxParams));
    for (size_t i = 0; i < count; ++i) {
        // Skipped rows are stored too, so that rows[i] and s.params[i] keep belonging together for
        // the find texts below.
        rows.push_back(ReadRow(s.params[i], circuit));
        rows.back().value = Trimmed(FormatNumberText(s.params[i].current, format.digits, format.style, 0));
    }
    PartWriter parts(doc);
    ModelApplier models(rows, circuit, parts, doc);
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        ApplyRow& row = rows[i];
        if (row.kind == kSkip || row.done) continue;
        if (row.kind == kSymbolic) {
            if (const DefineEntry* d = FindDefineByName(circuit.tables, Upper(row.modelName));
                d && !row.value.empty())
                changed |= ApplyDefine(doc, row.modelName, row.value);
        } else if (row.kind == kValue) {
            const NetlistPart& part = circuit.parts[static_cast<size_t>(row.part)];
            const std::string old = parts.Attr(part, ATTR_VALUE);
            std::string now;
            // An unchanged text is not written, so applying the same values again does not mark
            // the document as modified through this row.
            if (!row.value.empty() && NewValueText(part.type, row.param, old, row.value, now) && now != old) {
                const bool written = parts.Set(part, ATTR_VALUE, old, now);
                changed |= written;
                if (!written && unwritten) unwritten->push_back(PartAttr(part, ATTR_PART));
            }
        } else {
            changed |= models.ApplyModelParam(i);
        }
    }
    // The find texts follow the renamed models.
    for (size_t i = 0; i < rows.size(); ++i) {
        ApplyRow& row = rows[i];
        // Rows that name a part keep their find text, since the part's name has not changed. A
        // Model row has to follow its copy: "NPN Q1(BF)" becomes "NPN Q1_OPT1( BF)".
        if (row.kind != kModelRow || row.newModel.empty()) continue;
        row.words[static_cast<size_t>(row.modelWord)] = row.newModel;
        s.params[i].find = JoinWords(row.words);
    }
    if (changed) doc.modified = true;
    return changed;
}

}  // namespace ob7
