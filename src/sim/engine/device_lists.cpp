#include "sim/engine/device_lists.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/pool_list.h"

namespace ob7 {

DeviceList DeviceListTable[kDeviceListCount];

const int kDeviceListOrder[39] = {3,  35, 24, 22, 18, 0,  23, 36, 37, 27, 8,  34, 11,
                                  7,  15, 31, 20, 28, 2,  13, 25, 33, 10, 29, 14, 5,
                                  6,  16, 26, 19, 39, 30, 9,  17, 4,  21, 32, 12, 38};

uint32_t DeviceMarkUnion = 0;
uint32_t EngineQuantityMarks = 0;

namespace {
void (*unlink_hook)() = nullptr;

// The records of one size: chunks handed out in order, a free list of records given back,
// and how many are in use; when none is, the chunks go, so the next circuit's records are
// laid out in order again.
struct RecordPool {
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* next = nullptr;
    std::byte* end = nullptr;
    void* free_list = nullptr;
    std::size_t in_use = 0;
};

std::unordered_map<std::size_t, RecordPool>& RecordPools() {
    static std::unordered_map<std::size_t, RecordPool> pools;
    return pools;
}

// Every record starts on the alignment of the general allocator.
std::size_t PooledSize(std::size_t size) {
    constexpr std::size_t a = alignof(std::max_align_t);
    return (size + a - 1) / a * a;
}

void EmptyList(DeviceList& list) {
    DeviceInstance* record = list.first;
    while (record) {
        DeviceInstance* next = record->next;
        delete record;
        record = next;
    }
    list.first = list.last = nullptr;
    list.count = 0;
}

template <class F>
void ForEveryHeadAndRecord(F&& apply) {
    for (DeviceList& list : DeviceListTable) {
        apply(list.flag_byte0, list.flag_byte1);
        for (DeviceInstance* r = list.first; r; r = r->next) apply(r->flag_byte0, r->flag_byte1);
    }
}
}  // namespace

void* DeviceInstance::operator new(std::size_t size) {
    size = PooledSize(size);
    RecordPool& pool = RecordPools()[size];
    ++pool.in_use;
    if (void* record = pool.free_list) {
        pool.free_list = *static_cast<void**>(record);
        return record;
    }
    if (pool.next == pool.end) {
        const std::size_t count = std::max<std::size_t>(16, (std::size_t(64) << 10) / size);
        try {
            std::unique_ptr<std::byte[]> chunk(new std::byte[size * count]);
            pool.chunks.push_back(std::move(chunk));
        } catch (...) {
            --pool.in_use;
            throw;
        }
        pool.next = pool.chunks.back().get();
        pool.end = pool.next + size * count;
    }
    void* record = pool.next;
    pool.next += size;
    return record;
}

void* DeviceInstance::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void DeviceInstance::operator delete(void* record, std::size_t size) noexcept {
    if (!record) return;
    auto found = RecordPools().find(PooledSize(size));
    if (found == RecordPools().end()) return;
    RecordPool& pool = found->second;
    if (--pool.in_use == 0) {
        pool = RecordPool{};
        return;
    }
    *static_cast<void**>(record) = pool.free_list;
    pool.free_list = record;
}

void AddDevice(DeviceListKind kind, DeviceInstance* device) {
    DeviceList& list = DeviceListTable[kind];
    if (ListInsertMode == 1) {
        device->previous = nullptr;
        device->next = list.first;
        if (list.first) list.first->previous = device; else list.last = device;
        list.first = device;
    } else {
        device->next = nullptr;
        device->previous = list.last;
        if (list.last) list.last->next = device; else list.first = device;
        list.last = device;
    }
    ++list.count;
}

void FreeDeviceLists() {
    for (int kind : kDeviceListOrder) EmptyList(DeviceListTable[kind]);
    EmptyList(DeviceListTable[kBreakpointList]);
    if (unlink_hook) unlink_hook();
}

DeviceInstance* FindDeviceBySource(int number) {
    for (DeviceInstance* r = DeviceListTable[kInductorList].first; r; r = r->next)
        if (r->InductorNumber() == number) return r;
    return nullptr;
}

void SetDeviceUnlinkHook(void (*unlink_all)()) { unlink_hook = unlink_all; }

void SetDeviceFlagByte0(DeviceInstance* device, DeviceListKind list, uint8_t bits) {
    device->flag_byte0 |= bits;
    DeviceListTable[list].flag_byte0 |= bits;
    DeviceMarkUnion |= bits;
}

void SetDeviceFlagByte1(DeviceInstance* device, DeviceListKind list, uint8_t bits) {
    device->flag_byte1 |= bits;
    DeviceListTable[list].flag_byte1 |= bits;
    DeviceMarkUnion |= bits;
}

void ClearDeviceListFlags() {
    ForEveryHeadAndRecord([](uint8_t& b0, uint8_t& b1) { b0 = b1 = 0; });
    DeviceMarkUnion = 0;
    EngineQuantityMarks = 0;
}

uint32_t MaskDeviceListFlags(uint32_t mask) {
    ForEveryHeadAndRecord([mask](uint8_t& b0, uint8_t& b1) {
        b0 &= static_cast<uint8_t>(mask);
        b1 &= static_cast<uint8_t>(mask);
    });
    DeviceMarkUnion &= mask;
    return DeviceMarkUnion;
}

uint32_t SetDeviceListFlags(uint32_t bits) {
    ForEveryHeadAndRecord([bits](uint8_t& b0, uint8_t& b1) {
        b0 |= static_cast<uint8_t>(bits);
        b1 |= static_cast<uint8_t>(bits);
    });
    DeviceMarkUnion |= bits;
    return DeviceMarkUnion;
}

}  // namespace ob7
