#pragma once
// The character tries that find a part or a node by its scoped upper-case name in one
// step per character, and the rules a part or label name must follow.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ob7 {

// 44 trie characters: "$%*+-./", digits, upper-case letters and "_".
inline constexpr int kTrieSlots = 44;
// The slot of each character, 255 for one that is no trie character.
extern const std::array<uint8_t, 256> TrieSlots;
inline int TrieSlot(unsigned char c) { return TrieSlots[c]; }

// A 44-way trie from names to int values (-1 none). A name is stored in the edge of its
// last character; a character outside the trie set ends the walk (nothing stored,
// nothing found). A node keeps only the slots in use, as a list of edges: a node of 44
// slots would cost 352 bytes for every character of a name that shares no prefix. A node
// that comes to branch many ways (numbered names: R1 to R2000) gets a table of its 44
// slots instead, so that a walk does not search a long list at every character. Every
// edge leads to a node of its own, numbered after it (edge e to node e + 1), so that an
// edge holds no child index: a deck of thousands of scoped names keeps about 13 bytes a
// character of the names' distinct prefixes.
class NameTrie {
public:
    NameTrie() { Clear(); }
    // 0; an empty name stores nothing.
    int Insert(const std::string& name, int value);
    // As Insert, but a name that already has a value keeps it.
    int InsertIfAbsent(const std::string& name, int value);
    int Lookup(const std::string& name) const;
    // The node a walk of `chars` from `node` ends at (0 is the root), -1 when a character
    // is no trie character or has no edge yet. Nodes keep their numbers while names are
    // added: a prefix that many names share is walked once for all of them.
    int Walk(int node, std::string_view chars) const;
    // As Walk, adding the edges that are missing.
    int Extend(int node, std::string_view chars);
    // Lookup and Insert of the name `rest` (not empty) continued from a node Walk gave.
    int LookupFrom(int node, std::string_view rest) const;
    void InsertFrom(int node, std::string_view rest, int value) { Store(node, rest, value, true); }
    // The nodes below the root that have an edge.
    int InnerNodeCount() const { return innerNodes_; }
    void Clear();
    // Gives back the room the arrays grew beyond their use.
    void ShrinkToFit() {
        firstEdge_.shrink_to_fit();
        edges_.shrink_to_fit();
        slots_.shrink_to_fit();
        slotTables_.shrink_to_fit();
    }

private:
    struct Edge {
        int32_t value = -1;
        int32_t next = -1;   // the node's next edge
    };
    // Edges a node lists before it takes a slot table.
    static constexpr int kListedEdges = 8;
    static int ChildOf(int edge) { return edge + 1; }
    int Store(int node, std::string_view name, int value, bool replace);
    // The edge of a slot under a node, -1 when the slot is unused.
    int FindEdge(int node, int slot) const {
        const int first = firstEdge_[static_cast<size_t>(node)];
        if (first <= -2) return slotTables_[static_cast<size_t>(-2 - first) * kTrieSlots + static_cast<size_t>(slot)];
        for (int e = first; e >= 0; e = edges_[static_cast<size_t>(e)].next)
            if (slots_[static_cast<size_t>(e)] == slot) return e;
        return -1;
    }
    // A new edge under a node, with its node; the node takes a slot table at kListedEdges edges.
    int AddEdge(int node, int slot);
    // Per node (the root, then one for each edge): -1 for no edge, the first listed
    // edge, or -2 - t for slot table t.
    std::vector<int32_t> firstEdge_;
    std::vector<Edge> edges_;
    std::vector<uint8_t> slots_;       // the slot of each edge
    std::vector<int32_t> slotTables_;  // kTrieSlots edges (-1 none) a table
    int innerNodes_ = 0;
};

// 1 when the name is empty or holds a character that is not a name character (letters,
// digits, "_$/-+*%", "." with allowDot), else 0.
int HasIllegalNameChar(const std::string& name, bool allowDot);
// 0 when the text begins with a letter or "_" and continues with letters, digits and "_".
int IsIllegalIdentifier(const std::string& text);

}  // namespace ob7
