#pragma once
// The op-amp models the program's model libraries know, for the Implementation page's
// list and for the model statement a generated filter carries.

#include <string>
#include <vector>

namespace ob7::filters {

// Every op-amp (OPA) model name of the libraries the program reads, upper case, sorted.
std::vector<std::string> OpampModelNames();

// The statement of the named op-amp model as its library writes it, lines ending in CR LF
// and preceded by a comment line of its memo; empty when no library knows the name.
std::string OpampModelStatement(const std::string& name);

}  // namespace ob7::filters
