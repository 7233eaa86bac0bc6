// The program's malloc makes the heap's room present a step ahead of the blocks it takes,
// whether operator new or a plain malloc asks: a block is resident before anything writes
// to it, and the rest of the heap's growth, far beyond the last block, is not made present
// for nothing.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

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

// Takes unwritten blocks of 16 KiB from the heap by `take` until the break has moved by
// 1 MiB, keeping them in `blocks`, and checks which of the heap's pages are resident.
template <class Take>
void CheckGrowth(std::vector<std::unique_ptr<char, void (*)(char*)>>& blocks, Take take) {
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::uintptr_t end = start, highest = start;
    for (int k = 0; k < 4096 && end < start + (std::uintptr_t(1) << 20); ++k) {
        blocks.push_back(take());
        highest = std::max(highest, reinterpret_cast<std::uintptr_t>(blocks.back().get()) + (16 << 10));
        end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    }
    ASSERT_GE(end, start + (std::uintptr_t(1) << 20)) << "the heap did not grow";
    EXPECT_EQ(MissingPages(start, highest), 0);
    // The last growth left the C library's top pad (128 KiB) beyond the highest block; past
    // the step made present ahead (32 KiB) and the page of the heap's own record, none of
    // it is resident.
    const std::uintptr_t far = highest + (72 << 10);
    ASSERT_LT(far + kPage, end) << "the last growth left too little room to look at";
    const std::uintptr_t whole = (end & ~(kPage - 1)) - ((far + kPage - 1) & ~(kPage - 1));
    EXPECT_EQ(MissingPages(far, end), static_cast<int>(whole / kPage));
}

TEST(HeapGrowth, BlocksArePresentBeforeTheyAreWrittenAndRoomFarAheadIsNot) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer keeps its own malloc";
#endif
    if (!CanFillIn()) GTEST_SKIP() << "no way to make a range present here";
    std::vector<std::unique_ptr<char, void (*)(char*)>> blocks;
    {
        SCOPED_TRACE("operator new");
        CheckGrowth(blocks, [] {
            return std::unique_ptr<char, void (*)(char*)>(new char[16 << 10], [](char* p) { delete[] p; });
        });
    }
    {
        SCOPED_TRACE("malloc");
        CheckGrowth(blocks, [] {
            return std::unique_ptr<char, void (*)(char*)>(static_cast<char*>(std::malloc(16 << 10)),
                                                          [](char* p) { std::free(p); });
        });
    }
}

}  // namespace
