#pragma once
// The lossless transmission line (device list 2, TRN model without a length): each port
// is ZO in series with a voltage source, and each source carries the wave that left the
// other port TD earlier. The line stamps its two ZO conductances; its port sources are
// loaded with the independent sources, from a history of past port waves that grows by
// one entry per accepted time point and loses its oldest ones.

#include <cstddef>
#include <vector>

#include "sim/devices/time_breakpoints.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

struct AcKindHandler;
struct DeviceKindHandler;
struct ModelParams;

// TRN model slots read here.
enum TrnSlot : int { kTrnZo, kTrnTd };

struct TLineHistoryEntry {
    double time = 0;
    double wave1 = 0, wave2 = 0;  // the waves at the ports TD before `time`
};

// The entries in time order, in one block: the front entries dropped stay in it until
// they are as many as the live ones, and then go together.
class TLineHistory {
public:
    size_t size() const { return entries_.size() - first_; }
    bool empty() const { return entries_.size() == first_; }
    const TLineHistoryEntry* begin() const { return entries_.data() + first_; }
    const TLineHistoryEntry* end() const { return entries_.data() + entries_.size(); }
    const TLineHistoryEntry& operator[](size_t i) const { return entries_[first_ + i]; }
    const TLineHistoryEntry& back() const { return entries_.back(); }
    void push_back(const TLineHistoryEntry& e) { entries_.push_back(e); }
    void pop_front() {
        if (++first_ >= kDropAtLeast && first_ >= size()) {
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(first_));
            first_ = 0;
        }
    }
    void clear() {
        entries_.clear();
        first_ = 0;
    }

private:
    static constexpr size_t kDropAtLeast = 64;
    std::vector<TLineHistoryEntry> entries_;
    size_t first_ = 0;
};

struct TLine : DeviceInstance {
    ModelParams* model = nullptr;
    int p1n = 0, p1p = 0, p2n = 0, p2p = 0;  // port nodes
    int n1 = 0, n2 = 0;                      // internal nodes behind ZO
    double td = 0;
    double wave1 = 0, slope1 = 0;  // last wave at port 1 and its slope
    double wave2 = 0, slope2 = 0;
    double value1 = 0, value2 = 0;  // present values of the port-1 and port-2 sources
    int branch1 = 0, branch2 = 0;
    TLineHistory history;
};

TLine* AddTLine(ModelParams* model, int p1p, int p1n, int p2p, int p2n, int n1, int n2);

// The wave leaving a port: its voltage plus ZO times the current into it.
double PortWave(int positive, int negative, int internal);

// Appends the waves of the present solution for time t: 0, 15002, or the breakpoint
// request's error.
int AppendTLineHistory(TLine& line, double t);
// Before the first step: the maximum step falls to half the smallest delay, and every
// history starts with the waves of the operating point.
int InitTLineHistories(double* max_step);
// After an accepted point: of the entries in the past the last two stay, and the waves
// of now are kept for now plus TD.
int UpdateTLineHistories();
void ClearTLineHistories();
// The port sources' values at the present time, interpolated in the histories.
void EvaluateTLineSources();

int SetupTLines();
int LoadTLines();
int SetupTLinePorts();
int LoadTLinePorts();
// Small signal: the ZO conductances and the port sources as the other port's wave
// delayed by the phase e^(-j w TD).
int AcLoadTLines();

extern const DeviceKindHandler kTLineKind;
extern const DeviceKindHandler kTLinePortKind;
extern const AcKindHandler kTLineAcKind;

}  // namespace ob7
