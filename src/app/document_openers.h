#pragma once
// The document windows the program can open by file kind, handed to the main frame.
// Every road that opens a file (command line, second start, recent list, drop, File/Open)
// arrives here through OpenFileByKind.

#include <string>

#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"

namespace ob7 {

// What a file holds, read from its first bytes; a text is read whole for a NUL byte.
enum class FileContent { Missing, NotText, SchematicCircuit, Text };
FileContent ClassifyDocumentFile(const std::string& path);
// "%E'%s' cannot be opened: it is not a text file."
inline constexpr int kMsgNotText = 14095;

// Circuit and text files open by what they hold: a schematic circuit file in a schematic
// window, a SPICE text of any extension in a text window; a model library, model data or
// a file that is not text get a message naming the file and why.
void InstallDocumentOpeners();

// Reads the model parameter limits (the program folder's, then the user's) and has every
// compile check the models against them.
void InstallModelParameterLimits();

// The window of a file that holds a compile error's place, found open or opened by what
// the file holds: a schematic in a schematic window, a text in a text window. Null for
// any other file or when it cannot be opened.
CCTFrame* OpenDocumentForError(const std::string& path);

// The colours and fonts a new document takes from the program-wide display items, its
// text area's included (a text window's from the text items); and back, the document's
// looks stored as the items new documents of its kind take.
void TakeNewDocumentLooks(CircuitDocument& doc);
void StoreNewDocumentLooks(CircuitDocument& doc);

}  // namespace ob7
