// The program's operator new: the C library's malloc, and the heap's room made present a
// step ahead of the blocks taken from it. A page first written costs a fault of its own,
// on a virtual machine 10-15 microseconds; made present beforehand it costs about half of
// that (the call's share, and the host's own first-touch fault, which no call avoids). The
// reader, the compiler and the matrix take their small blocks one after another from the
// heap's fresh room. The step is 32 KiB, not the whole growth of the heap (the C library's
// top pad, 128 KiB beyond the block asked for): room made present and never used stays
// resident to the end and raises the run's peak. Blocks large enough to be mappings of
// their own (MapLargeHeapBlocksApart) keep faulting in where they are used, as room
// reserved ahead may never be.
// Builds with a sanitizer keep the sanitizer's own operators, which check their pairs.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define OB7_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OB7_SANITIZED_HEAP 1
#endif

#if !defined(OB7_SANITIZED_HEAP) && defined(__linux__) && defined(MADV_POPULATE_WRITE)

namespace {

// The heap's room is present up to here; a shrunk heap lowers it.
std::atomic<std::uintptr_t> presentTo{0};

// Makes the heap's room present up to a step beyond the block just taken, within the
// heap's end.
void FillInHeapAhead(const void* block, std::size_t size) noexcept {
    constexpr std::uintptr_t kPage = 4096, kAhead = 32 * 1024;
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));  // the C library's cached break, no system call
    const std::uintptr_t present = presentTo.load(std::memory_order_relaxed);
    // The first call only learns where the heap ends: what lies below was used already.
    if (present == 0 || end < present) {
        presentTo.store(end, std::memory_order_relaxed);
        return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    // A mapping of its own lies beyond the heap's end; a block below the mark is present.
    if (at >= end || at + size <= present) return;
    const std::uintptr_t to = std::min(end, (at + size + kAhead + kPage - 1) & ~(kPage - 1));
    presentTo.store(to, std::memory_order_relaxed);
    const std::uintptr_t from = present & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = std::malloc(size)) {
            FillInHeapAhead(block, size);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

// Weak: a program that counts its allocations (a test) replaces them again.
#define OB7_REPLACEABLE __attribute__((weak))
OB7_REPLACEABLE void* operator new(std::size_t size) { return Allocate(size); }
OB7_REPLACEABLE void* operator new[](std::size_t size) { return Allocate(size); }
OB7_REPLACEABLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
OB7_REPLACEABLE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
OB7_REPLACEABLE void operator delete(void* block) noexcept { std::free(block); }
OB7_REPLACEABLE void operator delete[](void* block) noexcept { std::free(block); }
OB7_REPLACEABLE void operator delete(void* block, std::size_t) noexcept { std::free(block); }
OB7_REPLACEABLE void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
OB7_REPLACEABLE void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
OB7_REPLACEABLE void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#endif
