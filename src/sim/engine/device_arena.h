#pragma once
// Memory of the device records. A load walks a kind's records one after another at every
// Newton iteration; records spread over the heap each cost a cache miss there. So every
// device list takes its records from chunks of its own, side by side in creation order.
// The chunks grow with the records a list has, so that a kind with a few records takes a
// page, not the room of thousands. A chunk goes back once the last of its records is freed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ob7 {

// A record of `bytes` for device list `list` (0..39; 40 for records built without one).
// Throws std::bad_alloc when memory runs out.
void* AllocateDeviceRecord(std::size_t bytes, int list);
// The same, null when memory runs out.
void* TryAllocateDeviceRecord(std::size_t bytes, int list) noexcept;
// Frees a record from AllocateDeviceRecord.
void FreeDeviceRecord(void* record) noexcept;
// Gives back the chunks no record uses any more (the engine does so when an analysis ends).
void ReleaseDeviceChunks();
// Gives the system back the whole pages of each list's newest chunk that lie past its last
// record (a compile does so at its end): a chunk is twice the size of the one before it, so
// the last one is mostly room its list never fills, and the heap around it makes that room
// present as it grows. A record made later writes its pages afresh.
void TrimDeviceChunks() noexcept;

// The device records at one moment: a failed solve puts its records back to a solved
// point (the junction voltages their limiting steps from, their currents and
// conductances) with RestoreDeviceRecords. A list whose records all name the bytes a load
// changes (DeviceInstance::LoadChangedBytes) and lie alone in its own chunks keeps those
// bytes only, taken as 8-byte words: each distinct set of a record's words once (the
// devices of a long chain stand at a few operating points), and of a set only the words
// not zero (many of a record's numbers are zeros in a DC analysis: its charges,
// capacitances and terminal currents); any other chunk is kept whole. Its layout is found at the first keep, and
// again at a keep after records were built or freed; a restore needs the records of the
// last keep.
struct DeviceRecordImage {
    struct Stretch {
        char* at;
        std::size_t bytes;
    };
    std::vector<Stretch> whole;  // chunks kept whole
    std::vector<char> bytes;     // theirs
    uint64_t named = 0;          // lists kept by their records' named bytes
    bool laid_out = false;
    uint64_t record_events = 0;  // the arenas' count of records built and freed at the layout
    std::size_t words = 0;       // of the named records' bytes, in list order
    std::size_t record_count = 0;  // named records
    std::vector<uint32_t> record_set;  // each named record's set of words, in list order
    struct SetAt {
        uint32_t bit, value;  // its first word's bit in nonzero, its first word in values
    };
    std::vector<SetAt> set_at;      // each distinct set of words
    std::vector<uint64_t> nonzero;  // a bit a word of the sets, set where it is not zero
    std::vector<uint64_t> values;   // those words in order
    std::vector<char> check;     // with DeviceImageChecks on: the named lists' records whole
};
void KeepDeviceRecords(DeviceRecordImage& image);
void RestoreDeviceRecords(const DeviceRecordImage& image);

// For tests: with `on`, every keep and restore also compares each named record's bytes
// outside its named stretches and memos with those of the last keep, counting the
// comparisons and the bytes that differed.
struct DeviceImageCheckCounts {
    bool on = false;
    long records = 0, differing_bytes = 0;
};
extern DeviceImageCheckCounts DeviceImageChecks;

}  // namespace ob7
