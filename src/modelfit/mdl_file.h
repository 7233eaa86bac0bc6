#pragma once
// The data file (".MDL"): the parts of a document with their curves, conditions and
// model parameters. Version 3 is written; versions 1 and 2 (fixed 1024-byte records of
// floats) are read, version 1 through the older parameter order.

#include <cstddef>
#include <string>
#include <vector>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

constexpr int kMdlVersion = 3;
constexpr int kMdlRecordSize = 1024;  // one part of versions 1 and 2

// Message codes of the data files.
constexpr int kMsgMdlBadFormat = 15009;   // "Bad format in loading file."

// Reads the parts of a data file image and appends them to `parts`. Nothing is appended
// unless the whole image reads: an unknown version, a device type, graph count, row
// count, text length or parameter count out of range, an image that ends early, or one
// of versions 1 and 2 that is not whole records, give kMsgMdlBadFormat. `converted` is set when a version-1 image was converted.
int ReadMdlData(const unsigned char* data, std::size_t size, PartList& parts, bool* converted);

// The version-3 image of a part list (the table counts are written, whatever was read).
std::vector<unsigned char> MdlData(const PartList& parts);

// Appends the parts of the file to the document. 0, 16000 + errno when the file cannot
// be read, or kMsgMdlBadFormat. A converted file marks the document modified (the status
// line shows "Converting file %s" while it converts).
int ReadMdlFile(MdlDocument& document, const std::string& path);

// Writes the document as version 3. The title becomes the path and Modified is cleared
// only when the whole file was written; a failure is reported and 15055 returned.
int WriteMdlFile(MdlDocument& document, const std::string& path);

// 6 when nothing is to be saved or the file was saved, 7 when the user declined, 2 when
// the user cancelled. A batch run saves without asking; the File Warning preference asks
// "Save this File?"; otherwise it saves at once. A failed save answers 2.
int SaveIfModified(MdlDocument& document, const std::string& path);

}  // namespace ob7::modelfit

namespace ob7::modelfit {

// The device choice (Add Part command 0..8) that new documents start with.
extern int LastAddPartChoice;

// Makes `part` of the document current with its first graph.
void MakeCurrentPart(MdlDocument& document, ModelDataPart& part);

// A new document for a file name (extension "MDL"): one part of the last chosen kind,
// marked modified and waiting to be drawn.
void NewMdlDocument(MdlDocument& document, std::string name);

// Adds a part of Add Part choice k (0..8) and makes it current; the document is modified.
ModelDataPart& AddPart(MdlDocument& document, int k);

}  // namespace ob7::modelfit
