#pragma once
// MOSFET level 8, the BSIM3 version 3 model: size-dependent values prepared at each
// temperature update (bsim3_temp.cpp), the matrix set-up and Newton
// load (bsim3_load.cpp) with its charges (bsim3_charge.cpp), and the small-signal stamp
// (bsim3_ac.cpp) and noise sources (bsim3_noise.cpp).

#include <array>
#include <cstdint>
#include <memory>

#include "sim/devices/bsim3_slots.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_dual.h"

namespace ob7 {

// Model value slots beyond the 424 parameters.
inline constexpr int kBsim3ParamCount = 424;
inline constexpr int kBsim3DeviceTempSlot = 425;
inline constexpr int kBsim3Factor1Slot = 426;
inline constexpr int kBsim3NgateGivenSlot = 428;
inline constexpr int kBsim3VtmSlot = 429;

// The size-dependent values of a level-8 instance at the present temperature. Every
// instance whose values come out equal shares one record (built of doubles alone, so
// equal bytes are equal values).
struct Bsim3SizeParams {
    // Binned value of every grouped parameter at its place (Bsim3Bin);
    // U0, UA, UB, UC, VSAT and RDSW already at the device temperature.
    std::array<double, Bsim3Bin::kCount> p{};
    double dl = 0, dlc = 0, dw = 0, dwc = 0, Leff = 0, Weff = 0, LeffCV = 0, WeffCV = 0;
    double u0temp = 0, vsattemp = 0, rds0 = 0;
    double phi = 0, sqrtPhi = 0, phis3 = 0, Xdep0 = 0, vbi = 0, cdep0 = 0, litl = 0, ldeb = 0;
    double vbsc = 0, k1 = 0, k2 = 0, k1ox = 0, k2ox = 0, vfb = 0, vth0 = 0, vfbzb = 0;
    double theta0vb0 = 0, thetaRout = 0, abulkCVfactor = 0, tconst = 0;
    double cgdo = 0, cgso = 0, cgbo = 0;
    double pb = 0, pbsw = 0, pbswg = 0;  // junction potentials at the device temperature
    double temp_ratio = 0;  // T / Tnom - 1, for the threshold's temperature terms
    // Bias-independent parts of the drain current's terms, for the load: the arguments'
    // factors of the short-channel and narrow-width exponentials, V0 = vbi - phi, the
    // NLX and KT1 threshold terms, the K3 width factor, the bulk factor's width term, the
    // poly depletion's scale, PSCBE1 * litl and the substrate factor (ALPHA0 + ALPHA1 L) / L.
    double dvt1_arg = 0, dvt1w_arg = 0, v0 = 0, nlx_term = 0, kt1_term = 0, k3_width = 0, b0_term = 0;
    double poly_scale = 0, pscbe1_litl = 0, alpha_term = 0;
    // The load's quotients of bias-independent operands, divided once here (the same
    // divisions, so the same values): the width per device Weff / M, the reciprocals of
    // Cox, TOX, Leff, thetaRout and PSCBE2, the saturation field's factor 2 vsat / u0, the
    // subthreshold drive's slope factor -Cox / (Vtm cdep0), the bounds PSCBE1 litl / 34
    // and BETA0 / 34 of the exponentials' arguments, and the charges' reciprocals of
    // 1e8 TOX, 2e8 TOX and the inversion potential's denominator. A zero divisor leaves 0.
    double weff_device = 0, inv_cox = 0, inv_tox = 0, inv_leff = 0, inv_theta_rout = 0, inv_pscbe2 = 0;
    double esat_factor = 0, drive_slope = 0, pscbe1_bound = 0, beta0_bound = 0;
    double inv_1e8_tox = 0, inv_2e8_tox = 0, inv_delta_phi_denominator = 0;
};

// The channel's terms that depend on the bulk bias alone (the load's own record, built in
// the storage) at a bulk bias of zero, kept with the size record they were evaluated at:
// an instance whose bulk is tied to its source evaluates them once. One cache serves all
// instances of a size record and model, whose terms are the same: kept per instance they
// took a fifth of a level-8 instance's room. A bias other than zero is evaluated each time
// (a bulk that is not tied to its source seldom comes back to the same bits). Two entries:
// a P-channel bulk tied to its source sits at -0 in the solution's iterations and at +0
// where a time point's prediction starts, and the two zeros may give terms of different
// signs.
struct Bsim3BulkCache {
    struct Entry {
        const Bsim3SizeParams* size = nullptr;  // null: nothing kept
        alignas(16) unsigned char storage[72 * sizeof(double)];  // the terms, then their spread
    };
    Entry entries[2];  // at +0 and at -0
};

// NQSMOD 1: the charge deficit qdef (the Q node's type-signed voltage, in units of
// kBsim3NqsScale coulomb) relaxes towards the quasi-static channel charge qcheq at the
// rate gtau (scaled as qdef); the relaxation current gtau * qdef charges the channel
// from the drain (share dxpart) and the source and leaves the gate. cqcheq and cqdef
// are the integrated currents of qcheq and of the scaled deficit. Kept apart from the
// instance's other values, which most instances (without a charge node) need alone.
struct Bsim3NqsValues {
    double qdef = 0, cqdef = 0, gqdef = 0;
    MosDual qcheq, cqcheq, gtau, dxpart = MosDual(0.5);
};

// What one level-8 instance keeps of its own: its size-dependent values (shared), the
// junction values that follow from its areas and perimeters, and the load's results.
struct Bsim3Values {
    std::shared_ptr<const Bsim3SizeParams> size;
    double vjsm = 0, IsEvjsm = 0, vjdm = 0, IsEvjdm = 0;
    double cbdswg = 0, cbsswg = 0;  // gate-edge sidewall capacitances, drain and source
    // Kept by the load: the currents into D', S' and B' with their partials by (vgs,
    // vds, vbs), for the prediction and the bypass.
    MosDual id, is, ib;
    // The charges (gate, bulk, drain) of the last evaluation with their partials, the
    // capacitances the small-signal analysis reads.
    MosDual qg, qb, qd;
    // For the noise: the effective mobility and the inversion charge of the channel, the
    // effective drive and Vds, the bulk charge factor and the source-drain resistance.
    double ueff = 0, qinv = 0;
    double vgsteff = 0, vdseff = 0, abulk = 0, rds = 0;
    // The charge deficit's values, for an instance with a charge node only.
    std::unique_ptr<Bsim3NqsValues> nqs;
    std::shared_ptr<Bsim3BulkCache> bulk;  // shared with the instances of its size record and model
    // The source junction's current, kept likewise with the size record, the bias and GMIN.
    MosDual cbs_kept;
    const Bsim3SizeParams* cbs_size = nullptr;
    std::uint64_t cbs_vbs_bits = 0, cbs_gmin_bits = 0;
    // The bias, size record and GMIN of the last evaluation, whether it computed the
    // charges, and its channel current (for the power).
    const Bsim3SizeParams* eval_size = nullptr;
    std::uint64_t eval_vgs_bits = 0, eval_vds_bits = 0, eval_vbs_bits = 0, eval_gmin_bits = 0;
    bool eval_charges = false;
    // Whether the last evaluation integrated its charges (their currents are zero
    // otherwise, outside a transient).
    bool charges_integrated = false;
    double eval_ids = 0;
    // The bias the kept currents and charges stand at: the last evaluation's, or where
    // moves along their partials took them since (see LoadBsim3).
    double at_vgs = 0, at_vds = 0, at_vbs = 0;
};
inline constexpr double kBsim3NqsScale = 1e-9;

// The record of a level-8 instance: the common record and its values beside it, with none
// of the values of levels 1 to 3.
struct Bsim3Instance final : MosfetInstance {
    const LoadedBytes* LoadChangedBytes() const override;
    Bsim3Values values;
};

// Prepares every level-8 instance for the analysis temperature (C): 0, or 15055 after
// a reported error.
int UpdateBsim3Instances(double temperature);
// The parameter checks of one prepared instance: 0, or 15055 when an error row reported.
int CheckBsim3Parameters(MosfetInstance& m, ModelParams& model, Bsim3SizeParams& s);

// Noise sources of every level-8 instance at frequency f (Hz), at the operating point.
int AddBsim3NoiseSources(double frequency);

int SetupBsim3Mosfets();
int LoadBsim3Mosfets();

extern const DeviceKindHandler kBsim3Kind;
extern const AcKindHandler kBsim3AcKind;
void RegisterBsim3Kind();

}  // namespace ob7
