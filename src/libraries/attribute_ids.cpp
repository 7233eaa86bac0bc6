/*
 * Translates between attribute names and their ids over one name table. AttributeIdName indexes
 * the table directly; AttributeIdFromName looks the upper-cased text up in a hash map built from
 * the same table on its first call. Id 0 means no attribute in both directions.
 */
#include "libraries/attribute_ids.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "foundation/char_classes.h"

namespace ob7 {

// The position is the id, so PART is 1 and VALUE is 2, and the order must follow the ids. Every
// slot from 1 to ATTR_LAST needs a name, since the look-up reads them all. A leading or trailing
// blank is part of the name.
static const char* const kAttributeNames[ATTR_LAST + 1] = {
    nullptr, "PART", "VALUE", "MODEL", "FILE", "NAME", "TIMING MODEL", "I/O MODEL", "MNTYMXDLY",
    "IO_LEVEL", "POWER NODE", "GROUND NODE", "FORMAT", "COMMAND", "TIMESTEP", "LOGIC", "PINDELAY",
    "CONSTRAINT", "DATA", "TEXT", "FORMULA", "INDUCTORS", "COUPLING", "TABLE", "LAPLACE", "FREQ",
    "CHEBYSHEV", "REF", "EXPRESSION", "PARAMS:", "SIGNAMES", "TEXT:", " ISDTOA ", " SPICENAME ",
    "KEYWORD", "IS", "CLOCK FREQUENCY", "ZEXP", "INPUT EXPR", "SAMPLE EXPR", "PERIOD", " TEMPPART",
    "PACKAGE", "GATE", "COMPNAME", "SLIDER_MIN", "SLIDER_MAX", " COMPTEMPNAME", " CURRENT",
    " CURRENT_GATE", " CURRENT_DRAIN", " CURRENT_SOURCE", " CURRENT_BULK", " CURRENT_BASE",
    " CURRENT_COLL", " CURRENT_EMIT", " CURRENT_SUBS", " CURRENT_IN", " CURRENT_OUT",
    "NOISE_EXPRESSION", "POWER", "COST", " FROMSPICE",
};

const char* AttributeIdName(int id)
{
    return id >= 1 && id <= ATTR_LAST ? kAttributeNames[id] : nullptr;
}

int AttributeIdFromName(const char* name)
{
    // By a table: every attribute of every part read asks.
    static const std::unordered_map<std::string_view, int> ids = [] {
        std::unordered_map<std::string_view, int> table;
        for (int id = 1; id <= ATTR_LAST; ++id)
            table.emplace(kAttributeNames[id], id);
        return table;
    }();
    static const size_t longest = [] {
        size_t n = 0;
        for (int id = 1; id <= ATTR_LAST; ++id)
            n = std::max(n, std::strlen(kAttributeNames[id]));
        return n;
    }();
    if (!name)
        return 0;
    // The names are upper case: the text is compared in upper case.
    char upper[64];
    size_t n = 0;
    for (; name[n]; ++n) {
        // The check comes before the write, so upper cannot overflow. The longest name has 16
        // characters, so a seventeenth ends the search with 0.
        if (n >= longest || n >= sizeof upper)
            return 0;
        upper[n] = ToUpperMap(name[n]);
    }
    const auto found = ids.find(std::string_view(upper, n));
    return found == ids.end() ? 0 : found->second;
}

}  // namespace ob7
