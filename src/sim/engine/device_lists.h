#pragma once
// The compiled circuit: one list of device records per device kind. The lists are
// module-level and live for the whole program, empty between analyses; the compiler
// fills them, the set-up and load passes and the device models walk them.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "sim/engine/device_arena.h"

namespace ob7 {

// Index of a device list. The numbers are fixed: other code stores them.
enum DeviceListKind : int {
    kCouplingList = 0,
    kBreakpointList = 1,
    kLosslessLineList = 2,
    kResistorList = 3,
    kDisplayLampList = 4,
    kSpiceSourceList = 5,
    kAtoDInterfaceList = 6,
    kLaplaceSourceList = 7,
    kNPortList = 8,
    kConstraintList = 9,
    kVSwitchList = 10,
    kLinearDependentSourceList = 11,
    kAdcList = 12,
    kUserSourceList = 13,
    kPolySourceList = 14,
    kFunctionSourceList = 15,
    kDtoAInterfaceList = 16,
    kSevenSegmentList = 17,
    kSineSourceList = 18,
    kPinDelayList = 19,
    kLaplaceTableSourceList = 20,
    kSampleHoldList = 21,
    kDiodeList = 22,
    kBjtList = 23,
    kInductorList = 24,
    kMagneticCoreList = 25,
    kLogicExpressionList = 26,
    kOpampList = 27,
    kSwitchList = 28,
    kISwitchList = 29,
    kFlipFlopCheckList = 30,
    kTableSourceList = 31,
    kPlaList = 32,
    kGaasfetList = 33,
    kPulseSourceList = 34,
    kCapacitorList = 35,
    kMosfetList = 36,
    kJfetList = 37,
    kDacList = 38,
    kLossyLineList = 39,
    kDeviceListCount = 40
};

// The bytes of a record that a Newton load may change, as stretches from its start: a
// failed solve's records are put back from these alone (DeviceRecordImage). After them,
// the memos: values a load keeps of a function of its voltages, which give the same
// numbers whether or not they are put back. What a record owns is never among them.
struct LoadedBytes {
    struct Stretch {
        uint16_t at, bytes;
    };
    uint16_t record_bytes;
    uint8_t count, memos;
    Stretch stretches[10];
};

// A kind's LoadedBytes told by its record's fields: stretches first, then memos, each from
// a field to the end of another.
class LoadedBytesOf {
  public:
    LoadedBytesOf(const void* record, std::size_t bytes)
        : base_(static_cast<const char*>(record)), b_{static_cast<uint16_t>(bytes), 0, 0, {}} {}
    LoadedBytesOf& Stretch(const void* first, const void* end) { return Add(first, end), ++b_.count, *this; }
    LoadedBytesOf& Memo(const void* first, const void* end) { return Add(first, end), ++b_.memos, *this; }
    operator LoadedBytes() const { return b_; }

  private:
    void Add(const void* first, const void* end) {
        const char* const from = static_cast<const char*>(first);
        b_.stretches[b_.count + b_.memos] = {static_cast<uint16_t>(from - base_),
                                             static_cast<uint16_t>(static_cast<const char*>(end) - from)};
    }
    const char* base_;
    LoadedBytes b_;
};

// Head of every device record. A kind's record derives from it and adds its body;
// whatever the body owns is released by the record's destructor (the list's destroy
// behaviour), so emptying a list never leaks.
struct DeviceInstance {
    virtual ~DeviceInstance() = default;

    // A kind builds its records with `new (kDiodeList) Diode`: each list's records then lie
    // side by side in creation order (device_arena.h), as its load walks them. A record
    // built without a list comes from a shared arena.
    static void* operator new(std::size_t bytes, DeviceListKind list) { return AllocateDeviceRecord(bytes, list); }
    static void* operator new(std::size_t bytes) { return AllocateDeviceRecord(bytes, kDeviceListCount); }
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
        return TryAllocateDeviceRecord(bytes, kDeviceListCount);
    }
    static void operator delete(void* record) noexcept { FreeDeviceRecord(record); }
    static void operator delete(void* record, DeviceListKind) noexcept { FreeDeviceRecord(record); }
    static void operator delete(void* record, const std::nothrow_t&) noexcept { FreeDeviceRecord(record); }

    // The record's own numbers that the non-convergence report prints for a failure of
    // the given kind (the present value, or the junction voltages); returns how many.
    virtual int NonConvergenceValues(int kind, double* values) const { return 0; }
    // An inductor's running number (its branch equation is the node count plus it).
    virtual int InductorNumber() const { return 0; }
    // What a load may change of the record; null: any byte (the whole record is kept).
    virtual const LoadedBytes* LoadChangedBytes() const { return nullptr; }

    DeviceInstance* next = nullptr;  // linked forward only: no list is walked backwards
    int32_t kind = 0;               // the builder's sub-kind or component type
    uint8_t flag_byte0 = 0;         // reference marks (which quantities are wanted)
    uint8_t flag_byte1 = 0;
    void* owning_part = nullptr;    // circuit object or netlist statement it came from
};

// One list head: its records in order, the union of their flag bytes, and the
// non-constant-expression words that the device-expression sweep sets.
struct DeviceList {
    DeviceInstance* first = nullptr;
    DeviceInstance* last = nullptr;
    int32_t count = 0;
    uint8_t flag_byte0 = 0;
    uint8_t flag_byte1 = 0;
    int32_t non_constant_expression = 0;
    int32_t non_constant_sample_expression = 0;  // sample-and-hold list only
    uint32_t changes = 0;  // counts additions and emptyings (DeviceArray rebuilds on a change)

    bool empty() const { return first == nullptr; }
};

extern DeviceList DeviceListTable[kDeviceListCount];

// The 39 device lists in the order of every whole-table operation (list 1, the time
// breakpoints, is not a device list).
extern const int kDeviceListOrder[39];

// OR of every flag byte set since the last clear.
extern uint32_t DeviceMarkUnion;
// OR of the marks of expressions that read the engine-wide power quantities.
extern uint32_t EngineQuantityMarks;

// Takes ownership of a newly built record and links it into its list by the insertion
// mode that every pooled list shares (ListInsertMode: 1 at the head, else at the
// tail). The record's kind word is left as the builder set it.
void AddDevice(DeviceListKind list, DeviceInstance* device);

// Empties the 39 device lists in the fixed order, then list 1, destroying every
// record.
void FreeDeviceLists();

// Reference marks. `list` is the list the device belongs to.
// The mark a run sets on every list while its operating point's device values are kept
// for the report: DC values, which no AC point reads.
constexpr uint32_t kOperatingPointValuesMark = 1;
void SetDeviceFlagByte0(DeviceInstance* device, DeviceListKind list, uint8_t bits);
void SetDeviceFlagByte1(DeviceInstance* device, DeviceListKind list, uint8_t bits);
uint32_t MaskDeviceListFlags(uint32_t mask);
uint32_t SetDeviceListFlags(uint32_t bits);

// Walks a list with the record's own type: for (auto* r : DevicesOf<Diode>(kDiodeList)).
template <class T>
class DevicesOf {
public:
    explicit DevicesOf(DeviceListKind list) : head_(DeviceListTable[list].first) {}
    struct iterator {
        DeviceInstance* at;
        T* operator*() const { return static_cast<T*>(at); }
        iterator& operator++() { at = at->next; return *this; }
        bool operator!=(const iterator& other) const { return at != other.at; }
    };
    iterator begin() const { return {head_}; }
    iterator end() const { return {nullptr}; }

private:
    DeviceInstance* head_;
};

// A list's records in list order, as an array for the loads: walking links, the next
// record's address comes only with the present record from memory; from an array the
// processor fetches many records at once. Gathered again when the list has changed.
template <class T>
class DeviceArray {
public:
    explicit DeviceArray(DeviceListKind list) : list_(list) {}
    const std::vector<T*>& Records() {
        const DeviceList& list = DeviceListTable[list_];
        if (gathered_ && changes_ == list.changes && records_.size() == std::size_t(list.count)) return records_;
        std::vector<T*>().swap(records_);
        records_.reserve(std::size_t(list.count));
        for (T* record : DevicesOf<T>(list_)) records_.push_back(record);
        changes_ = list.changes;
        gathered_ = true;
        return records_;
    }

private:
    DeviceListKind list_;
    bool gathered_ = false;
    uint32_t changes_ = 0;
    std::vector<T*> records_;
};

}  // namespace ob7
