/*
 * Keeps a doubly linked list whose links live inside the nodes, so a node can be in one list at a
 * time. Nodes are allocated zeroed at the list's nodeSize, linked at either end, and handed to the
 * optional destroy hook before they are freed.
 */
#include "foundation/pool_list.h"

#include <cstdlib>

#include "foundation/memory.h"

namespace ob7 {

// Shared by all lists: 1 makes Add insert at the head, any other value at the tail.
int ListInsertMode = 2;

// Frees nothing, so a list that still holds nodes needs RemoveAll first.
void CPoolList::Init() {
    head = tail = nullptr;
    nodeSize = 0;
    count = 0;
    destroy = nullptr;
}

PoolNode* CPoolList::AllocNode(int32_t kind) {
    if (nodeSize < static_cast<int32_t>(sizeof(PoolNode)))
        nodeSize = sizeof(PoolNode);  // every node holds at least its header
    auto* node = static_cast<PoolNode*>(MemAllocZero(static_cast<std::size_t>(nodeSize)));
    if (node)
        node->kind = kind;
    return node;
}

PoolNode* CPoolList::NewNode(int32_t kind) { return Add(AllocNode(kind)); }

PoolNode* CPoolList::Add(PoolNode* node) { return ListInsertMode == 1 ? AddHead(node) : AddTail(node); }

PoolNode* CPoolList::AddHead(PoolNode* node) {
    if (!node)
        return nullptr;
    node->previous = nullptr;
    node->next = head;
    if (head)
        head->previous = node;
    else
        tail = node;
    head = node;
    ++count;
    return node;
}

PoolNode* CPoolList::AddTail(PoolNode* node) {
    if (!node)
        return nullptr;
    node->next = nullptr;
    node->previous = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    return node;
}

PoolNode* CPoolList::Unlink(PoolNode* node) {
    if (!node)
        return nullptr;
    if (node->previous)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail = node->previous;
    --count;
    // The node keeps its own links and its memory; freeing it is now up to the caller.
    return node->next;
}

PoolNode* CPoolList::Delete(PoolNode* node) {
    if (!node)
        return nullptr;
    PoolNode* next = Unlink(node);
    // Runs before kind is overwritten, so the hook still sees the node's real kind.
    if (destroy)
        destroy(node);
    node->kind = -1;
    std::free(node);
    return next;
}

void CPoolList::RemoveAll() {
    for (PoolNode* node = head; node;) {
        // Read before the node is freed. Head, tail and count are reset after the loop, so destroy
        // must not use the list.
        PoolNode* next = node->next;
        if (destroy)
            destroy(node);
        node->kind = -1;
        std::free(node);
        node = next;
    }
    head = tail = nullptr;
    count = 0;
}

}  // namespace ob7
