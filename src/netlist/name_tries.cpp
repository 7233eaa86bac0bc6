/*
 * Maps names to integers through a trie with one character per edge, and tests names for permitted
 * characters. Storing and looking up turn each character into a slot number and follow its edge;
 * the value sits on the last character's edge. Edges, slots and nodes grow together, so an edge's
 * index also gives its node. A node holds -1 for no edges, an edge index for a linked list, or -2
 * and below for a slot table.
 */
#include "netlist/name_tries.h"

#include <cctype>

namespace ob7 {

namespace {

// '$' gets slot 0, '0' slot 7, 'A' slot 17 and '_' slot 43; 255 marks characters without one.
// Lower case has none, so keys must come in upper case.
constexpr std::array<uint8_t, 256> MakeTrieSlots() {
    std::array<uint8_t, 256> slot{};
    for (uint8_t& s : slot) s = 255;
    const char* set = "$%*+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    for (int i = 0; set[i]; ++i) slot[static_cast<unsigned char>(set[i])] = static_cast<uint8_t>(i);
    return slot;
}

bool IsNameChar(char c, bool allowDot) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    switch (c) {
    case '_': case '$': case '/': case '-': case '+': case '*': case '%': return true;
    case '.': return allowDot;
    default: return false;
    }
}

}  // namespace

constinit const std::array<uint8_t, 256> TrieSlots = MakeTrieSlots();

void NameTrie::Clear() {
    firstEdge_.assign(1, -1);
    edges_.clear();
    slots_.clear();
    slotTables_.clear();
    innerNodes_ = 0;
}

int NameTrie::AddEdge(int node, int slot) {
    const int e = static_cast<int>(edges_.size());
    const int first = firstEdge_[node];
    if (first == -1 && node != 0) ++innerNodes_;
    edges_.push_back(Edge{});
    slots_.push_back(static_cast<uint8_t>(slot));
    firstEdge_.push_back(-1);  // the edge's node, ChildOf(e)
    if (first <= -2) {
        // -2 stands for table 0 and -3 for table 1, whose slot 7 lies at kTrieSlots + 7.
        slotTables_[static_cast<size_t>(-2 - first) * kTrieSlots + slot] = e;
        return e;
    }
    int listed = 0;
    for (int x = first; x >= 0; x = edges_[x].next) ++listed;
    edges_[e].next = first;
    firstEdge_[node] = e;
    if (listed + 1 < kListedEdges) return e;
    // Branching wide: the node's edges go into a slot table of their own.
    const size_t table = slotTables_.size() / kTrieSlots;
    slotTables_.resize(slotTables_.size() + kTrieSlots, -1);
    // Starting at e enters the new edge along with the listed ones; slots left at -1 mean no edge.
    for (int x = e; x >= 0; x = edges_[x].next) slotTables_[table * kTrieSlots + slots_[x]] = x;
    firstEdge_[node] = -2 - static_cast<int32_t>(table);
    return e;
}

int NameTrie::Insert(const std::string& name, int value) { return Store(0, name, value, true); }

int NameTrie::InsertIfAbsent(const std::string& name, int value) { return Store(0, name, value, false); }

int NameTrie::Store(int node, std::string_view name, int value, bool replace) {
    for (size_t i = 0; i < name.size(); ++i) {
        const int s = TrieSlots[static_cast<unsigned char>(name[i])];
        if (s == 255) return 0;
        int e = FindEdge(node, s);
        if (e < 0) e = AddEdge(node, s);
        if (i + 1 == name.size()) {
            // A negative value counts as absent, so without replace the first value of 0 or more
            // stays.
            if (replace || edges_[e].value < 0) edges_[e].value = value;
            return 0;
        }
        node = ChildOf(e);
    }
    return 0;
}

int NameTrie::Lookup(const std::string& name) const { return name.empty() ? -1 : LookupFrom(0, name); }

int NameTrie::LookupFrom(int node, std::string_view rest) const {
    for (size_t i = 0; i < rest.size(); ++i) {
        const int s = TrieSlots[static_cast<unsigned char>(rest[i])];
        if (s == 255) return -1;
        const int e = FindEdge(node, s);
        if (e < 0) return -1;
        if (i + 1 == rest.size()) return edges_[e].value;
        node = ChildOf(e);
    }
    return -1;
}

// Adds the edges that Walk would only look for. The node returned can start a later walk or
// lookup; empty chars give back the node passed in.
int NameTrie::Extend(int node, std::string_view chars) {
    for (const char ch : chars) {
        const int s = TrieSlots[static_cast<unsigned char>(ch)];
        if (s == 255) return -1;
        int e = FindEdge(node, s);
        if (e < 0) e = AddEdge(node, s);
        node = ChildOf(e);
    }
    return node;
}

int NameTrie::Walk(int node, std::string_view chars) const {
    for (const char ch : chars) {
        const int s = TrieSlots[static_cast<unsigned char>(ch)];
        if (s == 255) return -1;
        const int e = FindEdge(node, s);
        if (e < 0) return -1;
        node = ChildOf(e);
    }
    return node;
}

int HasIllegalNameChar(const std::string& name, bool allowDot) {
    // An empty name is refused too, so callers need no test of their own.
    if (name.empty()) return 1;
    for (char c : name)
        if (!IsNameChar(c, allowDot)) return 1;
    return 0;
}

// Stricter than HasIllegalNameChar: A-1 passes there but fails here, as does 1A for its leading
// digit.
int IsIllegalIdentifier(const std::string& text) {
    if (text.empty()) return 1;
    if (!std::isalpha(static_cast<unsigned char>(text[0])) && text[0] != '_') return 1;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return 1;
    return 0;
}

}  // namespace ob7
