// Commands on a document's part list as a whole.

#include "modelfit/part_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "foundation/text_functions.h"
#include "modelfit/mdl_file.h"

namespace ob7::modelfit {

// Holds copies of whole parts, so it stays usable after the originals are removed and can be
// pasted repeatedly.
std::vector<ModelDataPart> PartsClipboard;

// Compares addresses, not contents, so a copy of a part or a null pointer gives -1.
int PartIndex(const MdlDocument& document, const ModelDataPart* part) {
    int index = 0;
    for (const ModelDataPart& p : document.Parts) {
        if (&p == part) return index;
        ++index;
    }
    return -1;
}

ModelDataPart* PartAt(MdlDocument& document, int index) {
    if (index < 0 || index >= static_cast<int>(document.Parts.size())) return nullptr;
    return &*std::next(document.Parts.begin(), index);
}

namespace {

// Duplicates must go: in RemoveParts a position given twice would also remove the part that moved
// into it.
std::vector<int> SortedUnique(std::vector<int> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

}  // namespace

void CopyPartsToClipboard(const MdlDocument& document, const std::vector<int>& positions) {
    const std::vector<int> sorted = SortedUnique(positions);
    PartsClipboard.clear();
    // Copied from the back of the list: positions 0 and 2 leave part 2 ahead of part 0, and
    // PasteParts appends them in that order. Positions outside the list are skipped.
    for (auto at = sorted.rbegin(); at != sorted.rend(); ++at)
        if (*at >= 0 && *at < static_cast<int>(document.Parts.size()))
            PartsClipboard.push_back(*std::next(document.Parts.begin(), *at));
}

void RemoveParts(MdlDocument& document, const std::vector<int>& positions) {
    const std::vector<int> sorted = SortedUnique(positions);
    // Working from the back keeps the remaining positions valid; removing 1 before 3 would shift
    // the part at 3 to 2.
    for (auto at = sorted.rbegin(); at != sorted.rend(); ++at) {
        ModelDataPart* part = PartAt(document, *at);
        if (!part) continue;
        auto node = std::next(document.Parts.begin(), *at);
        // The current part is moved to its successor before the erase, which would leave the
        // pointer dangling. Null means there was no successor and is settled after the loop.
        if (document.CurrentPart == part)
            document.CurrentPart = std::next(node) != document.Parts.end() ? &*std::next(node) : nullptr;
        document.Parts.erase(node);
        document.Modified = document.NeedsRedraw = true;
    }
    // An emptied document gets a new part, which back() below relies on.
    if (document.Parts.empty()) AddPart(document, LastAddPartChoice);
    if (!document.CurrentPart) document.CurrentPart = &document.Parts.back();
}

int PasteParts(MdlDocument& document) {
    for (const ModelDataPart& part : PartsClipboard) document.Parts.push_back(part);
    // An empty clipboard leaves the current part and the flags untouched.
    if (PartsClipboard.empty()) return 0;
    document.CurrentPart = &document.Parts.back();
    document.Modified = document.NeedsRedraw = true;
    return static_cast<int>(PartsClipboard.size());
}

namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast matters because tolower is undefined for negative char values other than EOF.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A run of digits as a number; an empty run sorts after every number, however long.
struct NumberChunk {
    bool empty;
    long long value;
};

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

NumberChunk ReadNumber(const std::string& name, std::size_t& at) {
    const std::size_t start = at;
    while (at < name.size() && IsDecimalDigit(name[at])) ++at;
    if (at == start) return {true, 0};
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise be
    // taken for this number's. Overlong runs all become LLONG_MAX and compare equal.
    errno = 0;
    const long long value = std::strtoll(name.substr(start, at - start).c_str(), nullptr, 10);
    return {false, errno == ERANGE ? LLONG_MAX : value};
}

int CompareNumbers(const NumberChunk& a, const NumberChunk& b) {
    if (a.empty || b.empty) return a.empty == b.empty ? 0 : a.empty ? 1 : -1;
    return a.value == b.value ? 0 : a.value < b.value ? -1 : 1;
}

struct NameChunks {
    NumberChunk lead;
    std::string text;
    NumberChunk number;
    std::string rest;
};

// "2N40B" is cut into 2, "N", 40 and "B"; "BC10" has an empty lead, then "BC", 10 and an empty
// rest.
NameChunks CutName(const std::string& name) {
    NameChunks chunks;
    std::size_t at = 0;
    chunks.lead = ReadNumber(name, at);
    const std::size_t textStart = at;
    while (at < name.size() && !IsDecimalDigit(name[at])) ++at;
    chunks.text = name.substr(textStart, at - textStart);
    chunks.number = ReadNumber(name, at);
    chunks.rest = name.substr(at);
    return chunks;
}

}  // namespace

// Numbers compare by value, so "2N40" comes before "2N300", and names with leading digits come
// before names without.
int CompareModelNames(const std::string& a, const std::string& b) {
    // The swapped arguments put an empty name after every other one; two empty names are equal.
    if (a.empty() || b.empty()) return CompareNoCase(b, a);
    const NameChunks ca = CutName(a), cb = CutName(b);
    if (int d = CompareNumbers(ca.lead, cb.lead)) return d;
    if (int d = CompareNoCase(ca.text, cb.text)) return d;
    if (int d = CompareNumbers(ca.number, cb.number)) return d;
    return CompareNoCase(ca.rest, cb.rest);
}

void SortParts(MdlDocument& document) {
    // The list's own sort is stable and relinks nodes, so equal names keep their order and
    // pointers to parts stay valid.
    document.Parts.sort([](const ModelDataPart& a, const ModelDataPart& b) {
        return CompareModelNames(a.Texts[0], b.Texts[0]) < 0;
    });
    document.Modified = document.NeedsRedraw = true;
    if (!document.Parts.empty()) MakeCurrentPart(document, document.Parts.front());
}

int MergeFile(MdlDocument& document, const std::string& path) {
    // Reads into the document as it stands, whereas RevertDocument reads into a fresh one.
    const int code = ReadMdlFile(document, path);
    document.Modified = true;
    return code;
}

int RevertDocument(MdlDocument& document) {
    // Reading into a separate document leaves the open one unchanged when the file cannot be read.
    MdlDocument read;
    if (const int code = ReadMdlFile(read, document.Title)) return code;
    // A file of no part still shows one to type into.
    if (read.Parts.empty()) AddPart(read, LastAddPartChoice);
    document.Parts = std::move(read.Parts);
    document.Modified = read.Modified;
    document.NeedsRedraw = false;
    // CurrentPart still refers to the replaced list until this call, so it has to follow the move;
    // front() needs the part added above for an empty file.
    MakeCurrentPart(document, document.Parts.front());
    return 0;
}

// The first match in list order wins when names repeat; case is ignored.
ModelDataPart* FindPartNamed(MdlDocument& document, const std::string& name) {
    for (ModelDataPart& part : document.Parts)
        if (CompareNoCase(part.Texts[0], name) == 0) return &part;
    return nullptr;
}

// The matcher returns 0 for a match. The pointers refer to parts in the document and last only
// until those parts are removed.
std::vector<ModelDataPart*> MatchingParts(MdlDocument& document, const std::string& pattern) {
    std::vector<ModelDataPart*> found;
    for (ModelDataPart& part : document.Parts)
        if (WildcardMatchNoCase(pattern.c_str(), part.Texts[0].c_str()) == 0) found.push_back(&part);
    return found;
}

bool HasPolarity(const ModelDataPart& part) {
    return part.DeviceType == kBjt || part.DeviceType == kMosfet || part.DeviceType == kJfet;
}

// Returns false and changes nothing for devices without a polarity.
bool ChangePolarity(ModelDataPart& part) {
    if (!HasPolarity(part)) return false;
    part.Polarity = part.Polarity == kNType ? kPType : kNType;
    return true;
}

}  // namespace ob7::modelfit
