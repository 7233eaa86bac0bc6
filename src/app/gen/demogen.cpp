// Writes the demo file from its readable source: demogen <demo.txt> <demo.ob7>.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/gen/demo_source.h"

// Exit code 2 means wrong usage, 1 a failed read, assembly or write.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demogen <demo.txt> <demo.ob7>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "demogen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    // An empty source leaves text empty, and AssembleDemoSource then reports that it holds no
    // instruction.
    text << in.rdbuf();
    ob7::DemoScript demo;
    std::string error;
    if (!ob7::AssembleDemoSource(text.str(), demo, error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (int code = ob7::WriteDemoFile(argv[2], demo)) {
        std::fprintf(stderr, "demogen: cannot write %s (%d)\n", argv[2], code);
        return 1;
    }
    return 0;
}
