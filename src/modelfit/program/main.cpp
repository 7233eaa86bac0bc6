// model: the fitting program.
#include <string>
#include <vector>

#include "modelfit/model_start.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    return ob7::modelfit::StartProgram(words);
}
