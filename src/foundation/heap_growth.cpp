// The program's operator new: the C library's malloc, and when that call grew the heap, the
// new room made present in one call. A page first written costs a fault of its own, on a
// virtual machine 10-15 microseconds; made present beforehand it costs about half of that
// (the call's share, and the host's own first-touch fault, which no call avoids). A run
// fills the heap's new room soon after each growth: the reader, the compiler and the
// matrix take their small blocks from it. Only the heap's own growth is made present, a
// step of the C library's size (its top pad, about 128 KiB beyond the block asked for);
// blocks large enough to be mappings of their own (MapLargeHeapBlocksApart) keep faulting
// in where they are used, as room reserved ahead may never be.
// Builds with a sanitizer keep the sanitizer's own operators, which check their pairs.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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

// The heap's end as far as it is made present; a shrunk heap lowers it.
std::atomic<std::uintptr_t> presentTo{0};

// Makes present what the heap gained since the last call.
void FillInHeapGrowth() noexcept {
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));  // the C library's cached break, no system call
    std::uintptr_t from = presentTo.load(std::memory_order_relaxed);
    if (end == from) return;
    presentTo.store(end, std::memory_order_relaxed);
    // The first call only learns where the heap ends: what lies below was used already.
    if (from == 0 || end < from) return;
    constexpr std::uintptr_t kPage = 4096;
    from &= ~(kPage - 1);
    madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
}

void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = std::malloc(size)) {
            FillInHeapGrowth();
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
