/*
 * Turns the readable demo source into a byte script and writes it to a file. AssembleDemoSource
 * takes the text line by line, looks the first word up in kInstructions and lets that entry's
 * operand letters decide what LineReader must read and which bytes are appended. Labels add no
 * bytes; they record a key and the script offset reached so far. WriteDemoFile then stores the
 * script followed by the keys and their offsets.
 */
#include "app/gen/demo_source.h"

#include <cstdlib>
#include <cstring>

#include "foundation/binfile.h"

namespace ob7 {

namespace {

constexpr int32_t kDemoVersion = 0x70000;

// The instructions by name: the code and its operands in order, b a byte, w a 16-bit
// value, t a text, o a text that may be left out (a byte tells whether it is there).
// Instructions that embed another one (8 and 68) have no name: a source cannot say them.
struct Instruction {
    const char* name;
    int code;
    const char* operands;
};
constexpr Instruction kInstructions[] = {
    {"key", 4, "w"},           {"circuit", 5, ""},        {"analysis", 6, ""},      {"drag", 9, "wwww"},
    {"check", 10, "w"},        {"checkstate", 11, "wb"},  {"caption", 12, "bttww"}, {"grid", 13, "www"},
    {"wait", 15, "w"},         {"component", 17, "t"},    {"cell", 18, "www"},      {"dragshort", 21, "bbbb"},
    {"speed", 22, "w"},        {"fast", 24, "w"},         {"percent", 25, "www"},   {"toolbutton", 27, "w"},
    {"click", 28, "w"},        {"down", 29, "w"},         {"up", 30, "w"},          {"rightdown", 31, "w"},
    {"rightup", 32, "w"},      {"clear", 33, ""},         {"type", 34, "t"},        {"boxdrag", 35, "bb"},
    {"menu", 36, "w"},         {"gridclick", 37, "www"},  {"place", 38, "bbb"},     {"close", 39, ""},
    {"alt", 40, "b"},          {"jump", 41, "bw"},        {"point", 42, "w"},       {"list", 43, "wt"},
    {"call", 44, "wo"},        {"return", 45, ""},        {"part", 46, "t"},        {"send", 47, "w"},
    {"ctrl", 48, ""},          {"noctrl", 49, ""},        {"shift", 50, ""},        {"noshift", 51, ""},
    {"combo", 52, "wt"},       {"page", 55, "w"},         {"frame", 56, "w"},       {"filter", 57, ""},
    {"response", 58, ""},      {"multilist", 59, "wt"},   {"flag", 60, "tw"},       {"flagclick", 61, "tw"},
    {"childclick", 62, "ww"},  {"characteristic", 63, ""}, {"listview", 65, "wt"},  {"stepping", 66, ""},
    {"press", 67, "w"},        {"selecttext", 69, "www"}, {"replace", 70, "wt"},    {"altdown", 71, ""},
    {"altup", 72, ""},         {"file", 73, "t"},         {"end", 100, ""},
};

// Names match exactly, including case; null means the instruction is unknown.
const Instruction* Find(const std::string& name) {
    for (const Instruction& i : kInstructions)
        if (name == i.name) return &i;
    return nullptr;
}

// Reads the next operand of a line: a number or a quoted text. False at the line's end.
struct LineReader {
    // Held by reference, so the line must outlive the reader.
    const std::string& line;
    size_t pos = 0;
    void Blanks() {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        // A comment is skipped by moving to the line's end. This runs only between operands, so a
        // "#" inside a quoted text is kept.
        if (pos < line.size() && line[pos] == '#') pos = line.size();
    }
    bool AtEnd() {
        Blanks();
        return pos >= line.size();
    }
    bool Word(std::string& word) {
        if (AtEnd() || line[pos] == '"') return false;
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '#') ++pos;
        word = line.substr(start, pos - start);
        return true;
    }
    bool Number(long& value) {
        std::string word;
        if (!Word(word)) return false;
        char* end = nullptr;
        // Base 0 accepts 0x for hexadecimal and reads a leading 0 as octal: "010" is 8. The check
        // of end refuses trailing letters, as in "12a".
        value = std::strtol(word.c_str(), &end, 0);
        return *end == 0;
    }
    bool Text(std::string& text) {
        if (AtEnd() || line[pos] != '"') return false;
        text.clear();
        for (++pos; pos < line.size(); ++pos) {
            char c = line[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            // A backslash takes the next character as it is, so an escaped quote does not end the
            // text; only n is translated, to a line feed.
            if (c == '\\' && pos + 1 < line.size()) {
                c = line[++pos];
                if (c == 'n') c = '\n';
            }
            text += c;
        }
        return false;  // no closing quote
    }
};

}  // namespace

// The script is reset first and filled as lines are read, so after a failure it may hold the part
// assembled before the bad line.
bool AssembleDemoSource(const std::string& text, DemoScript& demo, std::string& error) {
    demo = DemoScript{};
    size_t start = 0;
    // The count rises for blank and comment lines too, so errors give the line number an editor
    // shows.
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Sources with CR LF line ends leave a CR here, which would otherwise become part of the
        // last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        LineReader reader{line};
        std::string name;
        if (reader.AtEnd()) continue;
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (!reader.Word(name)) return fail("an instruction name is expected");
        long value = 0;
        if (name == "label") {
            if (!reader.Number(value)) return fail("label: a key is expected");
            demo.keys.push_back(static_cast<int32_t>(value));
            // The offset is that of the next instruction's code byte. After a single "key 5" (one
            // code byte and a 16-bit operand) a label gets position 3.
            demo.positions.push_back(static_cast<int32_t>(demo.script.size()));
        } else {
            const Instruction* instruction = Find(name);
            if (!instruction) return fail("unknown instruction \"" + name + "\"");
            demo.script.push_back(static_cast<uint8_t>(instruction->code));
            for (const char* op = instruction->operands; *op; ++op) {
                std::string operand;
                switch (*op) {
                case 'b':
                case 'w':
                    if (!reader.Number(value)) return fail(name + ": a number is expected");
                    // The low byte goes first: 300 is 0x012C and is stored as 2C 01. Bits beyond
                    // the operand's width are dropped.
                    demo.script.push_back(static_cast<uint8_t>(value & 0xFF));
                    if (*op == 'w') demo.script.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
                    break;
                case 'o':
                    if (reader.AtEnd()) {
                        demo.script.push_back(0);
                        break;
                    }
                    // A text that is present gets a 1 before it and is then stored as a plain text
                    // with its closing zero; an absent one is the single byte 0.
                    demo.script.push_back(1);
                    [[fallthrough]];
                case 't':
                    if (!reader.Text(operand)) return fail(name + ": a quoted text is expected");
                    demo.script.insert(demo.script.end(), operand.begin(), operand.end());
                    demo.script.push_back(0);
                    break;
                }
            }
        }
        if (!reader.AtEnd()) return fail(name + ": too many operands");
    }
    // Labels alone do not count, since they add nothing to the script.
    if (demo.script.empty()) {
        error = "the source holds no instruction";
        return false;
    }
    return true;
}

// Layout: header, script length, script bytes, label count, all keys, then all positions. One
// count serves both lists because each label adds one entry to each. Returns the code of a failed
// open, otherwise that of Close.
int WriteDemoFile(const std::string& path, const DemoScript& demo) {
    BinFile file;
    if (int code = file.OpenWrite(path.c_str())) return code;
    file.WriteHeader("DMO", kDemoVersion);
    file.WriteInt(static_cast<int32_t>(demo.script.size()));
    file.Write(demo.script.data(), demo.script.size());
    file.WriteInt(static_cast<int32_t>(demo.keys.size()));
    for (int32_t key : demo.keys) file.WriteInt(key);
    for (int32_t position : demo.positions) file.WriteInt(position);
    return file.Close();
}

}  // namespace ob7
