#pragma once
// CPoolList: the intrusive doubly linked list of the program. Records begin with the node
// header (derive from PoolNode); nodes are zeroed raw memory of the list's node size, so
// records must be plain (trivially constructible) types.

#include <cstdint>

namespace ob7 {

struct PoolNode {
    PoolNode* next;      // null at the tail
    PoolNode* previous;  // null at the head
    int32_t kind;        // given at allocation; -1 once deleted
};

// While 1, Add (and NewNode) of every list adds at the head; otherwise at the tail.
// A caller that sets 1 restores 2.
extern int ListInsertMode;

class CPoolList {
public:
    using DestroyFn = void (*)(PoolNode* node);

    PoolNode* head;
    PoolNode* tail;
    int32_t nodeSize;        // set by the owner after Init
    int32_t count;
    DestroyFn destroy;       // runs for every node the list removes; may be null

    // Empty, node size 0, no callback.
    void Init();

    // A zeroed node with its kind set, not linked; null when memory is exhausted.
    PoolNode* AllocNode(int32_t kind);
    // AllocNode, then Add.
    PoolNode* NewNode(int32_t kind);
    template <class T>
    T* New(int32_t kind) { return static_cast<T*>(NewNode(kind)); }

    PoolNode* Add(PoolNode* node);  // head while ListInsertMode is 1, else tail
    PoolNode* AddHead(PoolNode* node);
    PoolNode* AddTail(PoolNode* node);

    // Unlinks without destroying; returns the successor. The node keeps its own links.
    PoolNode* Unlink(PoolNode* node);
    // Unlinks, runs the callback, marks kind -1 and frees; returns the successor.
    PoolNode* Delete(PoolNode* node);
    // Runs the callback on every node and releases all; the list ends empty (node size
    // and callback stay).
    void RemoveAll();
};

}  // namespace ob7
