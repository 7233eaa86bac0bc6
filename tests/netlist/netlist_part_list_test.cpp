#include "netlist/netlist_part_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ob7 {
namespace {

// Counts the parts alive, so that a clear that skips a destructor (or runs one twice) shows.
struct CountedPart {
    explicit CountedPart(int n) : number(n), name("P" + std::to_string(n)) { ++alive; }
    CountedPart(const CountedPart& other) : number(other.number), name(other.name) { ++alive; }
    ~CountedPart() { --alive; }
    int number;
    std::string name;
    static inline int alive = 0;
};

// Parts across several blocks keep their addresses and their order while more are added,
// and a clear destroys each one once; the list is then filled again in the same blocks.
TEST(StablePartList, KeepsAddressesAndOrderAcrossBlocks) {
    for (int count : {0, 1, 63, 64, 65, 200}) {
        {
            StablePartList<CountedPart> parts;
            for (int round = 0; round < 2; ++round) {
                std::vector<const CountedPart*> addresses;
                for (int i = 0; i < count; ++i) addresses.push_back(&parts.emplace_back(i));
                ASSERT_EQ(parts.size(), static_cast<size_t>(count));
                EXPECT_EQ(CountedPart::alive, count);
                for (int i = 0; i < count; ++i) {
                    EXPECT_EQ(&parts[i], addresses[i]);
                    EXPECT_EQ(parts[i].name, "P" + std::to_string(i));
                }
                const StablePartList<CountedPart>& view = parts;
                EXPECT_EQ(view.end() - view.begin(), count);
                EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](const CountedPart& p) { return p.number % 2 == 0; }),
                          (count + 1) / 2);
                if (count) {
                    EXPECT_EQ(parts.back().number, count - 1);
                }
                parts.clear();
                EXPECT_TRUE(parts.empty());
                EXPECT_EQ(CountedPart::alive, 0);
            }
            parts.push_back(CountedPart(7));
        }
        EXPECT_EQ(CountedPart::alive, 0);
    }
}

}  // namespace
}  // namespace ob7
