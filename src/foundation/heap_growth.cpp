// The program's malloc: the C library's, and the heap's room made present a step ahead of
// the blocks taken from it. A page first written costs a fault of its own, on a virtual
// machine 10-25 microseconds; made present beforehand it costs a tenth of that (the call's
// share, and the host's own first touch). Every allocation passes here, the C library's own
// (directory and stream buffers) and operator new's alike: the reader, the compiler and the
// matrix take their small blocks one after another from the heap's fresh room. The step is
// 32 KiB, not the whole growth of the heap (the C library's top pad beyond the block asked
// for): room made present and never used stays resident to the end and raises the run's
// peak. Blocks large enough to be mappings of their own (MapLargeHeapBlocksApart) keep
// faulting in where they are used, as room reserved ahead may never be.
// Builds with a sanitizer keep the sanitizer's own malloc, which checks its pairs.
#include <errno.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define OB7_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OB7_SANITIZED_HEAP 1
#endif

#if !defined(OB7_SANITIZED_HEAP) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)

// The C library's allocator under its own names, which it exports for malloc's replacements.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

constexpr std::uintptr_t kPage = 4096, kAhead = 32 * 1024;
// The room made present again once the blocks come this near its end: the C library writes
// the record of the heap's top past the block it takes, before the block is returned here.
constexpr std::uintptr_t kRefillWithin = kAhead / 2;

// The heap's room is present up to here (0: nothing taken yet).
std::atomic<std::uintptr_t> presentTo{0};

// Makes the heap's room present up to a step beyond the block just taken, within the
// heap's end.
void FillInHeapAhead(const void* block, std::size_t size) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t present = presentTo.load(std::memory_order_relaxed);
    if (at + size + kRefillWithin <= present) return;
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));  // the C library's cached break, no system call
    // A mapping of its own lies beyond the heap's end.
    if (at >= end) return;
    // The first block: what lies below it is the heap's own record. A shrunk heap's room
    // beyond its break is gone.
    if (present == 0) present = at & ~(kPage - 1);
    present = std::min(present, end);
    const std::uintptr_t to = std::min(end, (at + size + kAhead + kPage - 1) & ~(kPage - 1));
    if (to <= present) return;
    presentTo.store(to, std::memory_order_relaxed);
    const std::uintptr_t from = present & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

void* Filled(void* block, std::size_t size) noexcept {
    if (block) FillInHeapAhead(block, size);
    return block;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Filled(__libc_malloc(size), size); }

void* calloc(std::size_t count, std::size_t size) {
    // An overflowing product fails in the C library's calloc, which then returns null.
    return Filled(__libc_calloc(count, size), count * size);
}

void* realloc(void* block, std::size_t size) { return Filled(__libc_realloc(block, size), size); }

void* memalign(std::size_t alignment, std::size_t size) {
    return Filled(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* taken = memalign(alignment, size);
    if (!taken) return ENOMEM;
    *block = taken;
    return 0;
}

}  // extern "C"

#endif
