#pragma once
// The document windows the program can open by file kind, handed to the main frame.
// Every road that opens a file (command line, second start, recent list, drop, File/Open)
// arrives here through OpenFileByKind.

#include <string>

#include "circuit/circuit_document.h"

namespace ob7 {

// What a file holds, read from its first bytes.
enum class FileContent { Missing, NotText, SchematicCircuit, Text };
FileContent ClassifyDocumentFile(const std::string& path);

// Circuit and text files open by what they hold: a schematic circuit file in a schematic
// window, a SPICE text of any extension in a text window; a model library, model data or
// a file that is not text get a message naming the file and why.
void InstallDocumentOpeners();

// The colours and fonts a new schematic takes from the program-wide display items.
void TakeNewCircuitLooks(CircuitAppearance& looks);

}  // namespace ob7
