#include "sim/engine/large_blocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>

#include "foundation/memory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ob7 {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {
constexpr std::size_t kPage = 4096;
// Below it the heap serves: a matrix of a few thousand nodes grows its arrays by steps
// through this range, and a mapping, a prefault, a remapping and an unmapping a step cost
// more than the heap's reuse of its own freed room. Above it those steps would leave freed
// room in the heap that later, larger steps cannot use, and raise the peak.
constexpr std::size_t kHeapBelow = std::size_t(32) << 10;
// Cache-line alignment for the blocks from the heap, as the mapped ones have.
constexpr std::align_val_t kHeapAlignment{64};
constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Large pages from one large page on: on a virtual machine a fresh small page costs over a
// microsecond to fault or prefault, a large page some fifty times that for 512 times the
// memory. A large page is resident whole once touched, so a block with room in reserve may
// hold up to one large page more than it uses; blocks this size belong to matrices of tens
// of thousands of nodes, whose peaks that leaves all but unchanged.
constexpr std::size_t kLargePagesFrom = kLargePage;
// Filled in by one call below this size: such blocks are used whole soon after. A larger
// one may be room a growing array reserves ahead, resident only where it is written.
constexpr std::size_t kFilledBelow = std::size_t(64) << 10;
// Kept blocks up to this size are found by their size at once; larger ones, few, by a walk.
constexpr std::size_t kLargestBySize = std::size_t(256) << 10;
// A kept block stays resident until the run or the engine gives the kept blocks back, which
// they do once the orderings of a case are done; the limit only bounds a caller that never
// does.
constexpr std::size_t kMostKept = std::size_t(256) << 20;

// The mapped size of a block: its size rounded up to whole pages.
std::size_t MappedSize(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Freed blocks kept for the next request, which an ordering makes in the same sizes as the
// last one, and for the arrays an ordering lays out after freeing its work arrays: taking
// pages in place costs nothing, where a fresh mapping faults on every page and unmapping
// clears them all. Each block is on two lists, linked through its first bytes: the blocks
// of its size (larger ones all on one list), newest first, which allocation takes from;
// and all kept blocks by age, from which the oldest go back to the system when a newly
// freed block would pass the limit.
struct KeptHeader {
    KeptHeader* sizeNext;
    KeptHeader* sizePrev;
    KeptHeader* newer;
    KeptHeader* older;
    std::size_t size;
    unsigned epoch;  // the epoch it was freed in
    bool reserve;    // a reserve or a rest of one (ReserveLargeBlocks): every page present
};
// By page count; the last list holds every larger block.
constexpr std::size_t kKeptSizes = kLargestBySize / kPage + 2;
std::size_t SizeList(std::size_t size) { return std::min(size / kPage, kKeptSizes - 1); }
struct Kept {
    std::mutex lock;
    KeptHeader* first[kKeptSizes] = {};  // newest of each size
    KeptHeader* newest = nullptr;
    KeptHeader* oldest = nullptr;
    std::size_t bytes = 0;
    unsigned epoch = 0;
};
Kept& KeptBlocks() {
    static Kept kept;
    return kept;
}

// Takes a block off both lists (the lock held).
void Unlink(Kept& kept, KeptHeader* h) {
    (h->sizePrev ? h->sizePrev->sizeNext : kept.first[SizeList(h->size)]) = h->sizeNext;
    if (h->sizeNext) h->sizeNext->sizePrev = h->sizePrev;
    (h->newer ? h->newer->older : kept.newest) = h->older;
    (h->older ? h->older->newer : kept.oldest) = h->newer;
    kept.bytes -= h->size;
}

// Puts a block on both lists as the newest (the lock held).
void Keep(Kept& kept, void* block, std::size_t size, unsigned epoch, bool reserve) {
    auto* h = static_cast<KeptHeader*>(block);
    const std::size_t k = SizeList(size);
    *h = KeptHeader{kept.first[k], nullptr, nullptr, kept.newest, size, epoch, reserve};
    if (h->sizeNext) h->sizeNext->sizePrev = h;
    kept.first[k] = h;
    (kept.newest ? kept.newest->newer : kept.oldest) = h;
    kept.newest = h;
    kept.bytes += size;
}

// A block remapped from `had` to `size` bytes: large pages from their threshold, and
// the grown part of a small block filled in, as AllocateLargeBlock fills in a small block.
void AdviseRemapped(void* block, std::size_t had, std::size_t size) {
    if (size >= kLargePagesFrom) madvise(block, size, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    if (size > had && size < kFilledBelow)
        madvise(static_cast<char*>(block) + had, size - had, MADV_POPULATE_WRITE);
#endif
}

void NoteFresh(void* block, std::size_t present);

// The kept block that starts at `at`, or null (the lock held).
KeptHeader* KeptAt(Kept& kept, const char* at) {
    for (KeptHeader* k = kept.newest; k; k = k->older)
        if (reinterpret_cast<const char*>(k) == at) return k;
    return nullptr;
}

// Grows `block` of `had` bytes to `size` over the kept blocks that follow it end to end,
// when they reach that far (the lock held): a block cut from a larger one, freed again,
// meets its own rest there, and the pages are those of one mapping already, where growing
// by a remapping would find the addresses taken. What `size` leaves of the last one stays
// kept. False, nothing changed, when they do not reach.
bool AbsorbFollowing(Kept& kept, void* block, std::size_t had, std::size_t size) {
    char* const start = static_cast<char*>(block);
    char* at = start + had;
    while (at < start + size) {
        const KeptHeader* k = KeptAt(kept, at);
        if (!k) return false;
        at += k->size;
    }
    for (char* next = start + had; next < start + size;) {
        KeptHeader* const k = KeptAt(kept, next);
        const std::size_t bytes = k->size;
        const bool reserve = k->reserve;
        const unsigned epoch = k->epoch;
        Unlink(kept, k);
        if (next + bytes > start + size) Keep(kept, start + size, next + bytes - (start + size), epoch, reserve);
        next += bytes;
    }
    return true;
}

// Resizes a mapping, in place where the addresses past it are free: moving its pages
// invalidates their address translations one by one (a whole flush past a few dozen), each
// a trap to the hypervisor on a virtual machine, where growing in place costs no more than
// the call.
void* Remap(void* block, std::size_t had, std::size_t size) {
    if (size > had) {
        void* grown = mremap(block, had, size, 0);
        if (grown != MAP_FAILED) return grown;
    }
    return mremap(block, had, size, MREMAP_MAYMOVE);
}

// The smallest kept block freed in the epoch under way that holds `size`, cut to it and
// taken off the lists (its rest kept), or null (the lock held).
KeptHeader* CutEpochBlock(Kept& kept, std::size_t size) {
    KeptHeader* cut = nullptr;
    for (KeptHeader* k = kept.newest; k; k = k->older)
        if (k->epoch == kept.epoch && k->size >= size && (!cut || k->size < cut->size)) cut = k;
    if (!cut) return nullptr;
    Unlink(kept, cut);
    if (cut->size > size)
        Keep(kept, reinterpret_cast<char*>(cut) + size, cut->size - size, cut->epoch, cut->reserve);
    return cut;
}

// A kept block for a block of `size`, or null. A block of that size is taken as it is.
// Otherwise the smallest kept block that holds it is cut to size, else the largest smaller
// one is grown, as long as it is half to twice the size: cutting a large block for a small
// one, or growing a small one far, would spend the pages that the next ordering asks for
// in their own size. A block grows over the kept blocks that follow it where they reach,
// else into the free addresses past it; one that would have to move stays kept (see
// below). Failing those, the block kept last is taken whatever its size when it was freed
// in this epoch (see StartLargeBlockEpoch), else the smallest such block that holds the
// size, cut: it is what the work under way has left, and its resident pages serve again,
// where a fresh mapping beside it would leave them idle and add to the peak. Orderings free their work arrays before they
// lay out the factors, and matrices grow their arrays by steps, so the sizes asked for next
// seldom equal those just freed.
void* TakeKept(std::size_t size) {
    Kept& kept = KeptBlocks();
    KeptHeader* h = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (!kept.newest) return nullptr;
        const std::size_t want = SizeList(size);
        // The list of larger blocks: the smallest that holds the size, the largest that does
        // not.
        KeptHeader* holds = nullptr;
        KeptHeader* below = nullptr;
        KeptHeader* reserve = nullptr;  // the largest reserve of the epoch that holds it
        for (KeptHeader* k = kept.first[kKeptSizes - 1]; k; k = k->sizeNext) {
            if (k->size >= size) {
                if (!holds || k->size < holds->size) holds = k;
                if (k->reserve && k->epoch == kept.epoch && (!reserve || k->size > reserve->size))
                    reserve = k;
            } else if (!below || k->size > below->size) {
                below = k;
            }
        }
        if (want < kKeptSizes - 1)
            for (std::size_t k = want; k < kKeptSizes - 1 && !h; ++k) h = kept.first[k];
        if (!h) h = holds;
        if (h && h->size / 2 > size) h = nullptr;
        // A reserve's present pages before a smaller block grown into fresh ones.
        if (!h) h = reserve;
        if (!h) h = below;
        for (std::size_t k = std::min(want, kKeptSizes - 1); k-- > 0 && !h;) h = kept.first[k];
        if (h && h->size < size / 2) h = nullptr;
        if (!h && kept.newest->epoch == kept.epoch) h = kept.newest;
        if (!h) return CutEpochBlock(kept, size);
        Unlink(kept, h);
        // A larger block is cut in place, its tail kept as a block of its own: giving the
        // tail back would clear its present pages and flush the address translations, which
        // on a virtual machine costs more than an ordering's own work. A tail that lies idle
        // goes back when the next epoch begins.
        if (h->size > size) {
            Keep(kept, reinterpret_cast<char*>(h) + size, h->size - size, h->epoch, h->reserve);
            return h;
        }
        if (h->size < size && AbsorbFollowing(kept, h, h->size, size)) return h;
    }
    if (h->size == size) return h;
    // Grown in place only. Moving its pages costs a trap to the hypervisor for each on a
    // virtual machine, and their translations are then met afresh: a block of a few dozen
    // pages moved cost more than mapping and filling in a fresh one beside it (a first
    // factorisation of 10,000 equations in a fresh process took 5.5 ms moving blocks,
    // 3.1 ms mapping afresh). The block stays kept for a request it holds.
    const std::size_t had = h->size;
    void* block = mremap(h, had, size, 0);
    if (block == MAP_FAILED) {
        std::lock_guard<std::mutex> guard(kept.lock);
        Keep(kept, h, had, h->epoch, h->reserve);
        // Rather a larger block the work under way left, cut, than a fresh one beside it:
        // the values an ordering's first refactorisations keep were so mapped afresh
        // while its work arrays lay idle.
        return CutEpochBlock(kept, size);
    }
    AdviseRemapped(block, had, size);
    // Its grown part is as fresh as a new mapping's pages.
    if (size >= kFilledBelow) NoteFresh(block, had);
    return block;
}

// The blocks mapped afresh lately, or grown into fresh pages, whose pages FillInPages has not
// filled in: it fills in only those, from the bytes present on. A block is filled in soon
// after it is mapped, if at all; one pushed out by later mappings first is faulted in as it
// is used.
struct FreshBlocks {
    struct Entry {
        void* block;
        std::size_t present;  // its first bytes, present already
    };
    Entry blocks[16] = {};
    unsigned next = 0;
};
thread_local FreshBlocks fresh;

void NoteFresh(void* block, std::size_t present) {
    fresh.blocks[fresh.next++ % std::size(fresh.blocks)] = {block, present};
}

// Whether `block` is fresh, and then how many of its first bytes are present.
bool TakeFresh(void* block, std::size_t* present) {
    for (FreshBlocks::Entry& b : fresh.blocks)
        if (b.block == block) {
            *present = b.present;
            b = {};
            return true;
        }
    return false;
}

// Keeps a block given back or reserved, the blocks kept longest going back to the system
// first when the store would pass its limit.
void KeepFreed(void* block, std::size_t size, bool reserve) {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    while (kept.bytes + size > kMostKept) {
        KeptHeader* old = kept.oldest;
        Unlink(kept, old);
        munmap(old, old->size);
    }
    Keep(kept, block, size, kept.epoch, reserve);
}

void* MapAligned(std::size_t size, std::size_t alignment) {
    const std::size_t extra = alignment > kPage ? alignment : 0;
    void* mapped = mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    if (extra == 0) return mapped;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + alignment - 1) & ~std::uintptr_t(alignment - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + extra;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}
}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes < kHeapBelow) return ::operator new(bytes == 0 ? 1 : bytes, kHeapAlignment);
    if (bytes > std::size_t(-1) / 2) throw std::bad_alloc();
    const std::size_t size = MappedSize(bytes);
    const bool large_pages = size >= kLargePagesFrom;
    if (void* block = TakeKept(size)) return block;
    void* block = MapAligned(size, large_pages ? kLargePage : kPage);
    if (!block) {
        ReleaseLargeBlocks();
        block = MapAligned(size, large_pages ? kLargePage : kPage);
        if (!block) throw std::bad_alloc();
    }
    // Advice only. Large pages fault 512 times less often; a small block is filled in by
    // one call, where page by page each first touch would fault. Larger blocks are faulted
    // in as they are used, or filled in by FillInPages: growing arrays reserve room they
    // may never fill.
    if (large_pages) madvise(block, size, MADV_HUGEPAGE);
    if (size < kFilledBelow) {
#if defined(MADV_POPULATE_WRITE)
        madvise(block, size, MADV_POPULATE_WRITE);
#endif
    } else {
        NoteFresh(block, 0);
    }
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kHeapBelow) {
        ::operator delete(block, kHeapAlignment);
        return;
    }
    const std::size_t size = MappedSize(bytes);
    if (size > kMostKept) {
        munmap(block, size);
        return;
    }
    KeepFreed(block, size, false);
}

void ReserveLargeBlocks(std::size_t bytes) noexcept {
    const std::size_t size = bytes & ~(kLargePage - 1);
    if (size == 0 || size > kMostKept) return;
    void* block = MapAligned(size, kLargePage);
    if (!block) return;
    madvise(block, size, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(block, size, MADV_POPULATE_WRITE);
#endif
    KeepFreed(block, size, true);
}

void* ResizeLargeBlock(void* block, std::size_t bytes, std::size_t newBytes) {
    if (!block) return AllocateLargeBlock(newBytes);
    if (bytes >= kHeapBelow && newBytes >= kHeapBelow) {
        const std::size_t had = MappedSize(bytes), size = MappedSize(newBytes);
        if (size == had) return block;
        if (size > had) {
            Kept& kept = KeptBlocks();
            std::lock_guard<std::mutex> guard(kept.lock);
            if (AbsorbFollowing(kept, block, had, size)) return block;
        }
        void* moved = Remap(block, had, size);
        // A block grown over a follower before may span two mappings, which no remapping
        // takes: its items are copied then.
        if (moved != MAP_FAILED) {
            AdviseRemapped(moved, had, size);
            return moved;
        }
    }
    void* resized = AllocateLargeBlock(newBytes);
    std::memcpy(resized, block, std::min(bytes, newBytes));
    FreeLargeBlock(block, bytes);
    return resized;
}

#if defined(MADV_POPULATE_WRITE)
namespace {
// The heap's page ranges made present since it last gave back its free room: the blocks of
// an ordering's arrays come and go at the same few places, and a call for pages already
// present costs a trap to the system (on a virtual machine about what filling in a fresh
// page does) for nothing. Ranges that meet are merged; a new one past the last slot takes
// the place of the oldest, whose pages are then only asked for again.
struct PresentHeapPages {
    struct Range {
        std::uintptr_t first, last;
    };
    Range ranges[32] = {};
    unsigned next = 0;
    unsigned since = 0;  // HeapReturns() when the ranges were noted

    bool Holds(std::uintptr_t first, std::uintptr_t last) const {
        for (const Range& r : ranges)
            if (r.first <= first && last <= r.last) return true;
        return false;
    }
    void Note(std::uintptr_t first, std::uintptr_t last) {
        for (Range& r : ranges)
            if (r.last > r.first && first <= r.last && r.first <= last) {
                r = {std::min(r.first, first), std::max(r.last, last)};
                return;
            }
        ranges[next++ % std::size(ranges)] = {first, last};
    }
};
thread_local PresentHeapPages presentHeap;

// Makes the whole pages within [from, to) present in one call; for a heap block, only where
// they are not known present already. Gives the bytes asked for.
std::size_t MakePagesPresent(std::uintptr_t from, std::uintptr_t to, bool heap = false) noexcept {
    const std::uintptr_t first = (from + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t last = to & ~std::uintptr_t(kPage - 1);
    if (last <= first) return 0;
    if (heap) {
        const unsigned returns = HeapReturns();
        if (presentHeap.since != returns) presentHeap = PresentHeapPages{.since = returns};
        if (presentHeap.Holds(first, last)) return 0;
        presentHeap.Note(first, last);
    }
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    return last - first;
}
}  // namespace
#endif

void FillInPages(void* block, std::size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // A heap block's whole pages where they may be fresh: each would fault on first write (a
    // first factorisation of a thousand nodes took some forty such faults, each costing what
    // filling in ten pages does). In a growing heap those lie past the highest end of the
    // blocks filled in so far; below it the pages are mostly in place, reused, and a call for
    // them only costs time. Once the heap has given back its free room (ReturnFreeHeap) they
    // may lie anywhere: the next blocks' pages, up to kFilledAnywhere bytes asked for, are
    // filled in wherever they lie.
    if (bytes < kHeapBelow) {
        constexpr std::size_t kFilledAnywhere = std::size_t(1) << 20;
        static std::atomic<std::uintptr_t> filledTo{0};
        static std::atomic<unsigned> filledSince{0};
        static std::atomic<std::size_t> anywhere{0};
        const unsigned returns = HeapReturns();
        if (filledSince.load(std::memory_order_relaxed) != returns) {
            filledSince.store(returns, std::memory_order_relaxed);
            anywhere.store(kFilledAnywhere, std::memory_order_relaxed);
        }
        const std::uintptr_t end = start + bytes;
        const std::uintptr_t to = filledTo.load(std::memory_order_relaxed);
        if (end > to) filledTo.store(end, std::memory_order_relaxed);
        const std::size_t left = anywhere.load(std::memory_order_relaxed);
        if (left > 0) {
            const std::size_t asked = MakePagesPresent(start, end, true);
            anywhere.store(left > asked ? left - asked : 0, std::memory_order_relaxed);
        } else if (end > to) {
            MakePagesPresent(std::max(start, to), end, true);
        }
        return;
    }
    // Smaller mapped blocks are filled in when mapped.
    std::size_t present = 0;
    if (bytes < kFilledBelow || !TakeFresh(block, &present)) return;
    if (bytes > present) MakePagesPresent(start + present, start + bytes);
#else
    (void)block, (void)bytes;
#endif
}

std::size_t FillAhead(void* block, std::size_t used, std::size_t present, std::size_t bytes) noexcept {
    constexpr std::size_t kStep = std::size_t(32) << 10;
    if (used <= present) return present;
    // As for FillInPages: smaller blocks are filled in when mapped, heap blocks by the heap.
    if (bytes < kFilledBelow) return bytes;
    const std::size_t end = std::min((used + kStep - 1) / kStep * kStep, bytes);
#if defined(MADV_POPULATE_WRITE)
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    MakePagesPresent(start + present, start + end);
#else
    (void)block;
#endif
    return end;
}

namespace {
// Gives back the kept blocks freed in epochs [from, before) (the lock held). Blocks that
// lie end to end (a cut block and its rest) go back in one call: each call flushes the
// address translations, which costs more than the pages themselves.
void GiveBackKept(Kept& kept, unsigned before, unsigned from = 0) {
    if (ProcessEnding()) return;
    std::vector<std::pair<char*, std::size_t>> ranges;
    try {
        for (KeptHeader* h = kept.oldest; h; h = h->newer)
            if (h->epoch < before && h->epoch >= from) ranges.emplace_back(reinterpret_cast<char*>(h), h->size);
    } catch (const std::bad_alloc&) {
        ranges.clear();
    }
    std::sort(ranges.begin(), ranges.end());
    std::size_t runs = 0;
    for (const auto& [start, size] : ranges) {
        if (runs > 0 && ranges[runs - 1].first + ranges[runs - 1].second == start)
            ranges[runs - 1].second += size;
        else
            ranges[runs++] = {start, size};
    }
    for (KeptHeader* h = kept.oldest; h;) {
        KeptHeader* const newer = h->newer;
        if (h->epoch < before && h->epoch >= from) {
            Unlink(kept, h);
            if (ranges.empty()) munmap(h, h->size);
        }
        h = newer;
    }
    for (std::size_t i = 0; i < runs; ++i) munmap(ranges[i].first, ranges[i].second);
}
}  // namespace

void ReleaseLargeBlocks() {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    GiveBackKept(kept, kept.epoch + 1);
}

void StartLargeBlockEpoch() {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    // A block that lay idle through the whole last epoch is of a size the work no longer
    // asks for: kept on, it would only add to the peak of every ordering after.
    GiveBackKept(kept, kept.epoch);
    ++kept.epoch;
}

void ReleaseEpochBlocks() {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    GiveBackKept(kept, kept.epoch + 1, kept.epoch);
}

std::size_t KeptLargeBlockBytes() {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}

unsigned LargeBlockEpoch() {
    Kept& kept = KeptBlocks();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.epoch;
}
#else
void* AllocateLargeBlock(std::size_t bytes) { return ::operator new(bytes == 0 ? 1 : bytes); }
void FreeLargeBlock(void* block, std::size_t) noexcept { ::operator delete(block); }
void* ResizeLargeBlock(void* block, std::size_t bytes, std::size_t newBytes) {
    void* resized = AllocateLargeBlock(newBytes);
    if (block) {
        std::memcpy(resized, block, std::min(bytes, newBytes));
        FreeLargeBlock(block, bytes);
    }
    return resized;
}
void FillInPages(void*, std::size_t) noexcept {}
void ReserveLargeBlocks(std::size_t) noexcept {}
std::size_t FillAhead(void*, std::size_t used, std::size_t present, std::size_t bytes) noexcept {
    return std::max(present, std::min(used, bytes));
}
void ReleaseLargeBlocks() {}
void StartLargeBlockEpoch() {}
void ReleaseEpochBlocks() {}

std::size_t KeptLargeBlockBytes() { return 0; }
unsigned LargeBlockEpoch() { return 0; }
#endif

}  // namespace ob7
