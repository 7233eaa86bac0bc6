// Writes the string table's source from the message files:
//   stringgen <string_table_data.cpp> <file.txt>...
// Every text once, in one block, and an index by ascending id (see string_table_data.h).
// An id given the same text twice is kept once; an id given two texts stops the build.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/string_table_lines.h"

namespace {

struct Text {
    std::string file, text;
};

// The text as a C++ string literal: printable ASCII as it is, anything else as a
// three-digit octal escape, which never runs into a following digit.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\\000\"";
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stringgen <string_table_data.cpp> <file.txt>...\n");
        return 2;
    }
    std::map<int, Text> texts;
    bool clash = false;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "stringgen: cannot read %s\n", argv[i]);
            return 1;
        }
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::string file = BaseName(argv[i]);
        ob7::ForEachStringTableLine(whole.str().c_str(), [&](int id, const std::string& text) {
            auto [it, fresh] = texts.emplace(id, Text{file, text});
            if (!fresh && it->second.text != text) {
                std::fprintf(stderr, "stringgen: id %d has one text in %s and another in %s\n", id,
                             it->second.file.c_str(), file.c_str());
                clash = true;
            }
        });
    }
    if (clash) return 1;

    std::string block, index;
    long offset = 0;
    for (const auto& [id, t] : texts) {
        block += "    " + Literal(t.text) + "\n";
        index += "    {" + std::to_string(id) + ", " + std::to_string(offset) + "},\n";
        offset += static_cast<long>(t.text.size()) + 1;
    }
    if (texts.empty()) {  // arrays may not be empty
        block = "    \"\"\n";
        index = "    {0, 0},\n";
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from src/resources/strings/*.txt by stringgen; do not edit.\n"
        << "#include \"foundation/string_table_data.h\"\n\nnamespace ob7 {\n\n"
        << "const char kStringTableText[] =\n" << block << ";\n\n"
        << "const StringTableEntry kStringTableIndex[] = {\n" << index << "};\n\n"
        << "const int kStringTableEntryCount = " << texts.size() << ";\n\n}  // namespace ob7\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "stringgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
