// The heap's growth is made present at once by the program's operator new, and a batch's
// prefault makes the heap's next blocks present: room the heap gains is resident before
// anything writes to it.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/memory.h"

namespace {

constexpr std::uintptr_t kPage = 4096;

// Whether the system can make a range present in one call.
bool CanFillIn() {
#if defined(MADV_POPULATE_WRITE)
    void* probe = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) return false;
    const bool ok = madvise(probe, kPage, MADV_POPULATE_WRITE) == 0;
    munmap(probe, kPage);
    return ok;
#else
    return false;
#endif
}

// The pages of [begin, end) not resident.
int MissingPages(std::uintptr_t begin, std::uintptr_t end) {
    begin = (begin + kPage - 1) & ~(kPage - 1);
    end &= ~(kPage - 1);
    if (end <= begin) return 0;
    std::vector<unsigned char> resident((end - begin) / kPage);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return -1;
    int missing = 0;
    for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
    return missing;
}

TEST(HeapGrowth, RoomTheHeapGainsIsPresentBeforeItIsWritten) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer keeps its own operator new";
#endif
    if (!CanFillIn()) GTEST_SKIP() << "no way to make a range present here";
    // Blocks of 16 KiB, left unwritten, come from the heap: taken until the break has
    // moved by 1 MiB, each growth on the way is made present by the allocation itself.
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::vector<std::unique_ptr<char[]>> blocks;
    std::uintptr_t end = start;
    for (int k = 0; k < 4096 && end < start + (std::uintptr_t(1) << 20); ++k) {
        blocks.emplace_back(new char[16 << 10]);
        end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    }
    ASSERT_GE(end, start + (std::uintptr_t(1) << 20)) << "the heap did not grow";
    EXPECT_EQ(MissingPages(start, end), 0);
}

TEST(HeapGrowth, APrefaultMakesTheNextBlocksPresent) {
    if (!CanFillIn()) GTEST_SKIP() << "no way to make a range present here";
    // A small figure and one of several large pages (whose range ends on a large-page
    // boundary): blocks of that much taken with malloc (which does not fill in growth
    // itself), unwritten, lie in resident pages, but for a few that the heap found in
    // free room of its own, elsewhere (without the prefault three pages in four miss).
    for (std::size_t bytes : {std::size_t(256) << 10, std::size_t(5) << 20}) {
        SCOPED_TRACE(bytes);
        ob7::MapLargeHeapBlocksApart();
        malloc_trim(0);  // freed room given back: what is resident after this is the prefault's
        ob7::PrefaultHeap(bytes);
        std::vector<void*> blocks;
        int missing = 0;
        for (std::size_t taken = 0; taken + (16 << 10) <= bytes; taken += 16 << 10) {
            blocks.push_back(std::malloc(16 << 10));
            const auto at = reinterpret_cast<std::uintptr_t>(blocks.back());
            missing += MissingPages(at, at + (16 << 10));
        }
        for (void* b : blocks) std::free(b);
        EXPECT_LE(missing, static_cast<int>(bytes / 4096 / 16));
    }
}

}  // namespace
