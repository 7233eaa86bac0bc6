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

// A part's address gives its index back, also after blocks were added behind the ones
// searched before; an address of no part (outside every block, inside a part, or a slot
// of the last block past the list's end, as after a clear) gives -1.
TEST(StablePartList, FindsAPartsIndexByItsAddress) {
    StablePartList<CountedPart> parts;
    for (int count : {1, 64, 65, 300}) {
        while (parts.size() < static_cast<size_t>(count)) parts.emplace_back(static_cast<int>(parts.size()));
        for (int i = 0; i < count; ++i) EXPECT_EQ(parts.IndexOf(&parts[i]), i);
        const CountedPart outside(-1);
        EXPECT_EQ(parts.IndexOf(&outside), -1);
        EXPECT_EQ(parts.IndexOf(reinterpret_cast<const char*>(&parts[0]) + 1), -1);
    }
    const CountedPart* last = &parts.back();
    parts.clear();
    EXPECT_EQ(parts.IndexOf(last), -1);
    parts.emplace_back(0);
    EXPECT_EQ(parts.IndexOf(&parts[0]), 0);
}

}  // namespace
}  // namespace ob7
