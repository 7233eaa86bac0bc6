#pragma once
// The generated decks of the whole-process benchmark against ngspice: each row's circuit
// as our deck and as ngspice's (the same circuit; ngspice's keeps only the printed
// vectors and asks for its own accounting).

#include <string>
#include <vector>

namespace ob7bench {

struct BenchDeck {
    std::string name;     // file stem: <name>.cir, <name>.ng.cir
    char analysis = 'T';  // the batch switch: T, A or D
    std::string ours;
    std::string ngspice;  // empty: ngspice has no counterpart (the digital parts)
};

// The ring of n level-1 CMOS inverters, its supply, kick, models and transient line:
// a deck without its title and end, shared with the in-process ring benchmark.
std::string RingOscillatorElements(int n, int nanoseconds);

// Every row of the table, the trivial deck (start-up and the memory base) first.
std::vector<BenchDeck> AnalysisBenchDecks();

}  // namespace ob7bench
