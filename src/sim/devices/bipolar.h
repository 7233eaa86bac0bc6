#pragma once
// The bipolar transistor (device list 23; model types NPN, PNP and the lateral LPNP,
// whose substrate junction sits on the internal base): the Gummel-Poon transport model
// with base charge, leakage diodes, bias-dependent base resistance, transit-time
// modulation, excess phase, depletion charges and a DC substrate diode.

#include <complex>
#include <cstdint>

#include "sim/devices/junction_grading.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

struct DeviceKindHandler;
struct AcKindHandler;
struct ModelParams;

// Slots of the model values: the 55 parameters, then the derived values.
enum BjtSlot : int {
    kQIs, kQBf, kQNf, kQVaf, kQIkf, kQIse, kQNe, kQBr, kQNr, kQVar, kQIkr, kQIsc, kQNc, kQNk, kQIss, kQNs,
    kQRe, kQRb, kQRbm, kQIrb, kQRc, kQCje, kQVje, kQMje, kQCjc, kQVjc, kQMjc, kQXcjc, kQCjs, kQVjs, kQMjs,
    kQFc, kQTf, kQXtf, kQVtf, kQItf, kQPtf, kQTr, kQEg, kQXtb, kQXti, kQTre1, kQTre2, kQTrb1, kQTrb2,
    kQTrm1, kQTrm2, kQTrc1, kQTrc2, kQKf, kQAf, kQTMeasured, kQTAbs, kQTRelGlobal, kQTRelLocal,
    // derived
    kQDeviceTemp, kQVt, kQUnused, kQBeCoef0, kQBeCoef1, kQBeCoef2, kQBcTransition, kQBcCoef0, kQBcCoef1,
    kQBcCoef2, kQVcritBe, kQVcritBc,
    kBjtSlotCount
};

// What a transistor takes of its model at the device temperature and of its area: the
// same for every device of one model and area, kept once for all of them by the
// temperature update (a chain's hundreds of transistors have a few).
struct BjtScaled {
    double nf_vt = 0, nr_vt = 0, be_reverse = 0, bc_reverse = 0, ns_vt = 0, sub_reverse = 0, vcrit_sub = 0;
    // The model's critical voltages are its IS's; a device of area a conducts a times IS, and
    // its own critical voltages lie lower by nVt ln a.
    double vcrit_be_shift = 0, vcrit_bc_shift = 0;
    double iss = 0, irb = 0, ne_vt = 0, nc_vt = 0, is = 0, ise = 0, isc = 0, inv_ikf = 0, inv_ikr = 0;
    double ge = 0, gc = 0;  // emitter and collector resistance conductances
    // Reciprocals of the above and further values of the model and area the load reads.
    double inv_nf_vt = 0, inv_nr_vt = 0, inv_ne_vt = 0, inv_nc_vt = 0, inv_ns_vt = 0, inv_bf = 0, inv_br = 0;
    double rbpr = 0, rbpi = 0;  // the base resistance's fixed and charge-modulated parts
    double fixed_gx = 0;        // 1 / rbpr when the base resistance does not vary with the bias
    double czbe = 0, czbc = 0, czbx = 0, czcs = 0, itf = 0;
    JunctionClass be_junction, bc_junction;  // by TF, CJE, MJE and TR, CJC, MJC
    // The parts the load evaluates, told with the values above: ISE, ISC and ISS not zero;
    // IKF or IKR given, NK one half; excess phase (PTF); a base resistance that varies (RBM
    // below RB, or IRB); a transit time, and one without bias dependence (XTF zero); CJS,
    // MJS zero; XCJC below 1.
    bool has_ise = false, has_isc = false, has_iss = false, high_injection = false, sqrt_nk = false;
    bool excess_phase = false, ungraded_substrate = false;
    bool base_resistance_varies = false, transit_time = false, fixed_transit_time = false;
    bool has_czcs = false, has_czbx = false;
};
inline constexpr BjtScaled kBjtUnscaled{};

struct Bjt : DeviceInstance {
    int NonConvergenceValues(int kind, double* values) const override;
    const LoadedBytes* LoadChangedBytes() const override;

    int32_t model_type = 2;  // 2 NPN, 15 PNP, 38 LPNP
    int emitter_i = 0, collector_i = 0, base_i = 0, substrate = 0;  // E', C', B', S
    int emitter = 0, collector = 0, base = 0;
    double polarity = 1;
    ModelParams* model = nullptr;
    double area = 1;
    double ic_vbe = 0, ic_vce = 0;
    double cb = 0, cc = 0;
    double base_current = 0, emitter_current = 0, collector_current = 0, substrate_current = 0;
    double vbe = 0, vbc = 0;
    double gpi = 0, gmu = 0, gm = 0, go = 0, gx = 0, geqcb = 0, gcs = 0, geqbx = 0;
    double capbe = 0, capbc = 0, capcs = 0, capbx = 0;
    const BjtScaled* scaled = &kBjtUnscaled;  // shared; zeros until the temperature update
    // Whether the set-up requested the entries of ge and gc against the external terminals.
    bool emitter_resistance_stamped = false, collector_resistance_stamped = false;
    double vsub = 0, csub = 0, gsub = 0;
    // The IterationCount of the transient pass (predicted or later) that last evaluated the
    // transistor, or -2 after any other load.
    int32_t evaluated_at = -2;
    int32_t ordinal = 0;
    int32_t region = 0;
    int32_t off = 0;  // here, where the four-byte fields leave no padding
    double power_dissipated = 0, power_stored = 0;
    // AC currents into the collector, base, emitter and substrate terminals.
    std::complex<double> ac_currents[4];
};

// Model pass (three steps of the dispatcher) and device pass.
void PrepareBjtModel(ModelParams& model);
void ScaleBjtLeakageCurrents(ModelParams& model);
void ConvertBjtModelValues(ModelParams& model);
void UpdateBjtModelTemperature(ModelParams& model, double t);

// Appends a transistor of the model's type to list 23 with internal nodes equal to the
// external ones; a builder with series resistances sets the internal nodes after.
Bjt* AddBjt(ModelParams* model, int collector, int base, int emitter, int substrate = 0, double area = 1);

int SetupBjts();
int LoadBjts();
// AC stamp, terminal currents and noise sources at the operating point.
int AcLoadBjts();
int ComputeBjtAcCurrents();
int AddBjtNoiseSources(double frequency);

extern const DeviceKindHandler kBjtKind;
extern const AcKindHandler kBjtAcKind;
// Registers the kind with the engine and its passes with the temperature dispatchers.
void RegisterBjtKind();

}  // namespace ob7
