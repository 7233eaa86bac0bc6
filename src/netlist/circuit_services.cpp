/*
 * Answers questions about library windows by passing them to the open-document functions, after
 * ruling out the circuit's own text.
 */
#include "netlist/circuit_services.h"

#include <strings.h>

#include "foundation/textfile.h"

namespace ob7 {

namespace {

// The circuit's own window is not one of its libraries' windows.
bool IsOwnText(const NetlistCircuitServices& circuit, const std::string& path) {
    // Letter case is ignored in comparing the title with the path.
    return strcasecmp(circuit.Title().c_str(), path.c_str()) == 0;
}

}  // namespace

bool NetlistCircuitServices::LibraryEditedSinceIndexed(const std::string& path) {
    // The own-text test comes first, so the circuit's own mark is never taken.
    return !IsOwnText(*this, path) && TakeOpenDocumentChangedMark(path);
}

bool NetlistCircuitServices::LibraryWindowModified(const std::string& path) {
    return !IsOwnText(*this, path) && OpenDocumentModified(path);
}

int NetlistCircuitServices::SaveLibraryWindow(const std::string& path) {
    return IsOwnText(*this, path) ? 0 : SaveOpenDocument(path);
}

}  // namespace ob7
