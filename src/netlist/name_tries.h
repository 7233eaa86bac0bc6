#pragma once
// The character tries that find a part or a node by its scoped upper-case name in one
// step per character, and the rules a part or label name must follow.

#include <cstdint>
#include <string>
#include <vector>

namespace ob7 {

// 44 trie characters: "$%*+-./", digits, upper-case letters and "_".
inline constexpr int kTrieSlots = 44;
// The slot of a character, 255 for one that is no trie character.
int TrieSlot(unsigned char c);

// A 44-way trie from names to int values (-1 none). A name is stored in the slot of its
// last character; a character outside the trie set ends the walk (nothing stored,
// nothing found). A node keeps only the slots in use, as a list of edges: a node of 44
// slots would cost 352 bytes for every character of a name that shares no prefix.
class NameTrie {
public:
    NameTrie() { Clear(); }
    // 0; an empty name stores nothing.
    int Insert(const std::string& name, int value);
    // As Insert, but a name that already has a value keeps it.
    int InsertIfAbsent(const std::string& name, int value);
    int Lookup(const std::string& name) const;
    int InnerNodeCount() const { return static_cast<int>(firstEdge_.size()) - 1; }
    void Clear();
    // Gives back the room the arrays grew beyond their use.
    void ShrinkToFit() {
        firstEdge_.shrink_to_fit();
        edges_.shrink_to_fit();
    }

private:
    struct Edge {
        int32_t child = 0;   // 0: none (node 0 is the root)
        int32_t value = -1;
        int32_t next = -1;   // the node's next edge
        uint8_t slot = 0;
    };
    int Store(const std::string& name, int value, bool replace);
    // The edge of a slot under a node, -1 when the slot is unused.
    int FindEdge(int node, int slot) const;
    std::vector<int32_t> firstEdge_;  // per node, -1 for none
    std::vector<Edge> edges_;
};

// 1 when the name is empty or holds a character that is not a name character (letters,
// digits, "_$/-+*%", "." with allowDot), else 0.
int HasIllegalNameChar(const std::string& name, bool allowDot);
// 0 when the text begins with a letter or "_" and continues with letters, digits and "_".
int IsIllegalIdentifier(const std::string& text);

}  // namespace ob7
