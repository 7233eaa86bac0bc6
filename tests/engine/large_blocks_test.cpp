// Blocks for the sparse matrix's large arrays: usable in full at every size, a freed small
// block handed out again for the next block of its size, large ones and everything kept
// given back.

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

// Blocks of another size are not handed out, and when the store is full the blocks kept
// longest go back first, so the blocks of the matrix in use stay kept.
TEST(LargeBlocks, TheOldestKeptBlocksGoFirstWhenTheStoreIsFull) {
    ReleaseLargeBlocks();
    const std::size_t big = std::size_t(256) << 10, small = std::size_t(64) << 10;
    std::vector<void*> bigs;
    for (int i = 0; i < 8; ++i) bigs.push_back(AllocateLargeBlock(big));
    for (void* b : bigs) FreeLargeBlock(b, big);
    ASSERT_EQ(KeptLargeBlockBytes(), 8 * big);
    void* block = AllocateLargeBlock(small);
    EXPECT_EQ(KeptLargeBlockBytes(), 8 * big);  // a block of 64 KiB is not cut from 256 KiB
    FreeLargeBlock(block, small);
    // The first big block made room; the newer ones are still kept.
    EXPECT_EQ(KeptLargeBlockBytes(), 7 * big + small);
    EXPECT_EQ(AllocateLargeBlock(small), block);
    EXPECT_EQ(AllocateLargeBlock(big), bigs.back());
    EXPECT_EQ(KeptLargeBlockBytes(), 6 * big);
    FreeLargeBlock(block, small);
    FreeLargeBlock(bigs.back(), big);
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
