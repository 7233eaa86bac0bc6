#include "sim/engine/noise_sources.h"

#include <cfenv>
#include <cmath>
#include <new>

#include "foundation/message_codes.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

NoiseSelection Noise;
NoiseSourceTable NoiseSources;

void SizeNoiseRoom(size_t size) { NoiseSources.room.resize(size); }

void AddShotFlickerNoise(int a, int b, double s0, double kf, double x, double f, double ef) {
    const double flicker = ef == 1.0 ? kf * x / f : kf * x / std::pow(f, ef);
    AddNoiseSource(a, b, std::sqrt(s0 + flicker));
}

int AllocNoiseTables() {
    if (!Noise.flag) return 0;
    const DeviceList* lists = DeviceListTable;
    const size_t capacity =
        1 + lists[kResistorList].count + lists[kSwitchList].count + lists[kVSwitchList].count +
        lists[kISwitchList].count + lists[kFunctionSourceList].count +
        3 * (lists[kDiodeList].count + lists[kJfetList].count + lists[kGaasfetList].count) +
        5 * (lists[kBjtList].count + lists[kMosfetList].count);
    try {
        NoiseSources.used = 0;
        NoiseSources.kept = -1;
        NoiseSources.room.clear();
        SizeNoiseRoom(capacity);
    } catch (const std::bad_alloc&) {
        FreeNoiseTables();
        return kMsgInsufficientMemory;
    }
    return 0;
}

void FreeNoiseTables() {
    std::vector<NoiseSource>().swap(NoiseSources.room);
    NoiseSources.used = 0;
    NoiseSources.kept = -1;
    ForgetOutputNoise();
}

int AssembleNoiseSources(double f) {
    if (!(f > 0)) f = 1e-6;
    if (!Noise.flag) return 0;
    NoiseSources.used = 0;
    ForgetOutputNoise();
    return AddDeviceNoiseSources(f);
}

namespace {

// Deep in a long ladder the gain from a source to the output lies below the smallest
// double: such terms round to zero, which is what they are worth beside the others, and
// the underflow they raise is no fault of the circuit (an output expression reading the
// noise would stop on it).
class UnderflowForgiven {
public:
    UnderflowForgiven() : raised_before_(std::fetestexcept(FE_UNDERFLOW) != 0) {}
    ~UnderflowForgiven() {
        if (!raised_before_) std::feclearexcept(FE_UNDERFLOW);
    }
    UnderflowForgiven(const UnderflowForgiven&) = delete;
    UnderflowForgiven& operator=(const UnderflowForgiven&) = delete;

private:
    bool raised_before_;
};

}  // namespace

double OutputNoise() {
    if (NoiseSources.output_noise_known) return NoiseSources.output_noise;
    const UnderflowForgiven forgiven;
    const double* z = AcSolution.data();
    double sum = 0;
    for (int i = 0; i < NoiseSources.used; ++i) {
        const NoiseSource& s = NoiseSources.room[static_cast<size_t>(i)];
        const std::complex<double> v{z[2 * s.node_a] - z[2 * s.node_b], z[2 * s.node_a + 1] - z[2 * s.node_b + 1]};
        sum += std::norm(v) * s.density * s.density;
    }
    if (!(sum > 0)) sum = 1e-50;
    NoiseSources.output_noise = std::sqrt(sum);
    NoiseSources.output_noise_known = true;
    return NoiseSources.output_noise;
}

void NoteNoiseInputSource(int positive, int negative, int branch, bool voltage, std::complex<double> x) {
    if (!Noise.flag || positive != Noise.input_plus || negative != Noise.input_minus) return;
    if (voltage) {
        Noise.input_excitation.emplace_back(branch, x);
    } else {
        Noise.input_excitation.emplace_back(positive, -x);
        Noise.input_excitation.emplace_back(negative, x);
    }
}

double InputNoise() {
    const UnderflowForgiven forgiven;
    double gain = 0;
    if (!Noise.input_excitation.empty()) {
        std::complex<double> transfer = 0;
        for (const auto& [n, e] : Noise.input_excitation)
            if (n > 0 && n <= EquationCount) transfer += e * AcNodeValue(n);
        gain = std::abs(transfer);
    } else {
        const int equations = static_cast<int>(SavedExcitation.size() / 2) - 1;
        for (int n = 1; n <= equations && n <= EquationCount; ++n) {
            const std::complex<double> e{SavedExcitation[2 * n], SavedExcitation[2 * n + 1]};
            gain += std::abs(e * AcNodeValue(n));
        }
    }
    const double magnitude = Noise.input_magnitude != 0 ? Noise.input_magnitude : 1.0;
    gain /= magnitude;
    // The gain counts as at least 1e-30. Held to that only where it reached zero, the input
    // noise of a deep ladder leapt by hundreds of decades as the gain fell towards the
    // smallest double, then dropped back by as many where it underflowed.
    if (gain < 1e-30) gain = 1e-30;
    return OutputNoise() / gain;
}

}  // namespace ob7
