#pragma once
// Commands on a document's part list as a whole: the part clipboard shared by all
// documents, sorting by model name, merging another data file, reverting to the file on
// disk, finding a part by name or wildcard, and changing a transistor's polarity.

#include <string>
#include <vector>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// The parts of the last Cut or Copy; it outlives the documents they came from.
extern std::vector<ModelDataPart> PartsClipboard;

// 0-based position of a part in the document's list, -1 when it is not there.
int PartIndex(const MdlDocument& document, const ModelDataPart* part);
// The part at a position, or null.
ModelDataPart* PartAt(MdlDocument& document, int index);

// Copy: the parts at the given positions replace the clipboard, taken from the last
// position to the first (the clipboard holds them in reverse list order).
void CopyPartsToClipboard(const MdlDocument& document, const std::vector<int>& positions);
// Cut and Clear: removes the parts at the positions. A removed current part passes to
// its successor, else to the last part; a list left empty gets one new part of the kind
// chosen last. The document is modified.
void RemoveParts(MdlDocument& document, const std::vector<int>& positions);
// Appends a copy of every clipboard part in clipboard order; the last one becomes
// current and the document modified. The number pasted.
int PasteParts(MdlDocument& document);

// The sort order of model names: numbers in a name compare as numbers, so Q2 comes
// before Q10; a name that starts with a number before one that does not; empty names
// last. Negative, 0 or positive.
int CompareModelNames(const std::string& a, const std::string& b);
// Sorts the parts by CompareModelNames; the first becomes current, the document modified.
void SortParts(MdlDocument& document);

// Appends the parts of another data file (all or none). The document is modified either
// way; 0 or the message code of the failure.
int MergeFile(MdlDocument& document, const std::string& path);
// Reads the document's file again in place of its parts; the first part becomes current
// and the document is unmodified. A file that no longer reads leaves the parts as they
// were and returns its message code.
int RevertDocument(MdlDocument& document);

// The first part whose model name equals the text ignoring case, or null.
ModelDataPart* FindPartNamed(MdlDocument& document, const std::string& name);
// Every part whose model name matches the wildcard pattern ("?" one character, "*" the
// rest; case ignored), in list order.
std::vector<ModelDataPart*> MatchingParts(MdlDocument& document, const std::string& pattern);

// Whether the part has a polarity to change (bipolar transistor, MOSFET, JFET).
bool HasPolarity(const ModelDataPart& part);
// N becomes P and P becomes N; false (nothing changed) for parts without polarity.
bool ChangePolarity(ModelDataPart& part);

}  // namespace ob7::modelfit
