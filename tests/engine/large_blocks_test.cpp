// Blocks for the sparse matrix's large arrays: usable in full at every size, a freed small
// block handed out again (cut or grown to the size asked for), large ones and everything
// kept given back.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/engine/large_blocks.h"

namespace ob7 {
namespace {

TEST(LargeBlocks, EverySizeIsUsableAndFreedBlocksAreReused) {
    ReleaseLargeBlocks();
    for (std::size_t bytes : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(70000),
                              std::size_t(256) << 10, std::size_t(1) << 20, std::size_t(3) << 20,
                              (std::size_t(8) << 20) + 1}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
        FreeLargeBlock(block, bytes);
        // A block of up to 256 KiB is kept for the next of its size; a larger one went back.
        const bool kept = bytes >= 4096 && bytes <= (std::size_t(256) << 10);
        EXPECT_EQ(KeptLargeBlockBytes(), kept ? (bytes + 4095) / 4096 * 4096 : 0u) << bytes;
        if (kept) {
            void* again = AllocateLargeBlock(bytes);
            EXPECT_EQ(again, block) << bytes;
            FreeLargeBlock(again, bytes);
            ReleaseLargeBlocks();
        }
    }
    // Blocks from 8 MiB on start at a large-page boundary.
    void* large = AllocateLargeBlock(std::size_t(9) << 20);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % (std::size_t(2) << 20), 0u);
    FreeLargeBlock(large, std::size_t(9) << 20);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// When the store is full the blocks kept longest go back first, so the blocks of the
// matrix in use stay kept; blocks are handed out newest first.
TEST(LargeBlocks, TheOldestKeptBlocksGoFirstWhenTheStoreIsFull) {
    ReleaseLargeBlocks();
    const std::size_t big = std::size_t(256) << 10;
    std::vector<void*> bigs;
    for (int i = 0; i < 9; ++i) bigs.push_back(AllocateLargeBlock(big));
    for (void* b : bigs) FreeLargeBlock(b, big);
    // 2 MiB hold eight: the ninth made room by giving back the first.
    ASSERT_EQ(KeptLargeBlockBytes(), 8 * big);
    for (int i = 8; i >= 1; --i) EXPECT_EQ(AllocateLargeBlock(big), bigs[i]) << i;
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    for (int i = 1; i < 9; ++i) FreeLargeBlock(bigs[i], big);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// A size with no kept block of its own takes the smallest kept block that holds it, cut to
// size, else the largest kept block grown; either is usable in full.
TEST(LargeBlocks, AnotherSizeReusesAKeptBlockCutOrGrown) {
    ReleaseLargeBlocks();
    const std::size_t page = 4096;
    void* a = AllocateLargeBlock(4 * page);
    void* b = AllocateLargeBlock(16 * page);
    void* c = AllocateLargeBlock(64 * page);
    FreeLargeBlock(a, 4 * page);
    FreeLargeBlock(b, 16 * page);
    FreeLargeBlock(c, 64 * page);
    ASSERT_EQ(KeptLargeBlockBytes(), 84 * page);
    // 10 pages: cut from the 16-page block, the smallest that holds it.
    auto* cut = static_cast<unsigned char*>(AllocateLargeBlock(10 * page - 100));
    EXPECT_EQ(cut, b);
    EXPECT_EQ(KeptLargeBlockBytes(), 68 * page);
    std::memset(cut, 0x5A, 10 * page - 100);
    // 100 pages: none holds it, so the largest (64 pages) grows.
    auto* grown = static_cast<unsigned char*>(AllocateLargeBlock(100 * page));
    EXPECT_EQ(KeptLargeBlockBytes(), 4 * page);
    std::memset(grown, 0xA5, 100 * page);
    EXPECT_EQ(grown[100 * page - 1], 0xA5);
    FreeLargeBlock(grown, 100 * page);  // larger than any kept block: back at once
    FreeLargeBlock(cut, 10 * page - 100);
    EXPECT_EQ(KeptLargeBlockBytes(), 14 * page);
    // A size kept exactly is taken as it is.
    EXPECT_EQ(AllocateLargeBlock(10 * page), cut);
    FreeLargeBlock(cut, 10 * page);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

TEST(LargeBlocks, VectorsGrowAcrossSizeClassesKeepingTheirItems) {
    LargeVector<int> v;
    for (int i = 0; i < 1 << 20; ++i) v.push_back(i);
    bool intact = true;
    for (int i = 0; i < 1 << 20; ++i) intact = intact && v[i] == i;
    EXPECT_TRUE(intact);
    LargeVector<int>().swap(v);
    ReleaseLargeBlocks();
}

}  // namespace
}  // namespace ob7
