/*
 * Owns the heads of the circuit's record lists, links records in, destroys them and maintains
 * their reference marks. Marks are ORed at three levels, the record, its list head and
 * DeviceMarkUnion, so a mark set through the setters here shows at all three. Emptying a list
 * leaves its head's marks and the union as they are.
 */
#include "sim/engine/device_lists.h"

#include "foundation/pool_list.h"

namespace ob7 {

DeviceList DeviceListTable[kDeviceListCount];

const int kDeviceListOrder[39] = {3,  35, 24, 22, 18, 0,  23, 36, 37, 27, 8,  34, 11,
                                  7,  15, 31, 20, 28, 2,  13, 25, 33, 10, 29, 14, 5,
                                  6,  16, 26, 19, 39, 30, 9,  17, 4,  21, 32, 12, 38};

uint32_t DeviceMarkUnion = 0;
uint32_t EngineQuantityMarks = 0;

namespace {
void EmptyList(DeviceList& list) {
    DeviceInstance* record = list.first;
    while (record) {
        DeviceInstance* next = record->next;
        delete record;
        record = next;
    }
    list.first = list.last = nullptr;
    list.count = 0;
    // Counted even if the list was empty: refilled to the same count, it would otherwise look
    // unchanged to a DeviceArray still holding freed records.
    ++list.changes;
}

// Table order, so the breakpoint list is included.
template <class F>
void ForEveryHeadAndRecord(F&& apply) {
    for (DeviceList& list : DeviceListTable) {
        apply(list.flag_byte0, list.flag_byte1);
        for (DeviceInstance* r = list.first; r; r = r->next) apply(r->flag_byte0, r->flag_byte1);
    }
}
}  // namespace

void AddDevice(DeviceListKind kind, DeviceInstance* device) {
    DeviceList& list = DeviceListTable[kind];
    // Adding A, B, C gives C, B, A in mode 1, otherwise A, B, C.
    if (ListInsertMode == 1) {
        device->next = list.first;
        if (!list.first) list.last = device;
        list.first = device;
    } else {
        device->next = nullptr;
        if (list.last) list.last->next = device; else list.first = device;
        list.last = device;
    }
    ++list.count;
    ++list.changes;
}

void FreeDeviceLists() {
    for (int kind : kDeviceListOrder) EmptyList(DeviceListTable[kind]);
    EmptyList(DeviceListTable[kBreakpointList]);
}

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

uint32_t MaskDeviceListFlags(uint32_t mask) {
    ForEveryHeadAndRecord([mask](uint8_t& b0, uint8_t& b1) {
        b0 &= static_cast<uint8_t>(mask);
        b1 &= static_cast<uint8_t>(mask);
    });
    // Masked, not gathered again from the records, so it may keep bits that no record carries.
    DeviceMarkUnion &= mask;
    return DeviceMarkUnion;
}

// Only the low eight bits reach the flag bytes: 0x101 sets 0x01 there but 0x101 in the union.
uint32_t SetDeviceListFlags(uint32_t bits) {
    ForEveryHeadAndRecord([bits](uint8_t& b0, uint8_t& b1) {
        b0 |= static_cast<uint8_t>(bits);
        b1 |= static_cast<uint8_t>(bits);
    });
    DeviceMarkUnion |= bits;
    return DeviceMarkUnion;
}

}  // namespace ob7
