// Device records: a list's records side by side in creation order whatever other lists
// build in between, their memory used again once they are all freed, records of any size,
// and the load's array of a list following every change of the list; a chunk's pages
// made present a step ahead of its records, never the whole chunk for a few records; a
// kind with a few records taking a page.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/residency.h"
#include "foundation/memory.h"
#include "foundation/pool_list.h"
#include "sim/engine/device_lists.h"

namespace ob7 {
namespace {

struct SmallRecord : DeviceInstance {
    double value = 1;
};
struct OddRecord : DeviceInstance {
    char bytes[37] = {};
};
struct HugeRecord : DeviceInstance {
    char bytes[600000] = {};  // larger than a chunk
};
struct WideRecord : DeviceInstance {
    alignas(16) double pair[2] = {};  // a member that needs 16-byte alignment
};

// A record that names the bytes its load changes: `loaded` alone, and `memo` as a memo.
struct NamedRecord : DeviceInstance {
    double fixed = 3, loaded = 4, memo = 5, also_fixed = 6;
    const LoadedBytes* LoadChangedBytes() const override {
        static const LoadedBytes bytes = [this] {
            const auto at = [this](const void* p) {
                return static_cast<uint16_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(this));
            };
            return LoadedBytes{sizeof(NamedRecord), 1, 1, {{at(&loaded), 8}, {at(&memo), 8}}};
        }();
        return &bytes;
    }
};

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
// The room a record takes in its chunk: its size rounded up to 8 bytes.
constexpr std::size_t RecordStep(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

class DeviceArena : public ::testing::Test {
protected:
    void SetUp() override { FreeDeviceLists(); }
    void TearDown() override {
        FreeDeviceLists();
        ReleaseDeviceChunks();
    }
};

TEST_F(DeviceArena, ListRecordsLieSideBySideInCreationOrder) {
    std::vector<DeviceInstance*> resistors;
    for (int k = 0; k < 5000; ++k) {
        auto* r = new (kResistorList) SmallRecord;
        AddDevice(kResistorList, r);
        resistors.push_back(r);
        AddDevice(kCapacitorList, new (kCapacitorList) OddRecord);
    }
    // Every step but the few into a fresh chunk is the record's size, rounded up to 8
    // bytes: not to the 16 that any member might need.
    constexpr std::size_t size = RecordStep(sizeof(SmallRecord));
    static_assert(size % 16 != 0);
    int steps = 0, jumps = 0;
    for (std::size_t k = 1; k < resistors.size(); ++k) {
        const std::uintptr_t step = Address(resistors[k]) - Address(resistors[k - 1]);
        if (step == size) ++steps; else ++jumps;
    }
    EXPECT_EQ(steps + jumps, 4999);
    // The chunks grow from a page to 256 KiB: 320 KiB of records take seven.
    EXPECT_LE(jumps, 7);
    for (DeviceInstance* r = DeviceListTable[kCapacitorList].first; r; r = r->next)
        EXPECT_EQ(Address(r) % 8, 0u);
}

TEST_F(DeviceArena, RecordsOfMembersAlignedTo16StartOn16) {
    // Records of 8 bytes past a multiple of 16 between them leave every other start at 8.
    for (int k = 0; k < 200; ++k) {
        AddDevice(kSwitchList, new (kSwitchList) SmallRecord);
        auto* wide = new (kSwitchList) WideRecord;
        AddDevice(kSwitchList, wide);
        EXPECT_EQ(Address(wide) % 16, 0u);
        EXPECT_EQ(Address(wide->pair) % alignof(WideRecord), 0u);
    }
}

TEST_F(DeviceArena, FreedRecordsGiveTheirMemoryToTheNext) {
    auto* first = new (kDiodeList) SmallRecord;
    AddDevice(kDiodeList, first);
    AddDevice(kDiodeList, new (kDiodeList) SmallRecord);
    const std::uintptr_t at = Address(first);
    FreeDeviceLists();
    auto* again = new (kDiodeList) SmallRecord;
    EXPECT_EQ(Address(again), at);
    delete again;
}

TEST_F(DeviceArena, RecordsOfEverySizeAndRoad) {
    // Too large for a chunk: a block of its own, usable in full.
    auto* huge = new (kMosfetList) HugeRecord;
    std::memset(huge->bytes, 0x5A, sizeof huge->bytes);
    AddDevice(kMosfetList, huge);
    auto* small = new (kMosfetList) SmallRecord;
    AddDevice(kMosfetList, small);
    EXPECT_EQ(static_cast<HugeRecord*>(DeviceListTable[kMosfetList].first)->bytes[599999], 0x5A);
    EXPECT_EQ(small->value, 1);
    // Built without a list, or without throwing, or held by a smart pointer.
    auto plain = std::make_unique<OddRecord>();
    auto* quiet = new (std::nothrow) SmallRecord;
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->value, 1);
    delete quiet;
    plain.reset();
}

// An image puts back the named bytes of a list whose records all name them and lie
// alone in its chunks, and every byte of any other chunk; the check counts a change
// outside the named bytes and memos; a record built since the last keep is kept too.
TEST_F(DeviceArena, ImagePutsBackNamedBytesAndWholeChunks) {
    std::vector<NamedRecord*> named;
    for (int k = 0; k < 300; ++k) {  // over more than one chunk
        named.push_back(new (kMosfetList) NamedRecord);
        named.back()->loaded = k;
        AddDevice(kMosfetList, named.back());
    }
    // A named record beside one outside any list, and an unnamed kind.
    auto* mixed = new (kDiodeList) NamedRecord;
    AddDevice(kDiodeList, mixed);
    auto* stray = new (kDiodeList) SmallRecord;
    auto* plain = new (kResistorList) SmallRecord;
    AddDevice(kResistorList, plain);
    // A named list whose chunk holds a record of another list.
    auto* capacitor = new (kCapacitorList) NamedRecord;
    AddDevice(kCapacitorList, capacitor);
    auto* foreign = new (kCapacitorList) NamedRecord;
    AddDevice(kInductorList, foreign);

    DeviceImageChecks = {true, 0, 0};
    DeviceRecordImage image;
    KeepDeviceRecords(image);
    // Only the MOSFET list is kept by its named bytes: the rest whole.
    EXPECT_EQ(image.named, uint64_t(1) << kMosfetList);
    EXPECT_LT(image.words, 300 * sizeof(NamedRecord) / 8 / 2);
    EXPECT_GT(image.whole.size(), 0u);
    for (NamedRecord* r : named) r->loaded = -1, r->memo = -1;
    mixed->fixed = mixed->loaded = -1;
    stray->value = plain->value = -1;
    foreign->fixed = -1;
    RestoreDeviceRecords(image);
    for (int k = 0; k < 300; ++k) {
        EXPECT_EQ(named[k]->loaded, k);
        EXPECT_EQ(named[k]->memo, -1);  // a memo is left as the load made it
    }
    EXPECT_EQ(mixed->fixed, 3);
    EXPECT_EQ(mixed->loaded, 4);
    EXPECT_EQ(stray->value, 1);
    EXPECT_EQ(plain->value, 1);
    EXPECT_EQ(foreign->fixed, 3);
    EXPECT_EQ(DeviceImageChecks.records, 300);
    EXPECT_EQ(DeviceImageChecks.differing_bytes, 0);
    // A kept point again, then a byte outside the named ones changed: the check counts it.
    named[7]->loaded = 70;
    KeepDeviceRecords(image);
    named[7]->also_fixed = -1;
    named[7]->loaded = 0;
    RestoreDeviceRecords(image);
    EXPECT_EQ(named[7]->loaded, 70);
    EXPECT_GT(DeviceImageChecks.differing_bytes, 0);
    DeviceImageChecks = {};
    // A record built after the layout: the next keep lays the image out again.
    auto* later = new (kMosfetList) NamedRecord;
    AddDevice(kMosfetList, later);
    later->loaded = 9;
    KeepDeviceRecords(image);
    later->loaded = named[0]->loaded = -1;
    RestoreDeviceRecords(image);
    EXPECT_EQ(later->loaded, 9);
    EXPECT_EQ(named[0]->loaded, 0);
    delete stray;
}

TEST_F(DeviceArena, ImageKeepsEachDistinctSetOfWordsOnce) {
    // Records at a few operating points, as the stages of a long chain stand: the image
    // holds each distinct set of named words once, and every record gets its own back.
    struct Case {
        int records, period;  // record k's loaded word is k % period
    };
    const Case cases[] = {{300, 1}, {300, 2}, {300, 7}, {257, 300}, {40, 3}};
    for (const Case& c : cases) {
        FreeDeviceLists();
        std::vector<NamedRecord*> records;
        for (int k = 0; k < c.records; ++k) {
            records.push_back(new (kMosfetList) NamedRecord);
            records.back()->loaded = k % c.period;
            AddDevice(kMosfetList, records.back());
        }
        // -0 and +0 are different words.
        if (c.period == 1) records[5]->loaded = -0.0;
        const int distinct = std::min(c.records, c.period) + (c.period == 1 ? 1 : 0);
        DeviceRecordImage image;
        KeepDeviceRecords(image);
        EXPECT_EQ(image.set_at.size(), static_cast<std::size_t>(distinct)) << c.records << " " << c.period;
        EXPECT_LE(image.values.size(), static_cast<std::size_t>(distinct));
        std::vector<double> kept;
        for (NamedRecord* r : records) kept.push_back(r->loaded), r->loaded = 99;
        RestoreDeviceRecords(image);
        for (int k = 0; k < c.records; ++k) {
            EXPECT_EQ(std::memcmp(&records[k]->loaded, &kept[k], sizeof(double)), 0) << k;
            EXPECT_EQ(records[k]->fixed, 3);
        }
        // Kept again after the records moved apart: the sets follow.
        for (int k = 0; k < c.records; ++k) records[k]->loaded = k;
        KeepDeviceRecords(image);
        EXPECT_EQ(image.set_at.size(), static_cast<std::size_t>(c.records));
        for (NamedRecord* r : records) r->loaded = -1;
        RestoreDeviceRecords(image);
        for (int k = 0; k < c.records; ++k) EXPECT_EQ(records[k]->loaded, k);
    }
}

TEST_F(DeviceArena, LoadArrayFollowsTheList) {
    DeviceArray<SmallRecord> array(kResistorList);
    EXPECT_TRUE(array.Records().empty());
    std::vector<SmallRecord*> made;
    for (int k = 0; k < 3; ++k) {
        made.push_back(new (kResistorList) SmallRecord);
        AddDevice(kResistorList, made.back());
    }
    EXPECT_EQ(array.Records(), made);
    // Added at the head while the insertion mode says so: the array keeps the list's order.
    ListInsertMode = 1;
    auto* head = new (kResistorList) SmallRecord;
    AddDevice(kResistorList, head);
    ListInsertMode = 2;
    made.insert(made.begin(), head);
    EXPECT_EQ(array.Records(), made);
    // Emptied and built again (the same addresses come back): gathered anew.
    FreeDeviceLists();
    EXPECT_TRUE(array.Records().empty());
    auto* fresh = new (kResistorList) SmallRecord;
    AddDevice(kResistorList, fresh);
    ASSERT_EQ(array.Records().size(), 1u);
    EXPECT_EQ(array.Records()[0], fresh);
}

TEST_F(DeviceArena, AKindWithFewRecordsTakesAPage) {
    // A circuit of many kinds with a few records each: a page or two of heap a kind, not
    // a chunk sized for thousands.
    const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    const DeviceListKind kinds[] = {kResistorList, kCapacitorList, kInductorList, kDiodeList, kBjtList,
                                    kMosfetList,   kJfetList,      kSwitchList,   kOpampList, kGaasfetList};
    for (DeviceListKind kind : kinds)
        for (int k = 0; k < 3; ++k) AddDevice(kind, new (kind) SmallRecord);
    const std::size_t taken = mallinfo2().uordblks + mallinfo2().hblkhd - before;
    EXPECT_LE(taken, std::size(kinds) * (8u << 10));
    for (DeviceListKind kind : kinds) EXPECT_EQ(DeviceListTable[kind].count, 3);
}

TEST_F(DeviceArena, PagesArePresentAStepAheadOfTheRecords) {
    // As the program runs: chunks are mappings of their own, fresh when made. Earlier
    // tests' freed heap room is given back, so that a chunk made in it starts unresident.
    MapLargeHeapBlocksApart();
    ReleaseDeviceChunks();
    malloc_trim(0);
    // The first chunks are small heap blocks; records of 300 KiB reach one of the largest
    // size, a mapping of its own.
    constexpr std::size_t size = RecordStep(sizeof(SmallRecord));
    DeviceInstance* first = nullptr;
    for (std::size_t made = 0, last = 0; made < (300 << 10); made += size) {
        auto* r = new (kResistorList) SmallRecord;
        AddDevice(kResistorList, r);
        if (last && Address(r) != last + size) first = r;
        last = Address(r);
    }
    ASSERT_NE(first, nullptr);
    // A fresh chunk: the records' steps are resident, the room far beyond them is not.
    const std::vector<bool> near = Residency(Address(first), 16 << 10);
    if (near.empty()) GTEST_SKIP() << "no way to make a range present here";
    EXPECT_EQ(std::count(near.begin(), near.end(), false), 0);
    const std::vector<bool> far = Residency(Address(first) + (128 << 10), 64 << 10);
    EXPECT_EQ(std::count(far.begin(), far.end(), true), 0);
    // Records of 100 KiB in all reach past the first steps: those are resident too.
    for (DeviceInstance* r = first; Address(r) < Address(first) + (100 << 10);) {
        r = new (kResistorList) SmallRecord;
        AddDevice(kResistorList, r);
    }
    const std::vector<bool> filled = Residency(Address(first), 100 << 10);
    EXPECT_EQ(std::count(filled.begin(), filled.end(), false), 0);
}

}  // namespace
}  // namespace ob7
