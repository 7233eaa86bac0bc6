#pragma once
// Where the first error of a compile lies: a part of the circuit or a line of a text.
// The first place recorded wins until the record is cleared at the next compile start.

#include <string>

namespace ob7 {

struct NetlistCircuit;
struct ComponentDef;

struct CompileErrorSource {
    int state = 0;      // 0 nothing, 1 a part, 3 a line of a text
    int part = -1;      // index of the part in the circuit's part list
    int line = -1;      // logical line (0-based) of the part's card; for a drawn part its
                        // place in the drawing's object list
    std::string file;   // the text or drawing the place belongs to; empty: the circuit's own
    // A drawn part is found again in a window opened for its file by its definition and
    // PART text.
    const ComponentDef* def = nullptr;
    std::string partName;
};

extern CompileErrorSource ErrorSource;

void ClearErrorSource();
// Records the part (and its card's line) unless a place is already recorded.
void MarkPartErrorSource(NetlistCircuit& circuit, int part);
// Records a line of a text (the reader's error place) unless a place is already recorded.
void MarkLineErrorSource(const std::string& file, int line);

}  // namespace ob7
