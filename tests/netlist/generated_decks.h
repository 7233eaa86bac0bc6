#pragma once
// Decks of any size for the growth tests and the reading benchmark: a ladder of `nodes`
// nodes (a series resistor and a capacitor to ground per node, 40 to 50 bytes a node), a
// card whose line holds `tokens` tokens, and resistors between nodes of random names.

#include <random>
#include <string>

namespace ob7::decks {

inline std::string Ladder(int nodes) {
    std::string t = "generated ladder\nV0 N1 0 DC 1\n";
    t.reserve(static_cast<size_t>(nodes) * 40 + 64);
    for (int i = 1; i < nodes; ++i) {
        const std::string a = std::to_string(i), b = std::to_string(i + 1);
        t += "R" + a + " N" + a + " N" + b + " 1K\nC" + a + " N" + b + " 0 1P\n";
    }
    t += ".END\n";
    return t;
}

// A resistor card with `tokens` numbers after its model name "1K", on one line.
inline std::string LongLine(int tokens) {
    std::string t = "long line\nR1 A 0 1K";
    t.reserve(static_cast<size_t>(tokens) * 2 + 64);
    for (int i = 0; i < tokens; ++i)
        t += " 1";
    t += "\n.END\n";
    return t;
}

// `cards` resistors, each between two nodes of 16 random letters (about 44 bytes a card):
// names that share no prefix beyond their first letters.
inline std::string RandomNodeNames(int cards) {
    std::mt19937 random(1);
    auto name = [&] {
        std::string n(16, 'A');
        for (char& c : n) c = static_cast<char>('A' + random() % 26);
        return n;
    };
    std::string t = "random node names\n";
    t.reserve(static_cast<size_t>(cards) * 44 + 64);
    for (int i = 1; i <= cards; ++i)
        t += "R" + std::to_string(i) + " " + name() + " " + name() + " 1K\n";
    t += ".END\n";
    return t;
}

}  // namespace ob7::decks
