#pragma once
// The power MOSFET's curves that need a circuit: the drain current with series
// resistances, the gate-charge sweep and the turn-off transient, on the level-1
// (Shichman-Hodges) channel with Meyer's gate capacitances. Thresholds are taken as the
// caller gives them (s * VTO, positive for an enhancement part of either polarity).

namespace ob7::modelfit {

struct Level1Result {
    double id = 0, gds = 0, gm = 0, gmbs = 0;
};
// The level-1 channel current with body effect (normal mode).
Level1Result Level1Current(double vds, double vbs, double vgs, double beta, double vto, double phi, double gamma,
                           double lambda);

// Full Meyer gate capacitances with their overlaps.
void MeyerCapacitances(double vgs, double vgd, double vgb, double von, double vdsat, double phi, double cox,
                       double cgso, double cgdo, double cgbo, double* cgs, double* cgd, double* cgb);

// The parameters of the MOSFET circuits.
struct MosLevel1 {
    double KP = 2e-5, W = 0.75, L = 2e-6;
    double vto = 0;  // s * VTO
    double PHI = 0.6, GAMMA = 0, LAMBDA = 0;
    double RS = 0, RD = 0, RDS = 0;
    double CGSO = 0, CGDO = 0;
};

// Drain current at gate and drain voltages vgs, vds of the device with its source and
// drain resistances (and RDS across the channel); the node voltages carry over between
// calls. *fail is set when Newton's method does not converge (the result is then 0).
double MosDrainCurrent(const MosLevel1& m, double vgs, double vds, bool* fail);

// The gate-charge sweep at drain voltage vds and current id: up to 20 points of gate
// voltage against gate charge, and the charges at the start (q1) and end (q2) of the
// Miller plateau.
struct GateChargeTable {
    double g[20] = {};
    double q[20] = {};
    int count = 0;
    double q1 = 0, q2 = 0;
};
void GateChargeCurve(const MosLevel1& m, double vds, double id, GateChargeTable& table);

// Fall time (10 % to 90 % of the supply at the drain) of the device switched off through
// gate resistance rg from 10 V in 10 ns, with load current id from supply vdd; 0.001
// when the transient cannot measure it.
double SwitchingFallTime(const MosLevel1& m, double rg, double vdd, double id);

// Oxide capacitance per square metre the gate-charge and switching circuits take.
inline constexpr double kMosOxideCap = 0.00034515;

}  // namespace ob7::modelfit
