#pragma once
// The parts of a netlist circuit: appended one at a time and never moved, so that a part's
// address stays while later parts are made. They are kept in blocks of a fixed power of two,
// so that the index of a part is a shift and a mask (a deck has thousands of cards, each
// looked up by index many times while it is read and compiled).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ob7 {

template <typename Part>
class StablePartList {
    static constexpr size_t kBlockShift = 6;
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;

    struct Block {
        alignas(Part) std::byte bytes[kBlockSize * sizeof(Part)];
        Part* At(size_t i) { return std::launder(reinterpret_cast<Part*>(bytes) + i); }
    };

public:
    template <typename List, typename Value>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Part;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(List* list, size_t index) : list_(list), index_(index) {}
        // A part iterator serves where a const one is asked for.
        template <typename OtherList, typename OtherValue>
            requires std::is_const_v<Value> && (!std::is_const_v<OtherValue>)
        Iterator(const Iterator<OtherList, OtherValue>& other) : list_(other.list_), index_(other.index_) {}

        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
        Iterator& operator++() { ++index_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++index_; return old; }
        Iterator& operator--() { --index_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --index_; return old; }
        Iterator& operator+=(difference_type n) { index_ += n; return *this; }
        Iterator& operator-=(difference_type n) { index_ -= n; return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    private:
        template <typename, typename>
        friend class Iterator;
        List* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = Iterator<StablePartList, Part>;
    using const_iterator = Iterator<const StablePartList, const Part>;

    StablePartList() = default;
    StablePartList(const StablePartList&) = delete;
    StablePartList& operator=(const StablePartList&) = delete;
    ~StablePartList() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Part& operator[](size_t i) { return *blocks_[i >> kBlockShift]->At(i & (kBlockSize - 1)); }
    const Part& operator[](size_t i) const { return *blocks_[i >> kBlockShift]->At(i & (kBlockSize - 1)); }
    Part& front() { return (*this)[0]; }
    const Part& front() const { return (*this)[0]; }
    Part& back() { return (*this)[size_ - 1]; }
    const Part& back() const { return (*this)[size_ - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    template <typename... Args>
    Part& emplace_back(Args&&... args) {
        if (size_ == blocks_.size() * kBlockSize) blocks_.push_back(std::unique_ptr<Block>(new Block));  // left uninitialised
        Part* part = new (blocks_[size_ >> kBlockShift]->At(size_ & (kBlockSize - 1))) Part(std::forward<Args>(args)...);
        ++size_;
        return *part;
    }
    void push_back(const Part& part) { emplace_back(part); }
    void push_back(Part&& part) { emplace_back(std::move(part)); }

    // The index of the part at an address; -1 for an address of no part. The blocks by
    // address are searched by halves (their order is made again when blocks were added).
    long IndexOf(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        if (byAddress_.size() != blocks_.size()) {
            byAddress_.clear();
            for (size_t b = 0; b < blocks_.size(); ++b)
                byAddress_.push_back({reinterpret_cast<std::uintptr_t>(blocks_[b]->bytes), b});
            std::sort(byAddress_.begin(), byAddress_.end());
        }
        auto next = std::upper_bound(byAddress_.begin(), byAddress_.end(), std::pair{at, ~size_t(0)});
        if (next == byAddress_.begin()) return -1;
        const auto [first, block] = *--next;
        const std::uintptr_t offset = at - first;
        if (offset >= sizeof(Block) || offset % sizeof(Part) != 0) return -1;
        const size_t i = (block << kBlockShift) + offset / sizeof(Part);
        return i < size_ ? static_cast<long>(i) : -1;
    }

    // The parts are destroyed first to last; the blocks stay for the next read.
    void clear() {
        for (size_t i = 0; i < size_; ++i) (*this)[i].~Part();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<Block>> blocks_;
    size_t size_ = 0;
    mutable std::vector<std::pair<std::uintptr_t, size_t>> byAddress_;  // block start, block
};

}  // namespace ob7
