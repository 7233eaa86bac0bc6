// The [Watch] and [Breakpoint] sections of a circuit file: the watch list and the
// breakpoints of each analysis (files of version 7.0 and later).

#include <algorithm>
#include <cstdlib>

#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"
#include "libraries/library_text.h"

namespace ob7 {

using namespace file_values;

namespace {

// Puts a value at its index and grows the list when needed; the skipped places get default values.
// Index 3 in an empty list gives four entries, the first three empty. The index must not be
// negative, as the cast would make it huge; the callers test for that.
template <class T>
void StoreAt(std::vector<T>& list, int index, T value)
{
    if (static_cast<size_t>(index) >= list.size())
        list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = std::move(value);
}

// "Transient", "AC" and "DC" in any case; -1 for any other name.
int WatchAnalysis(const std::string& name)
{
    for (int a = 0; a < 3; ++a)
        if (EqualNoCase(name, AnalysisName(a)))
            return a;
    return -1;
}

}  // namespace

// Writes or reads, as writing_ says. The writer gives the format a header of its own and then one
// to each analysis; the reader ties entries to the analysis named last.
int CircuitFile::WatchSection()
{
    WatchSettings& w = doc_->watch;
    if (writing_) {
        if (version < kCircuitVersion70)
            return 0;
        Header("Watch");
        if (w.format.text[0])
            Entry("Format", w.format.text);
        for (int a = 0; a < 3; ++a) {
            Header("Watch");
            Entry("Analysis", AnalysisName(a));
            for (size_t i = 0; i < w.expressions[a].size(); ++i)
                if (!w.expressions[a][i].empty())
                    Entry(Fmt("%s[%i]", "Expr", static_cast<int>(i)).c_str(), w.expressions[a][i]);
            EntryInt("ExprPercentWidth", w.exprPercent[a]);
        }
        return 0;
    }
    int a = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        // The format belongs to no analysis, so it is tested before the check that skips entries
        // without a known one.
        if (key == "FORMAT") {
            w.format.Set(value.c_str());
        } else if (key == "ANALYSIS") {
            a = WatchAnalysis(value);
        } else if (a < 0) {
            continue;
        } else if (key == "EXPRPERCENTWIDTH") {
            const long percent = ToLong(value);
            // Widths outside 1 to 100 fall back to the default, so 0 and 150 both give 80.
            w.exprPercent[a] = percent >= 1 && percent <= 100 ? static_cast<int32_t>(percent) : 80;
        } else if (int i = IndexedKey(key, "Expr"); i >= 0) {
            StoreAt(w.expressions[a], i, value);
        }
    }
    return 0;
}

int CircuitFile::BreakpointSection()
{
    WatchSettings& w = doc_->watch;
    if (writing_) {
        if (version < kCircuitVersion70)
            return 0;
        for (int a = 0; a < 3; ++a) {
            const std::vector<std::string>& texts = w.breakpoints[a];
            const std::vector<uint8_t>& enabled = w.enabled[a];
            // An analysis with neither a condition nor a ticked box gets no section at all.
            const bool any = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); }) ||
                             std::any_of(enabled.begin(), enabled.end(), [](uint8_t e) { return e != 0; });
            if (!any)
                continue;
            Header("Breakpoint");
            Entry("Analysis", AnalysisName(a));
            // The two lists may differ in length, so the loop runs to the longer and tests each
            // index against both.
            for (size_t i = 0; i < std::max(texts.size(), enabled.size()); ++i) {
                if (i < texts.size() && !texts[i].empty())
                    Entry(Fmt("%s[%i]", "BP", static_cast<int>(i)).c_str(), texts[i]);
                // Only ticked boxes are written; a missing Check entry reads back as not ticked.
                if (i < enabled.size() && enabled[i])
                    Entry(Fmt("%s[%i]", "Check", static_cast<int>(i)).c_str(), "True");
            }
        }
        return 0;
    }
    // read keeps the last known analysis, because a is -1 after an unknown name has ended the
    // loop.
    int a = -1, read = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            a = WatchAnalysis(value);
            if (a < 0)
                break;  // the rest of the section belongs to no analysis
            read = a;
        } else if (a < 0) {
            continue;
        } else if (int i = IndexedKey(key, "BP"); i >= 0) {
            StoreAt(w.breakpoints[a], i, value);
        } else if (int c = IndexedKey(key, "Check"); c >= 0) {
            StoreAt<uint8_t>(w.enabled[a], c, EqualNoCase(value, "True") ? 1 : 0);
        }
    }
    // A name that ends the reading leaves the section's lines behind.
    while (NextEntry(key, value)) {
    }
    if (read >= 0) {
        // Evens out both lists, as the settings require. BP[0], BP[1] and Check[0] leave two texts
        // and one box; the box added here is 0, so the second breakpoint is off.
        const size_t n = std::max(w.breakpoints[read].size(), w.enabled[read].size());
        w.breakpoints[read].resize(n);
        w.enabled[read].resize(n);
    }
    return 0;
}

}  // namespace ob7
