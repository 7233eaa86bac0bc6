#pragma once
// Test helper: a circuit document written to and read from the circuit file's text.

#include <cstdint>
#include <string>

#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"

namespace ob7::test {

inline std::string Compose(CircuitDocument& doc, int32_t version)
{
    std::string text;
    CircuitFile stream;
    stream.Compose(doc, version, text);
    return text;
}

inline int Parse(const std::string& text, CircuitDocument& doc, int flags = kLoadQuiet)
{
    CircuitFile stream;
    return stream.Parse(text, doc, flags);
}

}  // namespace ob7::test
