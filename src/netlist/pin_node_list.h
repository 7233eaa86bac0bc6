/*
 * A small vector of ints that keeps up to four values inside the object and moves to a heap block
 * beyond that. The capacity alone tells which storage is active, so Reserve, Take and Free must
 * change it together with the union. The other methods reach the elements through data(), which
 * picks the active member.
 */
#pragma once
// The node numbers of a netlist part's pins. Nearly every part has at most four pins:
// those stay in the part record itself, so that a deck of many cards does not pay a heap
// block a part for them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace ob7 {

class PinNodeList {
public:
    PinNodeList() = default;
    PinNodeList(std::initializer_list<int> nodes) { assign(nodes.begin(), nodes.end()); }
    PinNodeList(const PinNodeList& o) { assign(o.begin(), o.end()); }
    // Needs no Free first, since a new object owns no block; move assignment does.
    PinNodeList(PinNodeList&& o) noexcept { Take(o); }
    PinNodeList& operator=(const PinNodeList& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    PinNodeList& operator=(PinNodeList&& o) noexcept {
        if (this != &o) {
            Free();
            Take(o);
        }
        return *this;
    }
    PinNodeList& operator=(std::initializer_list<int> nodes) {
        assign(nodes.begin(), nodes.end());
        return *this;
    }
    ~PinNodeList() { Free(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int* data() { return IsInline() ? inline_ : heap_; }
    const int* data() const { return IsInline() ? inline_ : heap_; }
    int* begin() { return data(); }
    int* end() { return data() + size_; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + size_; }
    int& operator[](size_t i) { return data()[i]; }
    int operator[](size_t i) const { return data()[i]; }
    int& at(size_t i) {
        if (i >= size_) throw std::out_of_range("PinNodeList::at");
        return data()[i];
    }
    int at(size_t i) const {
        if (i >= size_) throw std::out_of_range("PinNodeList::at");
        return data()[i];
    }

    // Keeps the capacity, so a heap block stays in use for the next fill.
    void clear() { size_ = 0; }
    // Sets only the added elements to the value; those already present keep theirs, and shrinking
    // frees nothing.
    void resize(size_t n, int value = 0) {
        Reserve(n);
        if (n > size_) std::fill(data() + size_, data() + n, value);
        size_ = static_cast<uint32_t>(n);
    }
    void assign(size_t n, int value) {
        clear();
        resize(n, value);
    }
    template <std::input_iterator It>
    void assign(It first, It last) {
        const size_t n = static_cast<size_t>(std::distance(first, last));
        clear();
        Reserve(n);
        std::copy(first, last, data());
        size_ = static_cast<uint32_t>(n);
    }
    void push_back(int node) {
        // Doubling works from the start because the capacity is never below kInline: 4, 8, 16.
        if (size_ == capacity_) Reserve(size_ * 2);
        data()[size_++] = node;
    }

    bool operator==(const PinNodeList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
    bool operator==(const std::vector<int>& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    static constexpr uint32_t kInline = 4;
    // Holds because Reserve allocates only for more than the current capacity, so a heap block has
    // room for at least five.
    bool IsInline() const { return capacity_ <= kInline; }
    void Free() {
        if (!IsInline()) delete[] heap_;
        capacity_ = kInline;
        size_ = 0;
    }
    // Overwrites the union without releasing it, so this list must own no heap block. The source
    // is left empty and inline, which keeps its destructor from deleting the block taken over.
    void Take(PinNodeList& o) {
        size_ = o.size_;
        capacity_ = o.capacity_;
        if (o.IsInline())
            std::copy(o.inline_, o.inline_ + o.size_, inline_);
        else
            heap_ = o.heap_;
        o.capacity_ = kInline;
        o.size_ = 0;
    }
    void Reserve(size_t n) {
        if (n <= capacity_) return;
        int* grown = new int[n];
        // The copy must come before heap_ is set: both share the union's bytes, so storing the
        // pointer first would overwrite the inline values.
        std::copy(data(), data() + size_, grown);
        if (!IsInline()) delete[] heap_;
        heap_ = grown;
        capacity_ = static_cast<uint32_t>(n);
    }

    union {
        int inline_[kInline] = {};
        int* heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};

}  // namespace ob7
