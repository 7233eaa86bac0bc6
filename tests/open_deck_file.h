#pragma once
// A deck file opened for its analysis as the program opens it: read as a hidden text
// document (a window's text when the file is open in one), whose text the analysis takes.

#include <memory>
#include <string>
#include <utility>

#include "analysis/text_circuit_analysis.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"

namespace ob7 {

// 0, or the code of the failure, which was reported.
inline int OpenDeckFile(TextCircuitAnalysis& analysis, const std::string& path) {
    int code = 0;
    std::unique_ptr<CircuitDocument> doc = OpenCircuitDocument(path, DOC_TEXT, kLoadHidden, &code);
    if (!doc) return code;
    analysis.OpenText(path, std::move(doc->text));
    return 0;
}

}  // namespace ob7
