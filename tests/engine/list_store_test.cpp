// The ordering's list store: lists keep their items through growth and packing, and a store
// that would pass its largest place fails as memory running out instead of wrapping. A
// one-byte place shows the boundary that four bytes hold for the ordering.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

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
    // List 2 must move too: packing frees list 1's first room, still 14 places short.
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
