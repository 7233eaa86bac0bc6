// The [Optimize] sections of a circuit file (version 7.0 and later): the optimizer's
// number format, then per analysis its parameter rows, constraints, goals and method.

#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"
#include "libraries/library_text.h"

namespace ob7 {

using namespace file_values;

namespace {

// Indexed by OptimizerGoalMethod, so the order must follow that enum.
constexpr const char* kGoalWords[] = {"Minimizes", "Maximizes", "Equates", "None"};
// Goal rows have no limit in the dialog; a file asking for more than this is damaged.
constexpr int kMostGoalRows = 1000;

// Grows a row list to hold `index`; false for an index beyond `most`.
template <class Row>
bool Reach(std::vector<Row>& rows, int index, int most)
{
    if (index < 0 || index >= most)
        return false;
    // Lists only grow: index 5 in a list of four rows makes six, with the skipped rows left at
    // their defaults.
    if (static_cast<size_t>(index) >= rows.size())
        rows.resize(static_cast<size_t>(index) + 1);
    return true;
}

}  // namespace

// Writes or reads depending on `writing_`, and returns 0 either way. Writing makes one section for
// the format and one for each of the three analyses. Reading fills whichever analysis the latest
// Analysis entry named, so that entry must come before the rows it governs.
int CircuitFile::SerializeOptimizerSettings()
{
    CircuitOptimizerSettings& o = doc_->optimizer;
    if (writing_) {
        // Earlier formats have no such section, so saving to them leaves the optimizer set-up out.
        if (version < kCircuitVersion70)
            return 0;
        Header("Optimize");
        Entry("Format", o.format.text);
        for (int a = 0; a < 3; ++a) {
            const OptimizerSettings& s = o.analyses[a];
            Header("Optimize");
            Entry("Analysis", AnalysisName(a));
            for (size_t i = 0; i < s.params.size(); ++i) {
                const OptimizerParamRow& row = s.params[i];
                const int n = static_cast<int>(i);
                // Empty texts are skipped but the index is kept, so a gap between rows survives:
                // with rows 0 and 2 filled, reading puts Find[2] back into row 2. Empty rows at
                // the end leave no trace in the file.
                if (!row.find.empty()) Entry(Fmt("Find[%i]", n).c_str(), row.find);
                if (!row.low.empty()) Entry(Fmt("Low[%i]", n).c_str(), row.low);
                if (!row.high.empty()) Entry(Fmt("High[%i]", n).c_str(), row.high);
                if (!row.step.empty()) Entry(Fmt("Step[%i]", n).c_str(), row.step);
            }
            for (int i = 0; i < kOptimizerConstraints; ++i)
                if (!s.constraints[i].empty())
                    Entry(Fmt("Constraint[%i]", i).c_str(), s.constraints[i]);
            for (size_t i = 0; i < s.goals.size(); ++i) {
                const OptimizerGoalRow& g = s.goals[i];
                const int n = static_cast<int>(i);
                // None is not written, as it is the default of a new row. The range test also
                // keeps other values from indexing past the words.
                if (g.method >= kGoalMinimizes && g.method < kGoalNone)
                    Entry(Fmt("That[%i]", n).c_str(), kGoalWords[g.method]);
                if (!g.function.empty()) Entry(Fmt("Function[%i]", n).c_str(), g.function);
                if (!g.to.empty()) Entry(Fmt("To[%i]", n).c_str(), g.to);
            }
            Entry("Method", s.method == kSteppingPowell ? "Stepping_Powell" : "Standard_Powell");
        }
        return 0;
    }
    OptimizerSettings* s = nullptr;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "FORMAT") {
            o.format.Set(value.c_str());
        } else if (key == "ANALYSIS") {
            const int a = AnalysisIndexFromName(value.c_str());
            // An unknown analysis name clears the target, so the entries after it are skipped
            // instead of landing in the previous analysis.
            s = a >= 0 ? &o.analyses[a] : nullptr;
        } else if (!s) {
            continue;
        } else if (key == "METHOD") {
            // The spelling with one "l" is accepted as well. Any other unknown word leaves the
            // method as it was.
            if (EqualNoCase(value, "Stepping_Powell") || EqualNoCase(value, "Stepping_Powel"))
                s->method = kSteppingPowell;
            else if (EqualNoCase(value, "Standard_Powell"))
                s->method = kStandardPowell;
        } else if (int i = IndexedKey(key, "That"); i >= 0) {
            for (int m = 0; m < 4; ++m)
                if (EqualNoCase(value, kGoalWords[m]) && Reach(s->goals, i, kMostGoalRows))
                    s->goals[i].method = m;
        } else if (int i = IndexedKey(key, "Function"); i >= 0) {
            if (Reach(s->goals, i, kMostGoalRows)) s->goals[i].function = value;
        } else if (int i = IndexedKey(key, "To"); i >= 0) {
            if (Reach(s->goals, i, kMostGoalRows)) s->goals[i].to = value;
        } else if (int i = IndexedKey(key, "Constraint"); i >= 0) {
            // The constraints are a fixed array, so a higher index is dropped.
            if (i < kOptimizerConstraints) s->constraints[i] = value;
        } else {
            // The search has a step variable for each of the first 20 rows: a file with
            // more is damaged, and the rows beyond are left out.
            static constexpr const char* kParamKeys[] = {"Find", "Low", "High", "Step"};
            // A key that belongs to another field fails the index test and goes on to the next
            // name. Indices 0 to 19 are accepted.
            for (int field = 0; field < 4; ++field) {
                const int i = IndexedKey(key, kParamKeys[field]);
                if (i < 0 || !Reach(s->params, i, kOptimizerMaxParams))
                    continue;
                OptimizerParamRow& row = s->params[i];
                // Must keep the order of kParamKeys, since `field` indexes both.
                std::string* texts[] = {&row.find, &row.low, &row.high, &row.step};
                *texts[field] = value;
            }
        }
    }
    return 0;
}

}  // namespace ob7
