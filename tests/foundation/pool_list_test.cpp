/*
 * Drives CPoolList, a doubly linked list whose nodes carry their links in a base class, through
 * adding, deleting and unlinking. Make adds items through the list's own New, and Values walks the
 * chain in both directions, so an order check also tests the count and the links. The insert mode
 * and the record of destroyed values are global, so the fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/pool_list.h"

using namespace ob7;

namespace {

struct Item : PoolNode {
    int value;
};

std::vector<int> destroyed;
void RecordDestroy(PoolNode* node) { destroyed.push_back(static_cast<Item*>(node)->value); }

class PoolListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.Init();
        // The size must cover the whole Item, value included, not just the PoolNode header.
        list.nodeSize = sizeof(Item);
        list.destroy = RecordDestroy;
        destroyed.clear();
    }
    void TearDown() override {
        list.RemoveAll();
        // TearDown also runs after a failed assertion, so mode 1 does not leak into the next test.
        ListInsertMode = 2;
    }
    Item* Make(int value) {
        Item* item = list.New<Item>(1);
        item->value = value;
        return item;
    }
    std::vector<int> Values() const {
        std::vector<int> values;
        int n = 0;
        for (PoolNode* p = list.head; p; p = p->next, ++n)
            values.push_back(static_cast<Item*>(p)->value);
        EXPECT_EQ(n, list.count);
        // The backward links agree with the forward ones.
        std::vector<int> backward;
        for (PoolNode* p = list.tail; p; p = p->previous)
            backward.insert(backward.begin(), static_cast<Item*>(p)->value);
        EXPECT_EQ(values, backward);
        return values;
    }
    CPoolList list;
};

}  // namespace

TEST_F(PoolListTest, AddsAtTheTailOrAtTheHeadInInsertMode1) {
    Make(1);
    Make(2);
    Make(3);
    EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
    list.RemoveAll();
    ListInsertMode = 1;
    Make(1);
    Make(2);
    Make(3);
    EXPECT_EQ(Values(), (std::vector<int>{3, 2, 1}));
}

TEST_F(PoolListTest, Delete) {
    Item* only = Make(1);
    // Delete returns the successor of the deleted node, which is null for the last one.
    EXPECT_EQ(list.Delete(only), nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(destroyed, (std::vector<int>{1}));

    Make(1);
    Item* two = Make(2);
    Make(3);
    EXPECT_EQ(static_cast<Item*>(list.Delete(two))->value, 3);
    EXPECT_EQ(Values(), (std::vector<int>{1, 3}));
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.Delete(nullptr), nullptr);
}

TEST(PoolList, ANodeAlwaysHoldsItsHeader) {
    CPoolList list;
    list.Init();  // the owner forgot the node size
    PoolNode* node = list.NewNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, 3);
    // NewNode has raised the size to at least that of the header, so kind and the links fit.
    EXPECT_GE(list.nodeSize, static_cast<int32_t>(sizeof(PoolNode)));
    list.RemoveAll();
}

TEST_F(PoolListTest, UnlinkKeepsTheNodeAndReturnsItsSuccessor) {
    Make(1);
    Item* two = Make(2);
    Item* three = Make(3);
    EXPECT_EQ(list.Unlink(two), three);
    EXPECT_EQ(Values(), (std::vector<int>{1, 3}));
    // Unlink does not call destroy, so the caller still holds a live node and can link it again.
    EXPECT_TRUE(destroyed.empty());
    list.AddTail(two);
    EXPECT_EQ(Values(), (std::vector<int>{1, 3, 2}));
}
