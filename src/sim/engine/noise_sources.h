#pragma once
// Noise: the selection of a noise run and the table of noise current sources that the
// devices fill at every frequency point.
//
// In noise mode the AC matrix is built transposed and excited by a unit current at the
// noise output, so the AC solution Z(n) is the transfer impedance from a current
// injected at equation n to the output voltage. Every noisy device kind adds its noise
// current densities (A/sqrt(Hz)) between node pairs; the output noise is then
// sqrt(sum |Z(a) - Z(b)|^2 density^2).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace ob7 {

// Physical constants of the noise densities.
inline constexpr double kNoiseBoltzmann = 1.3806226e-23;      // J/K
inline constexpr double kNoiseElectronCharge = 1.6021918e-19; // C
inline constexpr double kNoiseTwoQ = 3.2043836e-19;
inline constexpr double kZeroCelsius = 273.15;

struct NoiseSelection {
    int flag = 0;              // the run is a noise run
    int output_plus = 0;       // the noise output pair; minus 0 measures against ground
    int output_minus = 0;
    int input_plus = 0;        // the noise input source's nodes
    int input_minus = 0;
    double input_magnitude = 1.0;  // its AC magnitude
    // The input source's own excitation entries (equation, value), noted at every AC load.
    std::vector<std::pair<int, std::complex<double>>> input_excitation;
};
extern NoiseSelection Noise;

struct NoiseSource {
    int node_a;      // a node <= 0 is ground (0)
    int node_b;
    double density;  // A/sqrt(Hz)
};
struct NoiseSourceTable {
    // Room for every source one point can add; the first `used` are the present point's.
    std::vector<NoiseSource> room;
    int used = 0;
    // The output noise of the present point, once worked out (ONOISE and INOISE both ask
    // for it); forgotten when the table is filled again or the frequency moves.
    double output_noise = 0;
    bool output_noise_known = false;
    // The count of sources at the head of the table that stand at every point of the run
    // (white densities of elements whose values do not move with the frequency), kept from
    // its first point; -1 none.
    int kept = -1;
    int count() const { return used; }
    const NoiseSource& Source(int i) const { return room[static_cast<size_t>(i)]; }
};
extern NoiseSourceTable NoiseSources;

// Room for `size` sources, the present ones kept (the table's allocation, and twice the
// room when a kind adds beyond its share).
[[gnu::noinline]] void SizeNoiseRoom(size_t size);
// A source of the given density between a and b; nothing when a == b. Inline: a large
// circuit adds hundreds of thousands in a run.
inline void AddNoiseSource(int a, int b, double density) {
    if (a == b) return;
    NoiseSourceTable& t = NoiseSources;
    if (static_cast<size_t>(t.used) == t.room.size()) SizeNoiseRoom(std::max<size_t>(16, 2 * t.room.size()));
    t.room[static_cast<size_t>(t.used++)] = {a > 0 ? a : 0, b > 0 ? b : 0, density};
}
// A flicker term's current raised to its exponent: the exponent is 1 in nearly every
// model, and pow is the dearest step of a device's noise at each frequency.
inline double FlickerPower(double current, double af) { return af == 1.0 ? current : std::pow(current, af); }
// A source of density sqrt(s0 + kf x / f^ef) (ef exactly 1: kf x / f).
void AddShotFlickerNoise(int a, int b, double s0, double kf, double x, double f, double ef);
// Room for `count` more sources at once, for a kind that adds many in one loop: the next
// free entry, which the kind writes on from and then hands to EndNoiseSources. Writing
// through a local pointer spares the loop a reload of the table at every source.
inline NoiseSource* BeginNoiseSources(size_t count) {
    NoiseSourceTable& t = NoiseSources;
    const size_t used = static_cast<size_t>(t.used);
    if (t.room.size() - used < count) SizeNoiseRoom(std::max(used + count, 2 * t.room.size()));
    return t.room.data() + used;
}
// The end of the sources written from BeginNoiseSources.
inline void EndNoiseSources(const NoiseSource* end) {
    NoiseSources.used = static_cast<int>(end - NoiseSources.room.data());
}

// The first kind to add (its densities the same at every frequency of a run) calls this
// before adding: true when the sources it added at the run's first point still stand at
// the table's head, taken again instead of worked out.
inline bool TakeKeptNoiseSources() {
    NoiseSourceTable& t = NoiseSources;
    if (t.used != 0 || t.kept < 0) return false;
    t.used = t.kept;
    return true;
}
// ... and this after adding, when its sources hold for the rest of the run.
inline void KeepNoiseSources() { NoiseSources.kept = NoiseSources.used; }

// The AC solution is about to change (a new frequency point): the output noise kept for
// the last one no longer holds.
inline void ForgetOutputNoise() { NoiseSources.output_noise_known = false; }

// Reserves the table for a run (with the noise flag set); 0 or 15002.
int AllocNoiseTables();
void FreeNoiseTables();
// Fills the table for the present point: empties it and asks every noisy kind for its
// sources at frequency f (1e-6 when not positive). Nothing without the noise flag.
int AssembleNoiseSources(double f);

// Output noise (V/sqrt(Hz)) from the table and the AC solution; 1e-25 (the root of
// 1e-50) when the table is empty or the sum is not positive.
double OutputNoise();
// Called by each independent source's AC load with its nodes, its branch (voltage
// sources) and its excitation: the noise input source's entries are noted.
void NoteNoiseInputSource(int positive, int negative, int branch, bool voltage, std::complex<double> x);
// Input noise: the output noise over the gain from the noise input source, the gain
// being |sum E(n) Z(n)| over that source's own excitation E, divided by the input
// magnitude. Other sources carrying AC take no part. When the input source noted no
// entries (none matched), the sum of |E(n) Z(n)| over the whole excitation stands in.
double InputNoise();

}  // namespace ob7
