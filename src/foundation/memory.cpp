#include "foundation/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>


namespace ob7 {
namespace {

MemoryReserveReleaser reserveReleaser = nullptr;

// Room kept for the report of exhausted memory (see HoldReportReserve).
constexpr std::size_t kReportReserveBytes = std::size_t(1) << 20;
void* reportReserve = nullptr;
bool processEnding = false;
std::atomic<unsigned> heapReturns{0};

// Blocks from this size on are mappings of their own (MapLargeHeapBlocksApart).
constexpr std::size_t kLargeHeapBlock = 128 * 1024;

}  // namespace

void PrefaultStack(std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t kPage = 4096;
    char here;
    const std::uintptr_t frame = reinterpret_cast<std::uintptr_t>(&here) & ~(kPage - 1);
    // A range past the mapping's low end fails whole: a shallower one is tried then.
    for (std::uintptr_t depth = bytes & ~(kPage - 1); depth >= 4 * kPage; depth /= 2)
        if (madvise(reinterpret_cast<void*>(frame - depth), depth, MADV_POPULATE_WRITE) == 0) return;
#else
    (void)bytes;
#endif
}

void PrefaultHeap(std::size_t bytes) {
#if defined(M_MMAP_THRESHOLD) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kLargestPrefault = std::size_t(32) << 20;
    constexpr std::uintptr_t kPage = 4096;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargestPrefault));
    bytes = std::min(bytes, kLargestPrefault - kPage);
    if (bytes < 4 * kPage) return;
    // Taken from the heap and given back: the freed block joins the heap's top, which the
    // next small blocks are carved from. Large blocks stay mappings of their own.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestPrefault));
    void* block = std::malloc(bytes);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeHeapBlock));
    if (!block) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + kPage - 1) & ~(kPage - 1), end = (at + bytes) & ~(kPage - 1);
#if defined(MADV_HUGEPAGE)
    // The whole large pages inside it as such: the process then meets them a large page at
    // a time, not 512 small ones (each first touch of a page has its cost, under a
    // hypervisor a high one); the peak stays what the small pages would have made it.
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const std::uintptr_t large_begin = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t large_end = end & ~(kLargePage - 1);
    if (large_end > large_begin)
        madvise(reinterpret_cast<void*>(large_begin), large_end - large_begin, MADV_HUGEPAGE);
#endif
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    std::free(block);
#else
    (void)bytes;
#endif
}

void ReturnFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    heapReturns.fetch_add(1, std::memory_order_relaxed);
}

unsigned HeapReturns() { return heapReturns.load(std::memory_order_relaxed); }

void NoteProcessEnding() { processEnding = true; }

bool ProcessEnding() { return processEnding; }

void SetMemoryReserveReleaser(MemoryReserveReleaser releaser) { reserveReleaser = releaser; }

void HoldReportReserve() {
    if (reportReserve) return;
    // Never written: what the report needs is room the heap can hand out again, and pages
    // untouched cost the process nothing until then.
    reportReserve = std::malloc(kReportReserveBytes);
}

void ReleaseReportReserve() {
    std::free(reportReserve);
    reportReserve = nullptr;
}

void FreeMemoryReserves() {
    if (reserveReleaser)
        reserveReleaser();
}

void* MemAlloc(std::size_t size) {
    if (size == 0)
        size = 1;  // a valid, freeable block either way
    void* block = std::malloc(size);
    if (!block) {
        FreeMemoryReserves();
        block = std::malloc(size);
    }
    return block;
}

void* MemReallocRetry(void* block, std::size_t newSize) {
    if (newSize == 0)
        newSize = 1;
    void* resized = std::realloc(block, newSize);
    if (!resized) {
        FreeMemoryReserves();
        resized = std::realloc(block, newSize);
    }
    return resized;
}

void* MemAllocZero(std::size_t size) {
    void* block = MemAlloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void MapLargeHeapBlocksApart() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeHeapBlock));
#endif
}

}  // namespace ob7
