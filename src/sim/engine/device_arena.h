#pragma once
// Memory of the device records. A load walks a kind's records one after another at every
// Newton iteration; records spread over the heap each cost a cache miss there. So every
// device list takes its records from chunks of its own, side by side in creation order.
// The chunks grow with the records a list has, so that a kind with a few records takes a
// page, not the room of thousands. A chunk goes back once the last of its records is freed.

#include <cstddef>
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

// The bytes of every device record at one moment: a failed solve puts its records back
// to a solved point (the junction voltages their limiting steps from, their currents and
// conductances) with RestoreDeviceRecords. Valid while no record is built or freed; a
// load changes its record's numbers only, never what the record owns.
struct DeviceRecordImage {
    struct Stretch {
        char* at;
        std::vector<char> bytes;
    };
    std::vector<Stretch> stretches;
};
void KeepDeviceRecords(DeviceRecordImage& image);
void RestoreDeviceRecords(const DeviceRecordImage& image);

}  // namespace ob7
