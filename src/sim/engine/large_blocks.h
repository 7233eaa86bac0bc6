#pragma once
// Memory for the sparse matrix's large arrays. A first factorisation of a big circuit
// fills tens of megabytes of fresh memory; the faults on first touch of fresh pages cost
// more than the elimination itself. Blocks of 32 KiB and more are therefore mapped in
// whole pages of their own size, from 2 MiB on in large pages where the system offers
// them, small ones filled in by one call rather than a fault per page. A freed block is
// kept for the next block to reuse with its pages in place (an ordering asks for the sizes
// the last one freed, and lays out its factors in the room its work arrays leave), up to
// 256 MiB in all, the blocks kept longest going back to the system first. A kept block of
// half to twice the size asked for is cut (the rest kept) or grown to it in place (over the
// kept blocks that follow it where they reach, else into free addresses; never moved, which
// costs more than fresh pages), and one the work under way left serves any size
// (StartLargeBlockEpoch), so that no kept block lies idle beside a fresh one.
// An ordering gives back every kept block once it has dropped the old layout, once its
// elimination is done and once it ends (see ReleaseLargeBlocks), and its layout's first
// refactorisation what the ordering left: kept on, they lay idle beside its work arrays or
// its factors at its peak. A destroyed matrix's go back with it. The run gives back all once it has
// its first point, and the engine when an analysis ends.
// Smaller blocks come from the ordinary heap, aligned to cache lines.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace ob7 {

// A block of `bytes` (at least 1); throws std::bad_alloc when memory runs out.
void* AllocateLargeBlock(std::size_t bytes);
// Frees a block from AllocateLargeBlock of the same size (a small one is kept for reuse).
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;
// Resizes a block from AllocateLargeBlock of `bytes` (null: none) to `newBytes`, keeping
// its first bytes; the rest is unset. A mapped block grows over the kept blocks that follow
// it, or in place where the addresses past it are free, else moves by remapping its pages:
// nothing is copied, and the old and new blocks never lie side by side. Throws
// std::bad_alloc when memory runs out, the block then left as it was.
void* ResizeLargeBlock(void* block, std::size_t bytes, std::size_t newBytes);
// Faults in the pages of the first `bytes` of a block (from AllocateLargeBlock, or a
// GrowingArray's first) in one call, for an array about to be written whole: mapped blocks
// of 64 KiB and more are otherwise faulted in page by page as they are used, and on a
// virtual machine each such fault costs about ten times the call's work for the page.
// Only a block mapped afresh, or the part a kept block was grown by: a kept block handed out
// again has its pages in place, and the call would walk them for an eighth of what faulting
// them in costs. A block from the heap has its whole pages made present where they may be
// fresh: past the heap blocks filled in so far, or anywhere for the next blocks once the
// heap has given back its free room (ReturnFreeHeap).
void FillInPages(void* block, std::size_t bytes) noexcept;
// For an array written from its start on (a matrix trail, an arena's records): makes the
// block's pages from `present` bytes on up to `used` rounded up to a 32 KiB step (never past
// `bytes`) present in one call, ahead of the writes, and returns the new end of the present
// part. Page by page each first write would fault, on a virtual machine at about twice the
// cost of a page made present in advance. Only pages wholly inside the block are asked for;
// a block small enough for FillInPages to pass over counts as present whole.
std::size_t FillAhead(void* block, std::size_t used, std::size_t present, std::size_t bytes) noexcept;
// Maps `bytes` rounded down to whole large pages as one block made present at once, kept
// for the requests of the epoch under way (StartLargeBlockEpoch), which take their blocks
// from it cut to size before growing a smaller kept block into fresh pages: an ordering
// about to write that much fresh memory has it a large page at a time, at about what fifty
// small pages cost, rather than page by page. Advice only: nothing when the memory is not
// to be had.
void ReserveLargeBlocks(std::size_t bytes) noexcept;
// Gives the kept blocks back to the system (the engine does so when an analysis ends, the
// run cycle once a case has its first point, an ordering at its steps). An ordering's
// fill-ins, and with them the sizes of its arrays, follow the values, so that one
// ordering's leftovers foretell little of the next one's (an operating point's fall-backs
// ranged from 1 300 to 14 000 fill-ins), and kept on they lay idle beside its arrays.
void ReleaseLargeBlocks();
// Starts an epoch: blocks kept so far serve from now on only requests near their own size,
// while blocks freed afterwards serve any request that finds none near. An ordering starts
// one: the blocks a matrix or the last ordering left are what it asks for again in their
// sizes, its own leftovers would only lie idle and add to its peak. Blocks kept from before
// the last epoch that served none of its requests go back to the system: the operating
// point's fall-backs order a matrix again and again at other pivots, each ordering with
// arrays of other sizes, and kept on they piled up into megabytes.
void StartLargeBlockEpoch();
// Gives back the kept blocks freed since the epoch began, keeping the older ones.
void ReleaseEpochBlocks();
// The epochs started so far: a change tells that an ordering took place.
unsigned LargeBlockEpoch();
// The bytes of the blocks kept for reuse.
std::size_t KeptLargeBlockBytes();

template <class T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
    // Growing without a value leaves trivial items unset, as `new T[n]` does: these arrays
    // are written before they are read, and zeroing megabytes first only costs time.
    // Growing with a value (`resize(n, v)`, `assign`) still sets them.
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const {
        return true;
    }
};

// Frees an array of trivial items taken with AllocateLargeBlock.
template <class T>
struct LargeBlockDeleter {
    std::size_t count = 0;
    void operator()(T* p) const noexcept { FreeLargeBlock(p, count * sizeof(T)); }
};

template <class T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// Sizes an empty vector to `count` items that its caller then writes whole (unset until
// then): their pages are made present in one call (FillInPages) rather than faulted in one
// by one as the writes reach them.
template <class T>
void ResizeWritten(LargeVector<T>& v, std::size_t count) {
    v.reserve(count);
    FillInPages(v.data(), count * sizeof(T));
    v.resize(count);
}

// As ResizeWritten, every item set to `value`.
template <class T>
void AssignWritten(LargeVector<T>& v, std::size_t count, const T& value) {
    v.reserve(count);
    FillInPages(v.data(), count * sizeof(T));
    v.assign(count, value);
}

// A new array of `count` items set to `value`, its pages made present in one call.
template <class T>
LargeVector<T> FilledWritten(std::size_t count, T value) {
    LargeVector<T> a;
    AssignWritten(a, count, value);
    return a;
}

// An array of trivial items that grows in place of copying (ResizeLargeBlock), for arrays
// that grow by large steps while they are in use; the items beyond those kept are unset.
template <class T>
class GrowingArray {
  public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { Free(); }
    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    // `count` items, the first ones kept; throws std::bad_alloc.
    void Resize(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        data_ = static_cast<T*>(ResizeLargeBlock(data_, size_ * sizeof(T), count * sizeof(T)));
        size_ = count;
    }
    void Free() noexcept {
        FreeLargeBlock(data_, size_ * sizeof(T));
        data_ = nullptr;
        size_ = 0;
    }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ob7
