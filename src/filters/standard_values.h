#pragma once
// StandardValueFile: the values one kind of component (resistors, capacitors, inductors)
// can be bought in, read from a small value file, and the rounding of computed values to
// the nearest of them. A value file has the sections "Tolerance", "Digits",
// "Multipliers", "Add" and "Remove" (keyword lines, any case); the series is every digit
// times every multiplier, less the removed values, followed by the added ones.

#include <string>
#include <vector>

namespace ob7::filters {

struct RoundResult {
    int status;    // 0, or 15055 after message 13649
    double value;
};

class StandardValueFile {
public:
    explicit StandardValueFile(const char* kind) : kindName(kind) {}

    // Reads the file unless exact is set; an empty path sets exact. A file that cannot be
    // opened leaves the list as it was.
    void Load();
    // Builds the list from the text of a value file.
    void Parse(const std::string& text);
    // The nearest value of the list; x itself when exact, open (≥ 1e50) or short (≤ 1e-50).
    RoundResult Round(double x) const;

    int exact = 1;
    std::string path;
    std::string tolerance = "1%";
    std::string kindName;
    std::vector<double> values;  // in the order the file builds them
};

}  // namespace ob7::filters
