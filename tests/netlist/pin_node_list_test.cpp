#include "netlist/pin_node_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ob7 {
namespace {

std::vector<int> Values(const PinNodeList& list) { return {list.begin(), list.end()}; }

// Lists up to four pins stay in the record, longer ones move to a block of their own:
// each keeps its values through growth, copies and moves.
TEST(PinNodeList, KeepsValuesInlineAndOnTheHeap) {
    for (const std::vector<int>& nodes : {std::vector<int>{}, {7}, {1, 0, 2, 3}, {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}) {
        PinNodeList pushed;
        for (int n : nodes) pushed.push_back(n);
        EXPECT_EQ(pushed, nodes);
        PinNodeList assigned;
        assigned.assign(nodes.begin(), nodes.end());
        EXPECT_EQ(assigned, nodes);
        PinNodeList copy = pushed;
        copy = pushed;
        EXPECT_EQ(copy, nodes);
        PinNodeList moved = std::move(copy);
        EXPECT_EQ(Values(moved), nodes);
        EXPECT_TRUE(copy.empty());
        PinNodeList target{4, 4};
        target = std::move(moved);
        EXPECT_EQ(Values(target), nodes);
    }
}

TEST(PinNodeList, ResizeFillsNewPinsAndKeepsTheOld) {
    PinNodeList list{5, 6};
    list.resize(6, 0);
    EXPECT_EQ(list, (std::vector<int>{5, 6, 0, 0, 0, 0}));
    list.resize(1);
    EXPECT_EQ(list, (std::vector<int>{5}));
    list.assign(3, -1);
    EXPECT_EQ(list, (std::vector<int>{-1, -1, -1}));
    EXPECT_THROW(list.at(3), std::out_of_range);
    list = {};
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ob7
