#pragma once
// The string table as the program carries it: every text once, in one block, and an index
// by id. Written at build time from src/resources/strings/*.txt (gen/stringgen.cpp), so
// that a look-up reads a few entries and its own text, and nothing is parsed at run time.

namespace ob7 {

struct StringTableEntry {
    int id;
    int offset;  // of the text, ended by a zero, in kStringTableText
};

extern const char kStringTableText[];
extern const StringTableEntry kStringTableIndex[];  // ascending ids, each once
extern const int kStringTableEntryCount;

}  // namespace ob7
