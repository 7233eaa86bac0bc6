// Blocks for the sparse matrix's large arrays: usable in full at every size, a freed block
// handed out again (cut or grown to the size asked for), everything kept given back.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/memory.h"
#include "sim/engine/large_blocks.h"
#include "engine/residency.h"

#include <sys/mman.h>

namespace ob7 {
namespace {

TEST(LargeBlocks, EverySizeIsUsableAndFreedBlocksAreReused) {
    ReleaseLargeBlocks();
    for (std::size_t bytes : {std::size_t(1), std::size_t(4096), (std::size_t(32) << 10) - 1, std::size_t(32) << 10,
                              std::size_t(70000), std::size_t(256) << 10,
                              std::size_t(1) << 20, std::size_t(3) << 20, (std::size_t(8) << 20) + 1}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
        FreeLargeBlock(block, bytes);
        // A block from 32 KiB on is kept for the next of its size; a smaller one, from the
        // heap and aligned to cache lines, went back to it.
        const bool kept = bytes >= (std::size_t(32) << 10);
        if (!kept) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << bytes;
        }
        EXPECT_EQ(KeptLargeBlockBytes(), kept ? (bytes + 4095) / 4096 * 4096 : 0u) << bytes;
        if (kept) {
            void* again = AllocateLargeBlock(bytes);
            EXPECT_EQ(again, block) << bytes;
            FreeLargeBlock(again, bytes);
            ReleaseLargeBlocks();
        }
    }
    // Blocks from 2 MiB on start at a large-page boundary.
    for (std::size_t bytes : {std::size_t(2) << 20, (std::size_t(3) << 20) + 1, std::size_t(9) << 20}) {
        void* large = AllocateLargeBlock(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % (std::size_t(2) << 20), 0u) << bytes;
        FreeLargeBlock(large, bytes);
        ReleaseLargeBlocks();
    }
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// When the store is full the blocks kept longest go back first, so the blocks of the
// matrix in use stay kept; blocks are handed out newest first. (Blocks never written take
// no memory, so the test may keep hundreds of megabytes.)
TEST(LargeBlocks, TheOldestKeptBlocksGoFirstWhenTheStoreIsFull) {
    ReleaseLargeBlocks();
    const std::size_t big = std::size_t(32) << 20;
    std::vector<void*> bigs;
    for (int i = 0; i < 9; ++i) bigs.push_back(AllocateLargeBlock(big));
    for (void* b : bigs) FreeLargeBlock(b, big);
    // 256 MiB hold eight: the ninth made room by giving back the first.
    ASSERT_EQ(KeptLargeBlockBytes(), 8 * big);
    for (int i = 8; i >= 1; --i) EXPECT_EQ(AllocateLargeBlock(big), bigs[i]) << i;
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    for (int i = 1; i < 9; ++i) FreeLargeBlock(bigs[i], big);
    // A block larger than the store goes back at once (the blocks kept before the epoch
    // are spared when it is mapped).
    StartLargeBlockEpoch();
    void* huge = AllocateLargeBlock(std::size_t(257) << 20);
    FreeLargeBlock(huge, std::size_t(257) << 20);
    EXPECT_EQ(KeptLargeBlockBytes(), 8 * big);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// A size with no kept block of its own takes the smallest kept block that holds it, cut to
// size (the rest kept), usable in full. Only blocks of half to twice the size are taken,
// so that the blocks kept for other sizes stay whole.
TEST(LargeBlocks, AnotherSizeReusesAKeptBlockCut) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    void* a = AllocateLargeBlock(4 * unit);
    void* b = AllocateLargeBlock(16 * unit);
    void* c = AllocateLargeBlock(64 * unit);
    void* d = AllocateLargeBlock(256 * unit);
    FreeLargeBlock(a, 4 * unit);
    FreeLargeBlock(b, 16 * unit);
    FreeLargeBlock(c, 64 * unit);
    FreeLargeBlock(d, 256 * unit);
    ASSERT_EQ(KeptLargeBlockBytes(), 340 * unit);
    // 10 units: cut from the 16-unit block, the smallest that holds it.
    auto* cut = static_cast<unsigned char*>(AllocateLargeBlock(10 * unit - 100));
    EXPECT_EQ(cut, b);
    std::memset(cut, 0x5A, 10 * unit - 100);
    // The other 6 units stay kept, a block of their own.
    EXPECT_EQ(KeptLargeBlockBytes(), 330 * unit);
    auto* rest = static_cast<unsigned char*>(AllocateLargeBlock(6 * unit));
    EXPECT_EQ(rest, cut + 10 * unit);
    std::memset(rest, 0xA5, 6 * unit);
    EXPECT_EQ(cut[10 * unit - 101], 0x5A);
    FreeLargeBlock(rest, 6 * unit);
    // 200 units: cut from the 256-unit block, the 64-unit one being less than half.
    auto* large = static_cast<unsigned char*>(AllocateLargeBlock(200 * unit));
    EXPECT_EQ(large, d);
    EXPECT_EQ(KeptLargeBlockBytes(), 130 * unit);
    std::memset(large, 0xA5, 200 * unit);
    EXPECT_EQ(large[200 * unit - 1], 0xA5);
    // 2 units: the 4-unit block is twice that and is cut; 1,000 units: none lies near, so
    // a fresh block is mapped, and the blocks kept from before the epoch stay.
    StartLargeBlockEpoch();
    EXPECT_EQ(AllocateLargeBlock(2 * unit), a);
    void* fresh = AllocateLargeBlock(1000 * unit);
    EXPECT_NE(fresh, c);
    EXPECT_EQ(KeptLargeBlockBytes(), (64 + 56 + 6 + 2) * unit);
    FreeLargeBlock(fresh, 1000 * unit);
    FreeLargeBlock(a, 2 * unit);
    FreeLargeBlock(large, 200 * unit);
    FreeLargeBlock(cut, 10 * unit - 100);
    EXPECT_EQ(KeptLargeBlockBytes(), 1340 * unit);
    // A size kept exactly is taken as it is.
    EXPECT_EQ(AllocateLargeBlock(10 * unit), cut);
    FreeLargeBlock(cut, 10 * unit);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    // The cut block and its rest, kept side by side, went back whole: no page of the 16
    // units is mapped any more.
    unsigned char present[16 * 4] = {};
    for (unsigned char* part : {cut, cut + 10 * unit}) {
        EXPECT_EQ(mincore(part, 4096, present), -1);
        EXPECT_EQ(errno, ENOMEM);
    }
}

// A kept block smaller than the size asked for grows where the addresses past it are free,
// keeping its first pages; its new pages are filled in by one call, as a fresh block's
// are, for an array about to be written whole. One whose next addresses are taken is not
// moved (a fresh block is mapped) and stays kept.
TEST(LargeBlocks, AKeptBlockGrowsInPlaceOnly) {
    ReleaseLargeBlocks();
    const std::size_t page = 4096, had = 24 * page, grown = 40 * page;
    // A block of 24 pages with the 16 pages past it unmapped: cut from 40, its rest freed
    // and given back while the 24 are in use.
    auto* whole = static_cast<unsigned char*>(AllocateLargeBlock(grown));
    FreeLargeBlock(whole, grown);
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(had));
    ASSERT_EQ(block, whole);
    ReleaseLargeBlocks();
    std::memset(block, 0xA5, had);
    FreeLargeBlock(block, had);
    auto* again = static_cast<unsigned char*>(AllocateLargeBlock(grown));
    EXPECT_EQ(again, block);
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    FillInPages(again, grown);
    const std::vector<bool> resident = Residency(reinterpret_cast<std::uintptr_t>(again), grown);
    for (std::size_t p = 0; p < resident.size(); ++p) EXPECT_TRUE(resident[p]) << p;
    EXPECT_EQ(again[had - 1], 0xA5);  // its first pages kept
    // 24 pages followed by 16 in use: a request of 40 leaves them kept.
    FreeLargeBlock(again, grown);
    auto* first = static_cast<unsigned char*>(AllocateLargeBlock(had));
    auto* second = static_cast<unsigned char*>(AllocateLargeBlock(grown - had));
    ASSERT_EQ(first, again);
    ASSERT_EQ(second, again + had);
    FreeLargeBlock(first, had);
    auto* other = static_cast<unsigned char*>(AllocateLargeBlock(grown));
    EXPECT_NE(other, first);
    EXPECT_EQ(KeptLargeBlockBytes(), had);
    std::memset(other, 0x11, grown);
    FreeLargeBlock(other, grown);
    FreeLargeBlock(second, grown - had);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// A block grows over the kept block that starts where it ends, the pages of one mapping
// already: a block cut from a larger one meets its own rest there once freed. Grown so, a
// block keeps its address and its items, with no call to the system; what the growth leaves
// of the follower stays kept. Where the blocks that follow are in use, a kept block is left
// kept and a fresh one mapped, while a growing array moves with its items.
TEST(LargeBlocks, BlocksGrowOverTheKeptBlocksThatFollowThem) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    StartLargeBlockEpoch();
    // 16 units, cut into 10 and a rest of 6 that follows them.
    auto* whole = static_cast<unsigned char*>(AllocateLargeBlock(16 * unit));
    FreeLargeBlock(whole, 16 * unit);
    auto* ten = static_cast<unsigned char*>(AllocateLargeBlock(10 * unit));
    ASSERT_EQ(ten, whole);
    std::memset(ten, 0x5A, 10 * unit);
    FreeLargeBlock(ten, 10 * unit);
    ASSERT_EQ(KeptLargeBlockBytes(), 16 * unit);
    // 14 units: the 10 grow over 4 of the 6 that follow, the other 2 stay kept.
    auto* fourteen = static_cast<unsigned char*>(AllocateLargeBlock(14 * unit));
    EXPECT_EQ(fourteen, whole);
    EXPECT_EQ(fourteen[10 * unit - 1], 0x5A);
    EXPECT_EQ(KeptLargeBlockBytes(), 2 * unit);
    std::memset(fourteen, 0xA5, 14 * unit);
    FreeLargeBlock(fourteen, 14 * unit);
    // A growing array in the first 10 units grows over the rest the same way, items kept.
    GrowingArray<unsigned char> array;
    array.Resize(10 * unit);
    ASSERT_EQ(array.data(), whole);
    std::memset(array.data(), 0x3C, 10 * unit);
    array.Resize(15 * unit);
    EXPECT_EQ(array.data(), whole);
    EXPECT_EQ(array[10 * unit - 1], 0x3C);
    EXPECT_EQ(KeptLargeBlockBytes(), 1 * unit);
    array.Free();
    ReleaseLargeBlocks();
    // 8 units followed by 8 in use: neither grows into the other's addresses.
    StartLargeBlockEpoch();
    auto* pair = static_cast<unsigned char*>(AllocateLargeBlock(16 * unit));
    FreeLargeBlock(pair, 16 * unit);
    auto* first = static_cast<unsigned char*>(AllocateLargeBlock(8 * unit));
    auto* second = static_cast<unsigned char*>(AllocateLargeBlock(8 * unit));
    ASSERT_EQ(first, pair);
    ASSERT_EQ(second, pair + 8 * unit);
    std::memset(second, 0x77, 8 * unit);
    FreeLargeBlock(first, 8 * unit);
    auto* twelve = static_cast<unsigned char*>(AllocateLargeBlock(12 * unit));
    EXPECT_NE(twelve, first);
    EXPECT_EQ(KeptLargeBlockBytes(), 8 * unit);
    std::memset(twelve, 0x11, 12 * unit);
    GrowingArray<unsigned char> moving;
    moving.Resize(4 * unit);
    ASSERT_EQ(moving.data(), first);  // cut from the 8 units, the other 4 kept
    std::memset(moving.data(), 0x22, 4 * unit);
    FreeLargeBlock(twelve, 12 * unit);
    moving.Resize(20 * unit);
    EXPECT_EQ(moving[4 * unit - 1], 0x22);
    EXPECT_EQ(second[8 * unit - 1], 0x77);
    EXPECT_EQ(KeptLargeBlockBytes(), 16 * unit);  // the 12 units freed and the 4 after the 4 moved
    moving.Free();
    FreeLargeBlock(second, 8 * unit);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// Failing a block near the size, the block kept last is taken whatever its size when the
// work under way left it (freed since the epoch began), cut to size; blocks kept from
// before serve only sizes near their own, and otherwise a fresh block is mapped.
TEST(LargeBlocks, TheEpochsLeftoversServeAnySize) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    void* before = AllocateLargeBlock(8 * unit);
    FreeLargeBlock(before, 8 * unit);
    StartLargeBlockEpoch();
    auto* x = static_cast<unsigned char*>(AllocateLargeBlock(64 * unit));
    EXPECT_NE(x, before);
    EXPECT_EQ(KeptLargeBlockBytes(), 8 * unit);
    FreeLargeBlock(x, 64 * unit);
    // 3 units: the 8-unit block is more than twice that; the 64 units left in this epoch
    // are cut to it, their rest kept.
    auto* small = static_cast<unsigned char*>(AllocateLargeBlock(3 * unit));
    EXPECT_EQ(small, x);
    EXPECT_EQ(KeptLargeBlockBytes(), (8 + 61) * unit);
    std::memset(small, 0x5A, 3 * unit);
    FreeLargeBlock(small, 3 * unit);
    // In a new epoch nothing kept is left by the work under way: 1,000 units are mapped
    // afresh. The 8-unit block lay idle through the whole last epoch and went back as it
    // began.
    StartLargeBlockEpoch();
    void* fresh = AllocateLargeBlock(1000 * unit);
    EXPECT_EQ(KeptLargeBlockBytes(), (61 + 3) * unit);
    FreeLargeBlock(fresh, 1000 * unit);
    EXPECT_EQ(AllocateLargeBlock(3 * unit), small);
    FreeLargeBlock(small, 3 * unit);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// A smaller block of the epoch that cannot grow in place (the addresses past it in use)
// leaves the request to the smallest larger block the epoch left, cut to size, where a
// fresh block was mapped beside it.
TEST(LargeBlocks, ABlockThatCannotGrowYieldsToALargerLeftoverOfTheEpoch) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    StartLargeBlockEpoch();
    // 3 units followed by 3 in use, and 16 units elsewhere, all of this epoch.
    auto* whole = static_cast<unsigned char*>(AllocateLargeBlock(6 * unit));
    FreeLargeBlock(whole, 6 * unit);
    auto* three = static_cast<unsigned char*>(AllocateLargeBlock(3 * unit));
    auto* blocker = static_cast<unsigned char*>(AllocateLargeBlock(3 * unit));
    ASSERT_EQ(three, whole);
    ASSERT_EQ(blocker, whole + 3 * unit);
    auto* sixteen = static_cast<unsigned char*>(AllocateLargeBlock(16 * unit));
    FreeLargeBlock(sixteen, 16 * unit);
    FreeLargeBlock(three, 3 * unit);
    ASSERT_EQ(KeptLargeBlockBytes(), 19 * unit);
    // 4 units: the 16 are more than twice that, the 3 cannot grow; the 16 are cut.
    auto* four = static_cast<unsigned char*>(AllocateLargeBlock(4 * unit));
    EXPECT_EQ(four, sixteen);
    EXPECT_EQ(KeptLargeBlockBytes(), (3 + 12) * unit);
    std::memset(four, 0x5A, 4 * unit);
    FreeLargeBlock(four, 4 * unit);
    FreeLargeBlock(blocker, 3 * unit);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// The blocks freed since the epoch began go back on their own, those kept from before stay
// for their sizes: an ordering gives back the old layout so, keeping the last ordering's
// work arrays for its own.
TEST(LargeBlocks, TheEpochsOwnBlocksGoBackAlone) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    void* before = AllocateLargeBlock(8 * unit);
    FreeLargeBlock(before, 8 * unit);
    StartLargeBlockEpoch();
    void* now = AllocateLargeBlock(20 * unit);
    EXPECT_NE(now, before);
    std::memset(now, 0x5A, 20 * unit);
    FreeLargeBlock(now, 20 * unit);
    ASSERT_EQ(KeptLargeBlockBytes(), 28 * unit);
    ReleaseEpochBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 8 * unit);
    EXPECT_EQ(AllocateLargeBlock(8 * unit), before);
    FreeLargeBlock(before, 8 * unit);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// An epoch begins with the blocks the last one left, which the new work asks for again in
// their sizes; a block kept through a whole epoch without serving goes back to the system
// as the next one begins, so that orderings one after another, each with arrays of other
// sizes, do not pile up their leftovers.
TEST(LargeBlocks, ABlockIdleThroughAWholeEpochGoesBack) {
    ReleaseLargeBlocks();
    const std::size_t unit = 4 * 4096;  // blocks from two units on are mapped
    for (int epoch = 0; epoch < 6; ++epoch) {
        StartLargeBlockEpoch();
        // This epoch's arrays: sizes no earlier epoch asked for, each more than twice the
        // last epoch's, so no kept block serves them.
        const std::size_t size = (std::size_t(2) << (2 * epoch)) * unit;
        void* block = AllocateLargeBlock(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, size);
        FreeLargeBlock(block, size);
        // Kept: this epoch's block, and the last epoch's until the next begins.
        EXPECT_EQ(KeptLargeBlockBytes(), size + (epoch > 0 ? size / 4 : 0)) << epoch;
    }
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// A reserve, whole large pages, serves the epoch's requests of every size cut from it one
// after another, each usable in full, the rest kept; a block kept from before the epoch
// still serves its own size first.
TEST(LargeBlocks, AReserveServesTheEpochsRequestsCutToSize) {
    ReleaseLargeBlocks();
    void* before = AllocateLargeBlock(std::size_t(200) << 10);
    FreeLargeBlock(before, std::size_t(200) << 10);
    StartLargeBlockEpoch();
    const std::size_t reserve = std::size_t(4) << 20, kept = std::size_t(200) << 10;
    ReserveLargeBlocks(reserve + 12345);  // whole large pages only
    ASSERT_EQ(KeptLargeBlockBytes(), kept + reserve);
    EXPECT_EQ(AllocateLargeBlock(kept), before);
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    std::size_t mapped = 0;
    for (std::size_t bytes : {std::size_t(100000), std::size_t(40000), std::size_t(1) << 20, std::size_t(300000)}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (!taken.empty()) {
            EXPECT_EQ(block, taken.back().first + (taken.back().second + 4095) / 4096 * 4096) << bytes;
        }
        std::memset(block, 0x5A, bytes);
        taken.emplace_back(block, bytes);
        mapped += (bytes + 4095) / 4096 * 4096;
    }
    EXPECT_EQ(KeptLargeBlockBytes(), reserve - mapped);
    for (const auto& [block, bytes] : taken) {
        EXPECT_EQ(block[0], 0x5A);
        EXPECT_EQ(block[bytes - 1], 0x5A);
    }
    FreeLargeBlock(before, kept);
    for (const auto& [block, bytes] : taken) FreeLargeBlock(block, bytes);
    ReleaseLargeBlocks();
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
    // Less than a large page reserves nothing.
    ReserveLargeBlocks((std::size_t(2) << 20) - 1);
    EXPECT_EQ(KeptLargeBlockBytes(), 0u);
}

// Filling in a heap block's pages, whether fresh or already in place (the second call),
// leaves what it holds.
TEST(LargeBlocks, AHeapBlockFilledInKeepsWhatItHolds) {
    for (std::size_t bytes : {std::size_t(100), std::size_t(4096) + 100, 3 * std::size_t(4096) + 17,
                              (std::size_t(32) << 10) - 1}) {
        auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
        std::memset(block, 0x5A, bytes / 2);
        FillInPages(block, bytes);
        FillInPages(block, bytes);
        bool kept = true;
        for (std::size_t i = 0; i < bytes / 2; ++i) kept = kept && block[i] == 0x5A;
        EXPECT_TRUE(kept) << bytes;
        std::memset(block, 0x11, bytes);
        EXPECT_EQ(block[bytes - 1], 0x11) << bytes;
        FreeLargeBlock(block, bytes);
    }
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

// A growing array keeps its items through every kind of step: within the heap, from the
// heap to a mapped block, between mapped blocks up and down (remapped, nothing kept aside),
// back to the heap. A mapped block's growth leaves no freed block behind.
TEST(LargeBlocks, GrowingArraysKeepTheirItemsThroughEveryResize) {
    ReleaseLargeBlocks();
    GrowingArray<int> a;
    std::size_t filled = 0;
    for (std::size_t count : {std::size_t(10), std::size_t(5000), std::size_t(20000),
                              std::size_t(1) << 20, (std::size_t(3) << 20) + 7, std::size_t(300000),
                              std::size_t(100)}) {
        a.Resize(count);
        ASSERT_EQ(a.size(), count);
        bool intact = true;
        for (std::size_t i = 0; i < std::min(filled, count); ++i)
            intact = intact && a[i] == int(i * 7);
        EXPECT_TRUE(intact) << count;
        for (std::size_t i = 0; i < count; ++i) a[i] = int(i * 7);
        filled = count;
        if (count * sizeof(int) >= (std::size_t(32) << 10)) {
            EXPECT_EQ(KeptLargeBlockBytes(), 0u) << count;
        }
    }
    a.Free();
    EXPECT_EQ(a.data(), nullptr);
    ReleaseLargeBlocks();
}

// Once the process is ending, the kept blocks stay mapped, to go with the process (in a
// child process: the mark cannot be taken back).
TEST(LargeBlocksDeathTest, NothingGoesBackOnceTheProcessIsEnding) {
    EXPECT_EXIT(
        {
            ReleaseLargeBlocks();
            const std::size_t bytes = std::size_t(256) << 10;
            auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
            std::memset(block, 1, bytes);
            FreeLargeBlock(block, bytes);
            NoteProcessEnding();
            ReleaseLargeBlocks();
            // Still ours: reading them faults nowhere, and the kept bytes are all there.
            const bool kept = KeptLargeBlockBytes() == bytes && block[bytes - 1] == 1;
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ob7
