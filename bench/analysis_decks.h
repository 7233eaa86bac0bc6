#pragma once
// The generated decks of the whole-process benchmark against ngspice: each row's circuit
// as our deck and as ngspice's (the same circuit; ngspice's keeps only the printed
// vectors and asks for its own accounting).

#include <string>
#include <vector>

namespace ob7bench {

// How the two programs' printed columns are compared: a row whose answers differ is no
// speed row. Curves: each column within 1e-3 of its span; crossings: every crossing of the
// column's mid level within 0.1 % of its time; period: the settled period within 0.1 %;
// decibels: every frequency within 0.01 dB.
enum class AnswerCheck { kCurve, kCrossings, kPeriod, kDecibels };

struct BenchDeck {
    std::string name;     // file stem: <name>.cir, <name>.ng.cir
    char analysis = 'T';  // the batch switch: T, A or D
    std::string ours;
    std::string ngspice;  // empty: ngspice has no counterpart (the digital parts)
    AnswerCheck check = AnswerCheck::kCurve;
    int comparedColumns = 0;  // the first columns compared; 0: all
};

// The word of a check in <name>.check, read by bench/answers_agree (CHECK:N when only
// the first N columns are compared).
const char* AnswerCheckWord(AnswerCheck check);

// The ring of n level-1 CMOS inverters, its supply, kick, models and transient line:
// a deck without its title and end, shared with the in-process ring benchmark.
std::string RingOscillatorElements(int n, int nanoseconds, const char* maxStep = "0.1n");

// Every row of the table, the trivial deck (start-up and the memory base) first.
std::vector<BenchDeck> AnalysisBenchDecks();

}  // namespace ob7bench
