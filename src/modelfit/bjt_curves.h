#pragma once
// The bipolar transistor's curves that need more than a closed form: current gain
// against collector current (forward and reverse, from 80-point sweeps kept as tables),
// the saturation voltage (a small Gummel-Poon circuit solved by Newton's method at each
// table current), storage time and transition frequency. Magnitudes throughout: the same
// equations serve NPN and PNP.

namespace ob7::modelfit {

// The Gummel-Poon parameters the curves read (0 where a parameter is not used).
struct GummelPoon {
    double IS = 1e-16, BF = 100, NF = 1, VAF = 0, IKF = 0, ISE = 0, NE = 1.5;
    double BR = 1, NR = 1, VAR = 0, IKR = 0, ISC = 0, NC = 2;
    double RE = 0, RB = 0, RC = 0;
    double CJE = 0, VJE = 0.75, MJE = 0.33, CJC = 0, VJC = 0.75, MJC = 0.33, FC = 0.5;
    double TF = 0, XTF = 0, VTF = 0, ITF = 0, TR = 0;
};

// Forward current gain at collector current 10^logIc with collector-emitter voltage vce:
// 1e10 when BF, ISE, NE or IKF is not positive.
double ForwardBeta(const GummelPoon& m, double vce, double logIc);
// Reverse current gain at 10^logIc: 1e10 when BR, NC, ISC or IKR is not positive.
double ReverseBeta(const GummelPoon& m, double logIc);

// Collector-emitter voltage at collector current ic with base current ic / forcedGain,
// solved with the series resistances: the table is built at the currents given (the
// data rows) or, when plotting, at points spread over [lowest, highest] of them; 1e10
// when BR, NC, ISC or IKR is not positive or the circuit does not converge.
double SaturationVoltage(const GummelPoon& m, double forcedGain, const double* rowCurrents, int rowCount,
                         bool plotting, double ic);
// Forgets the saturation table, so the next call builds it (the plot does this once).
void ForgetSaturationTable();

// Solves the saturation circuit at one current from the node voltages v[1..5] (external
// base, internal base, internal emitter, internal collector, external collector), which
// it updates. False when it does not converge within 100 iterations or diverges.
bool SolveSaturationPoint(const GummelPoon& m, double ic, double ib, double* v);

// Storage time at collector current ic, switched off from forced gain forcedGain.
// a: set to the logarithmic drive factor (for the single-row estimate of TR).
double StorageTime(const GummelPoon& m, double forcedGain, double vce, double ic, double* a = nullptr);

// Transition frequency at collector current ic and collector-emitter voltage vce; 0 when
// it has no value (ic not positive).
double TransitionFrequency(const GummelPoon& m, double vce, double ic);

}  // namespace ob7::modelfit
