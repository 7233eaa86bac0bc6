#pragma once
// Lists of varying length in one store, for the ordering's active rows and columns.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "sim/engine/large_blocks.h"

namespace ob7 {

// Lists of varying length in one store, so that growing and dropping lists does not go
// through the heap each time. A list that outgrows its room moves to the end with half as
// much room again; the store is packed again when it is full and the room left behind
// passes a quarter of the room in use. Every page the store reaches stays resident to the
// ordering's end, so the slack is kept small: with twice the room a list and a store twice
// the lists' room, a fall-back ordering's stores took three times their items, as much as
// the factors they produce. Packing sorts the lists by place: it is rare next to the
// elimination's work, where a chain of the lists in the order they lie would take two more
// ints a list for the whole ordering.
// A list's start is kept as a `Place`, four bytes an equation where a size_t takes eight:
// a store that would reach past the largest place throws std::bad_alloc, as when memory
// runs out, rather than wrap.
template <class T, class Place = uint32_t>
class ListStore {
  public:
    static constexpr size_t kMostItems = std::numeric_limits<Place>::max();

    // Lists 1..count with the given lengths (index 0 unused); their items are to be set.
    void Reset(const LargeVector<int>& lengths) {
        const size_t count = lengths.size();
        lists_.clear();
        ResizeWritten(lists_, count);
        size_t at = 0;
        for (size_t i = 0; i < count; ++i) {
            if (at > kMostItems) throw std::bad_alloc();
            lists_[i] = {Place(at), lengths[i], lengths[i]};
            at += size_t(lengths[i]);
        }
        if (at > kMostItems) throw std::bad_alloc();
        // Room for growing lists to move into before the store itself must move. A small
        // store's room is resident from the start (large_blocks.h), so it stays modest.
        store_.Free();
        store_.Resize(std::min(2 * at, kMostItems));
        // The lists' items are set next, all of them: their pages in one call.
        FillInPages(store_.data(), at * sizeof(T));
        end_ = at;
        inUse_ = at;
    }
    T* Data(int list) { return store_.data() + lists_[list].start; }
    int Size(int list) const { return lists_[list].length; }
    void Shrink(int list, int length) { lists_[list].length = length; }
    void Append(int list, const T& item) {
        List& l = lists_[list];
        if (l.length == l.room) Grow(list, 1);
        store_[l.start + size_t(l.length++)] = item;
    }
    // Lengthens a list by `count` items, to be set through the pointer returned.
    T* Extend(int list, int count) {
        List& l = lists_[list];
        if (l.room - l.length < count) Grow(list, count);
        T* added = store_.data() + l.start + l.length;
        l.length += count;
        return added;
    }
    void Release(int list) {
        List& l = lists_[list];
        inUse_ -= size_t(l.room);
        l.length = l.room = 0;
    }
    // Frees the store and the lists' records.
    void Free() {
        store_.Free();
        end_ = 0;
        LargeVector<List>().swap(lists_);
        inUse_ = 0;
    }

  private:
    // Moves a list to the end with room for `more` items beyond its length. Packing copies
    // every list, so it waits until the store would otherwise have to grow, or pass the
    // largest place.
    void Grow(int list, int more) {
        List& l = lists_[list];
        const int room = std::max(l.room + l.room / 2 + 4, l.length + more);
        const size_t slack = inUse_ / 4;
        const size_t after = end_ + size_t(room);
        if ((after > store_.size() && end_ > inUse_ + slack) || (after > kMostItems && end_ > inUse_))
            Pack();
        if (end_ + size_t(room) > kMostItems) throw std::bad_alloc();
        if (end_ + size_t(room) > store_.size())
            Enlarge(std::min(inUse_ + slack + size_t(room), kMostItems));
        const size_t at = end_;
        end_ = at + size_t(room);
        std::copy_n(store_.data() + l.start, l.length, store_.data() + at);
        inUse_ += size_t(room - l.room);
        l.start = Place(at);
        l.room = room;
    }
    // Packs in place, lists in the order they lie, so the memory is reused: only the lists'
    // items are copied, not the room left behind by lists that moved. Lists with room lie
    // apart, so their places order them.
    void Pack() {
        LargeVector<int> order;
        order.reserve(lists_.size());
        for (size_t i = 0; i < lists_.size(); ++i)
            if (lists_[i].room != 0) order.push_back(int(i));
        std::sort(order.begin(), order.end(),
                  [this](int a, int b) { return lists_[a].start < lists_[b].start; });
        T* const store = store_.data();
        size_t at = 0;
        for (const int i : order) {
            List& l = lists_[i];
            if (l.start != at)
                std::memmove(static_cast<void*>(store + at), store + l.start,
                             size_t(l.length) * sizeof(T));
            l.start = Place(at);
            at += size_t(l.room);
        }
        end_ = at;
    }
    // A larger store: packed, then grown in place of a copy (GrowingArray), so that the old
    // and the new store never lie side by side. It takes the lists' room and a quarter more
    // (and the growing list's): sized by the store it replaces, room left behind would grow
    // with it.
    void Enlarge(size_t size) {
        if (end_ > inUse_) Pack();
        store_.Resize(size);
    }

    static_assert(std::is_trivially_copyable_v<T>);
    GrowingArray<T> store_;  // its items beyond end_ are room not yet given to a list
    size_t end_ = 0;
    // A list's place, length and room side by side: the elimination reaches lists in no
    // order, and one line of the cache then serves all three.
    struct List {
        Place start;
        int length;
        int room;
    };
    LargeVector<List> lists_;
    size_t inUse_ = 0;  // room of the lists
};

}  // namespace ob7
