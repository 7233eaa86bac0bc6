// The ordering's list store: lists keep their items through growth and packing, and a store
// that would pass its largest place fails as memory running out instead of wrapping. A
// one-byte place shows the boundary that four bytes hold for the ordering.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "sim/engine/list_store.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace ob7 {
namespace {

using ByteStore = ListStore<int, uint8_t>;

void ExpectList(ByteStore& store, int list, int length, int base) {
    ASSERT_EQ(store.Size(list), length) << list;
    for (int i = 0; i < length; ++i) EXPECT_EQ(store.Data(list)[i], base + i) << list << " " << i;
}

TEST(ListStore, GrowsUpToTheLargestPlaceThenFailsAsOutOfMemory) {
    ByteStore store;
    store.Reset(LargeVector<int>{0, 10, 10});
    for (int i = 0; i < 10; ++i) store.Data(1)[i] = 1000 + i, store.Data(2)[i] = 2000 + i;
    // List 1 moves behind list 2 with room for 235: the store's last place is 254.
    int* more = store.Extend(1, 225);
    for (int i = 0; i < 225; ++i) more[i] = 1010 + i;
    ExpectList(store, 1, 235, 1000);
    // List 2 must move too: packing frees list 1's first room, still 9 places short.
    EXPECT_THROW(store.Append(2, 2010), std::bad_alloc);
    ExpectList(store, 1, 235, 1000);
    ExpectList(store, 2, 10, 2000);
    // Once list 1 is done, packing makes the room.
    store.Release(1);
    store.Append(2, 2010);
    ExpectList(store, 2, 11, 2000);

    ByteStore full;
    EXPECT_NO_THROW(full.Reset(LargeVector<int>{0, 200, 55}));
    ByteStore over;
    EXPECT_THROW(over.Reset(LargeVector<int>{0, 200, 56}), std::bad_alloc);
}

// Lists that all grow an item at a time, as an elimination's columns take their fill-ins:
// every page the store reaches stays resident until the ordering ends, so its room stays
// within twice its items. Room doubled a list and a store twice the lists' room took close
// to four times them.
TEST(ListStore, AStoreOfGrowingListsTakesAtMostTwiceItsItems) {
    ReleaseLargeBlocks();
    constexpr int kLists = 1000, kLength = 64;
    ListStore<int> store;
    store.Reset(LargeVector<int>(kLists + 1, 0));
    for (int length = 1; length <= kLength; ++length)
        for (int list = 1; list <= kLists; ++list) store.Append(list, length);
    for (int list = 1; list <= kLists; list += 97) ASSERT_EQ(store.Data(list)[kLength - 1], kLength) << list;
    // The store's block is kept for reuse once freed: its size is the room it reached.
    store.Free();
    const std::size_t items = std::size_t(kLists) * kLength * sizeof(int);
    EXPECT_GT(KeptLargeBlockBytes(), items);
    EXPECT_LE(KeptLargeBlockBytes(), 2 * items);
    ReleaseLargeBlocks();
}

// Lists growing one by one and many at a time, in no order, while others are released: the
// store moves them, packs them in place and packs them into larger blocks as it grows, and
// every list keeps its items throughout, as a plain list of lists does.
TEST(ListStore, ListsKeepTheirItemsThroughMovesPackingAndGrowth) {
    std::mt19937 rng(62);
    const int count = 300;
    LargeVector<int> lengths(count + 1, 0);
    std::vector<std::vector<int>> expected(count + 1);
    for (int i = 1; i <= count; ++i) lengths[i] = int(rng() % 4);
    ListStore<int> store;
    store.Reset(lengths);
    int next = 0;
    for (int i = 1; i <= count; ++i)
        for (int k = 0; k < lengths[i]; ++k) expected[i].push_back(store.Data(i)[k] = next++);
    std::vector<bool> released(count + 1, false);
    for (int round = 0; round < 20000; ++round) {
        const int list = 1 + int(rng() % count);
        if (released[list]) continue;
        const int kind = int(rng() % 100);
        if (kind == 0) {
            store.Release(list);
            released[list] = true;
            expected[list].clear();
        } else if (kind < 70) {
            store.Append(list, next);
            expected[list].push_back(next++);
        } else {
            const int more = 1 + int(rng() % 9);
            int* added = store.Extend(list, more);
            for (int k = 0; k < more; ++k) expected[list].push_back(added[k] = next++);
        }
    }
    for (int i = 1; i <= count; ++i) {
        if (released[i]) continue;
        ASSERT_EQ(store.Size(i), int(expected[i].size())) << i;
        for (size_t k = 0; k < expected[i].size(); ++k) EXPECT_EQ(store.Data(i)[k], expected[i][k]) << i;
    }
}

TEST(ListStore, PackedFactorsFitAnIntAndNoMore) {
    constexpr uint64_t most = uint64_t(INT32_MAX);
    EXPECT_TRUE(PackedFactorsFit(1000, 500, most - 1500));
    EXPECT_FALSE(PackedFactorsFit(1000, 500, most - 1499));
    EXPECT_FALSE(PackedFactorsFit(0, most + 1, 0));
    // Counts large enough to wrap a sum of 64 bits are refused all the same.
    EXPECT_FALSE(PackedFactorsFit(1, UINT64_MAX, 2));
}

}  // namespace
}  // namespace ob7
