// Opening a circuit file from disk as File/Open does: the input is the file. What it
// carries (component definitions the libraries lack) goes into the import library, the
// nodes are numbered; a circuit that opens is saved under a new name and opened again,
// which must succeed with the same parts, and saving that writes the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "circuit/document_files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "fuzz_circuit_library.h"
#include "fuzz_common.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/shape.h"

using namespace ob7;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each input starts without the import library of the one before (the user's copy, where
// opening a circuit that carries definitions keeps them).
void ForgetImportLibrary()
{
    const std::string path = UserFilePath(kImportComponentLibrary);
    if (int n = FindComponentLibraryByName(path); n >= 0)
        RemoveComponentLibrary(n);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InitOnce();
    fuzz::InitLibrary();
    if (size > (1 << 20))
        return 0;
    ForgetImportLibrary();
    const std::string in = fuzz::WriteInput("in.cir", data, size);
    const std::string out = fuzz::ScratchDir() + "/saved.cir";
    const std::string out2 = fuzz::ScratchDir() + "/saved2.cir";
    int code = 0;
    std::unique_ptr<CircuitDocument> doc = OpenCircuitDocument(in, DOC_SCHEMATIC, 0, &code);
    if (doc) {
        if (SaveCircuitDocument(*doc, out) != 0)
            std::abort();
        int again = 0;
        std::unique_ptr<CircuitDocument> back = OpenCircuitDocument(out, DOC_SCHEMATIC, kLoadQuiet, &again);
        if (!back || back->objects.size() != doc->objects.size())
            std::abort();
        if (SaveCircuitDocument(*back, out2) != 0 || ReadAll(out) != ReadAll(out2))
            std::abort();
    }
    ForgetImportLibrary();
    fuzz::CleanScratch();
    ClearPendingMessage();
    return 0;
}
