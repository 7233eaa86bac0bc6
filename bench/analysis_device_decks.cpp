#include "analysis_device_decks.h"

#include <sstream>

// The tests' transistor op-amp chain: the same deck in both.
#include "../tests/analysis/transistor_opamp_deck.h"

namespace ob7bench {

namespace {

std::string NgspiceDeck(const std::string& body, const std::string& saved, const std::string& print,
                        const std::string& options) {
    return body + ".options acct" + options + "\n.save " + saved + "\n" + print + "\n.end\n";
}

// The same circuit for both programs, the two columns printed by each; ours to six
// digits, since at four the listing's times (or sweep values) repeat.
BenchDeck Row(const char* name, char analysis, const std::string& body, const std::string& a, const std::string& b,
              AnswerCheck check = AnswerCheck::kCurve, const std::string& ngOptions = "") {
    const char* kind = analysis == 'D' ? "DC" : "TRAN";
    const char* ngKind = analysis == 'D' ? "dc" : "tran";
    return {name, analysis,
            body + ".OPTIONS NUMDGT=6\n.PRINT " + kind + " V(" + a + ") V(" + b + ")\n.END\n",
            NgspiceDeck(body, "v(" + a + ") v(" + b + ")",
                        std::string(".print ") + ngKind + " v(" + a + ") v(" + b + ")", ngOptions),
            check};
}

// Gummel-Poon transistors with junction and diffusion capacitances and base resistance.
constexpr const char* kBipolarModels =
    ".MODEL QN NPN(IS=1e-16 BF=120 BR=2 VAF=60 RB=100 RC=10 RE=1 CJE=0.3p CJC=0.2p CJS=0.3p TF=20p TR=2n "
    "IKF=20m NE=1.5 ISE=1e-15)\n";

// n emitter-coupled pairs, each pair's collectors driving the next pair's bases: a
// differential limiter chain fed by a 20 MHz sine around the collectors' level. The
// reference stands off the input's start (a balanced chain has no one operating point
// to find) and off the sweep's points.
std::string DiffPairChain(const char* title, int n, const char* reference, const std::string& source,
                          const std::string& analysis) {
    std::ostringstream deck;
    deck << title << " " << n << "\nVCC vcc 0 5\nVREF p0 0 " << reference << "\nVIN m0 0 " << source << "\n";
    for (int k = 1; k <= n; ++k) {
        deck << "Q" << k << "A p" << k << " p" << k - 1 << " e" << k << " QN\n"
             << "Q" << k << "B m" << k << " m" << k - 1 << " e" << k << " QN\n"
             << "RA" << k << " vcc p" << k << " 500\nRB" << k << " vcc m" << k << " 500\n"
             << "RE" << k << " e" << k << " 0 4k\n";
    }
    deck << kBipolarModels << analysis << "\n";
    return deck.str();
}

BenchDeck DiffPairs(const char* name, int n) {
    // The delay through the chain builds up the programs' step errors: at 0.1 ns
    // ngspice's crossings at the 50th stage lie 0.3 % off the converged, ours 0.02 %.
    const std::string body =
        DiffPairChain("Differential pair chain", n, "4.7", "SIN(4.75 0.2 20meg)", ".TRAN 0.1n 150n 0 0.04n");
    return Row(name, 'T', body, "p1", "p" + std::to_string(n / 5), AnswerCheck::kCrossings);
}

// The chain's transfer curve: every point a large nonlinear operating point.
BenchDeck DiffPairsDc(const char* name, int n) {
    const std::string body =
        DiffPairChain("Differential pair chain DC", n, "4.7502", "DC 4.75", ".DC VIN 4.5 5 0.5m");
    // The last stages' point just past the switch is where ngspice stops its Newton
    // 0.1 % of the span short: a stage nearer the input is compared.
    return Row(name, 'D', body, "p1", "p" + std::to_string(n / 4));
}

// A ring of n resistor-transistor inverters, saturating (storage time), from .IC values.
BenchDeck BipolarRing(const char* name, int n, int nanoseconds) {
    std::ostringstream deck;
    deck << "Bipolar RTL ring " << n << "\nVCC vcc 0 5\n";
    for (int k = 1; k <= n; ++k) {
        const int out = k % n + 1;
        deck << "Q" << k << " c" << out << " b" << k << " 0 QN\nRB" << k << " c" << k << " b" << k << " 4.7k\n"
             << "RC" << k << " vcc c" << out << " 1k\n";
    }
    deck << ".IC";
    for (int k = 1; k <= n; ++k) deck << " V(c" << k << ")=" << (k % 2 ? "0.1" : "5");
    deck << "\n" << kBipolarModels << ".TRAN 0.1n " << nanoseconds << "n 0 0.05n\n";
    return Row(name, 'T', deck.str(), "c1", "c2", AnswerCheck::kPeriod);
}

// A full-wave bridge of four diodes from a 50 Hz, 15 V source into 2,200 uF and 50 ohm,
// over `periods` mains periods from rest.
BenchDeck Rectifier(const char* name, int periods) {
    std::ostringstream deck;
    deck << "Bridge rectifier\nVS a 0 SIN(0 15 50)\nRS a b 0.5\nVG g 0 0\n"
         << "D1 b p DR\nD2 g p DR\nD3 n b DR\nD4 n g DR\nRN n 0 1meg\nC1 p n 2200u\nRL p n 50\n"
         << ".MODEL DR D(IS=1e-9 N=1.8 RS=20m CJO=50p TT=5u BV=400)\n"
         << ".TRAN 0.1m " << 20 * periods << "m 0 20u\n";
    return Row(name, 'T', deck.str(), "b", "p");
}

// n capacitor-coupled self-biased JFET stages (gain about -1 each) carrying a 1 kHz sine.
// Further down the sine clips to a square wave whose edges fall between the print points,
// where neither listing places them within the allowance: a longer chain shows the
// fiftieth stage, at a maximum step of 1 us (at 5 us the deep stages' edges steer both
// programs' steps, and the fiftieth stage's curve is off by some 0.5 % of its span in
// each, as against its own at 1 us).
BenchDeck JfetChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "JFET amplifier chain " << n << "\nVDD vdd 0 15\nVIN d0 0 SIN(0 0.2 1k)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "CI" << k << " d" << k - 1 << " g" << k << " 1u\nRG" << k << " g" << k << " 0 1meg\n"
             << "J" << k << " d" << k << " g" << k << " s" << k << " JN\nRS" << k << " s" << k << " 0 1.5k\n"
             << "RD" << k << " vdd d" << k << " 2.2k\n";
    }
    deck << ".MODEL JN NJF(VTO=-2 BETA=1.2m LAMBDA=0.01 RD=10 RS=10 IS=1e-14 CGS=5p CGD=2p PB=0.7)\n"
         << ".TRAN 5u 5m 0 " << (n > 50 ? "1u" : "5u") << "\n";
    return Row(name, 'T', deck.str(), "d1", "d" + std::to_string(std::min(n, 50)));
}

// A ring of n CMOS inverters of one MOSFET level, from .IC values. Both rows part from
// ngspice: with the PMOS's GAMMA our period at 20 ps lies 2 % above the converged one
// (without GAMMA, or at 1 ps, the two agree), and ngspice's level 3 shortens the channel
// below vdsat as well (its form without the kink at vdsat; with BADMOS3 it is ours).
// ngOptions: what ngspice needs to run the same model equations as ours.
BenchDeck MosRing(const char* name, int n, int nanoseconds, const char* models, const char* ngOptions = "") {
    std::ostringstream deck;
    deck << "MOSFET ring " << n << "\nVDD vdd 0 5\n";
    for (int k = 1; k <= n; ++k) {
        const int out = k % n + 1;
        deck << "MP" << k << " r" << out << " r" << k << " vdd vdd PM L=2u W=8u AD=16p AS=16p PD=12u PS=12u\n"
             << "MN" << k << " r" << out << " r" << k << " 0 0 NM L=2u W=4u AD=8p AS=8p PD=8u PS=8u\n";
    }
    deck << ".IC";
    for (int k = 1; k <= n; ++k) deck << " V(r" << k << ")=" << (k % 2 ? "0" : "5");
    deck << "\n" << models << ".TRAN 0.1n " << nanoseconds << "n 0 0.02n\n";
    return Row(name, 'T', deck.str(), "r1", "r2", AnswerCheck::kPeriod, ngOptions);
}

constexpr const char* kLevel2Models =
    ".MODEL NM NMOS(LEVEL=2 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 LAMBDA=0.02 TOX=25n UO=600 UCRIT=1e4 UEXP=0.1 "
    "VMAX=5e4 NEFF=1 XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.3m MJ=0.5 CJSW=0.4n MJSW=0.3)\n"
    ".MODEL PM PMOS(LEVEL=2 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 LAMBDA=0.03 TOX=25n UO=250 UCRIT=1e4 UEXP=0.1 "
    "VMAX=4e4 NEFF=1 XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.4m MJ=0.5 CJSW=0.4n MJSW=0.3)\n";

constexpr const char* kLevel3Models =
    ".MODEL NM NMOS(LEVEL=3 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 TOX=25n UO=600 THETA=0.05 ETA=0.02 KAPPA=0.5 "
    "VMAX=1.5e5 XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.3m MJ=0.5 CJSW=0.4n MJSW=0.3)\n"
    ".MODEL PM PMOS(LEVEL=3 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 TOX=25n UO=250 THETA=0.05 ETA=0.02 KAPPA=0.5 "
    "VMAX=1e5 XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.4m MJ=0.5 CJSW=0.4n MJSW=0.3)\n";

// A ring of n CMOS inverters of BSIM1 (level 4) or BSIM2 (level 5) transistors at 3.3 V,
// each output loaded by 5 fF, from .IC values: most of the run is the models' evaluation
// and their junction and gate charges.
BenchDeck BsimRing(const char* name, int n, int nanoseconds, const char* models) {
    std::ostringstream deck;
    deck << "BSIM ring " << n << "\nVDD vdd 0 3.3\n";
    for (int k = 1; k <= n; ++k) {
        const int out = k % n + 1;
        deck << "MP" << k << " r" << out << " r" << k << " vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
             << "MN" << k << " r" << out << " r" << k << " 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
             << "C" << k << " r" << out << " 0 5f\n";
    }
    deck << ".IC";
    for (int k = 1; k <= n; ++k) deck << " V(r" << k << ")=" << (k % 2 ? "0" : "3.3");
    deck << "\n" << models << ".TRAN 0.1n " << nanoseconds << "n 0 0.02n\n";
    return Row(name, 'T', deck.str(), "r1", "r2", AnswerCheck::kPeriod);
}

constexpr const char* kBsim1Models =
    ".MODEL N1 NMOS LEVEL=4\n"
    "+VFB=-0.82 LVFB=0.08 WVFB=-0.02 PHI=0.86 LPHI=0 WPHI=0\n"
    "+K1=1.05 LK1=-0.12 WK1=0.02 K2=0.12 LK2=-0.04 WK2=0.01\n"
    "+ETA=-2.0e-3 LETA=1.5e-2 WETA=-2.0e-3 MUZ=540 DL=0 DW=0\n"
    "+U0=0.06 LU0=0.035 WU0=-0.01 U1=0.02 LU1=0.42 WU1=-0.06\n"
    "+X2MZ=8.5 LX2MZ=-9.0 WX2MZ=20 X2E=-1.7e-4 LX2E=-2.5e-3 WX2E=1.5e-3\n"
    "+X3E=8.0e-4 LX3E=-2.2e-3 WX3E=-9.0e-4 X2U0=-7.0e-3 LX2U0=-6.0e-3 WX2U0=3.0e-3\n"
    "+X2U1=-1.3e-3 LX2U1=1.6e-2 WX2U1=-9.0e-4 MUS=600 LMUS=140 WMUS=-120\n"
    "+X2MS=4.8 LX2MS=3.5 WX2MS=-6.0 X3MS=-5.5 LX3MS=60 WX3MS=-20\n"
    "+X3U1=1.6e-2 LX3U1=-8.0e-2 WX3U1=-1.2e-2 TOX=0.015 TEMP=27 VDD=3.3\n"
    "+CGDO=3.0e-10 CGSO=3.0e-10 CGBO=4.0e-10 XPART=1\n"
    "+N0=200 LN0=0 WN0=0 NB=0.1 LNB=0 WNB=0 ND=0.02 LND=0 WND=0\n"
    "+RSH=0 CJ=4.2e-4 CJSW=3.3e-10 JS=1e-8 PB=0.8 PBSW=0.8 MJ=0.44 MJSW=0.26 WDF=0 DELL=0\n"
    ".MODEL P1 PMOS LEVEL=4\n"
    "+VFB=-0.25 LVFB=-0.05 WVFB=0.03 PHI=0.82 LPHI=0 WPHI=0\n"
    "+K1=0.55 LK1=0.05 WK1=-0.02 K2=0.02 LK2=0.01 WK2=0.005\n"
    "+ETA=-4.0e-3 LETA=1.8e-2 WETA=-1.0e-3 MUZ=210 DL=0 DW=0\n"
    "+U0=0.12 LU0=0.03 WU0=-0.02 U1=0.01 LU1=0.15 WU1=-0.02\n"
    "+X2MZ=6.0 LX2MZ=-3.0 WX2MZ=5 X2E=2.0e-4 LX2E=-1.0e-3 WX2E=5.0e-4\n"
    "+X3E=-3.0e-4 LX3E=5.0e-4 WX3E=2.0e-4 X2U0=1.0e-3 LX2U0=-2.0e-3 WX2U0=1.0e-3\n"
    "+X2U1=1.0e-3 LX2U1=-2.0e-3 WX2U1=5.0e-4 MUS=230 LMUS=40 WMUS=-20\n"
    "+X2MS=3.0 LX2MS=1.0 WX2MS=-2.0 X3MS=2.0 LX3MS=10 WX3MS=-3\n"
    "+X3U1=-1.0e-3 LX3U1=1.0e-2 WX3U1=2.0e-3 TOX=0.015 TEMP=27 VDD=3.3\n"
    "+CGDO=3.0e-10 CGSO=3.0e-10 CGBO=4.0e-10 XPART=1\n"
    "+N0=200 LN0=0 WN0=0 NB=0.05 LNB=0 WNB=0 ND=0.01 LND=0 WND=0\n"
    "+RSH=0 CJ=5.0e-4 CJSW=3.5e-10 JS=1e-8 PB=0.85 PBSW=0.85 MJ=0.47 MJSW=0.3 WDF=0 DELL=0\n";
constexpr const char* kBsim2Models =
    ".MODEL N1 NMOS LEVEL=5\n"
    "+VFB=-0.95 LVFB=0.06 WVFB=0.01 PHI=0.85 K1=0.95 LK1=-0.05 WK1=0.01 K2=0.05 LK2=0.01 WK2=0\n"
    "+ETA0=4.0e-3 ETAB=-1.0e-3 LETAB=0 WETAB=0\n"
    "+MU0=520 MU0B=-2 LMU0B=0 WMU0B=0 MUS0=560 LMUS0=30 WMUS0=-10 MUSB=-3 LMUSB=0 WMUSB=0\n"
    "+MU20=1.8 LMU20=0.1 WMU20=0 MU2B=0.05 MU2G=-0.02 MU30=4 LMU30=2 WMU30=0 MU3B=-0.2 MU3G=-0.3\n"
    "+MU40=-0.5 LMU40=0.2 MU4B=0.02 MU4G=0.03\n"
    "+UA0=0.12 LUA0=0.02 WUA0=0 UAB=-0.01 UB0=0.015 LUB0=0.005 UBB=-1e-3\n"
    "+U10=0.05 LU10=0.18 WU10=-0.01 U1B=-0.005 U1D=0.2 LU1D=0\n"
    "+N0=1.3 LN0=0.1 NB=0.12 LNB=0 ND=0.01 LND=0 VOF0=1.2 LVOF0=0 VOFB=-0.05 VOFD=0.02\n"
    "+AI0=0.8 LAI0=0.2 AIB=0.05 BI0=18 LBI0=2 BIB=0.5\n"
    "+VGHIGH=0.15 LVGHIGH=0 VGLOW=-0.12 LVGLOW=0\n"
    "+TOX=0.015 VDD=3.3 VGG=3.3 VBB=-3.3 DL=0 DW=0\n"
    "+CGSO=3.0e-10 CGDO=3.0e-10 CGBO=4.0e-10 XPART=0\n"
    "+RSH=0 CJ=4.2e-4 CJSW=3.3e-10 JS=1e-8 PB=0.8 PBSW=0.8 MJ=0.44 MJSW=0.26\n"
    ".MODEL P1 PMOS LEVEL=5\n"
    "+VFB=-0.20 LVFB=-0.04 WVFB=0.02 PHI=0.82 K1=0.55 LK1=0.04 WK1=-0.01 K2=0.02 LK2=0.005 WK2=0\n"
    "+ETA0=6.0e-3 ETAB=-2.0e-3 LETAB=0 WETAB=0\n"
    "+MU0=200 MU0B=-1 MUS0=220 LMUS0=10 MUSB=-1 MU20=1.6 LMU20=0.1 MU2B=0.02 MU2G=-0.01\n"
    "+MU30=2 LMU30=1 MU3B=-0.1 MU3G=-0.1 MU40=-0.2 LMU40=0.1 MU4B=0.01 MU4G=0.01\n"
    "+UA0=0.15 LUA0=0.02 UAB=-0.01 UB0=0.01 LUB0=0.003 UBB=-1e-3\n"
    "+U10=0.02 LU10=0.08 U1B=-0.002 U1D=0.15\n"
    "+N0=1.4 LN0=0.1 NB=0.1 ND=0.01 VOF0=1.0 VOFB=-0.04 VOFD=0.02\n"
    "+AI0=0.3 AIB=0.02 BI0=22 BIB=0.5\n"
    "+VGHIGH=0.15 VGLOW=-0.12\n"
    "+TOX=0.015 VDD=3.3 VGG=3.3 VBB=-3.3 DL=0 DW=0\n"
    "+CGSO=3.0e-10 CGDO=3.0e-10 CGBO=4.0e-10 XPART=0\n"
    "+RSH=0 CJ=5.0e-4 CJSW=3.5e-10 JS=1e-8 PB=0.85 PBSW=0.85 MJ=0.47 MJSW=0.3\n";

// BSIM2 inverters in a chain, each loaded by 10 fF, driven by a 50 MHz pulse: stages
// that switch in turn while the rest rest at a rail.
BenchDeck Bsim2InverterChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM2 inverter chain " << n << "\nVDD vdd 0 3.3\nVIN c0 0 PULSE(0 3.3 1n 0.5n 0.5n 10n 20n)\n";
    for (int k = 1; k <= n; ++k)
        deck << "MP" << k << " c" << k << " c" << k - 1 << " vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
             << "MN" << k << " c" << k << " c" << k - 1 << " 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
             << "C" << k << " c" << k << " 0 10f\n";
    deck << kBsim2Models << ".TRAN 0.1n 100n 0 0.05n\n";
    return Row(name, 'T', deck.str(), "c1", "c" + std::to_string(n / 2), AnswerCheck::kCrossings);
}

// BSIM2 NAND and NOR gates in turn, each with its second input at its enabling level (a
// NAND's stacked pair holds an internal node between its transistors), driven by a pulse.
BenchDeck Bsim2GateChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM2 NAND NOR chain " << n << "\nVDD vdd 0 3.3\nVIN g0 0 PULSE(0 3.3 1n 0.5n 0.5n 8n 16n)\n";
    for (int k = 1; k <= n; ++k) {
        const std::string in = "g" + std::to_string(k - 1), out = "g" + std::to_string(k), mid = "m" + std::to_string(k);
        if (k % 2) {
            deck << "MPA" << k << " " << out << " " << in << " vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
                 << "MPB" << k << " " << out << " vdd vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
                 << "MNA" << k << " " << out << " " << in << " " << mid << " 0 N1 L=0.8u W=3u AD=1.5p AS=1.5p PD=5u PS=5u\n"
                 << "MNB" << k << " " << mid << " vdd 0 0 N1 L=0.8u W=3u AD=1.5p AS=1.5p PD=5u PS=5u\n";
        } else {
            deck << "MPA" << k << " " << mid << " " << in << " vdd vdd P1 L=0.8u W=6u AD=3p AS=3p PD=8u PS=8u\n"
                 << "MPB" << k << " " << out << " 0 " << mid << " vdd P1 L=0.8u W=6u AD=3p AS=3p PD=8u PS=8u\n"
                 << "MNA" << k << " " << out << " " << in << " 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
                 << "MNB" << k << " " << out << " 0 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n";
        }
        deck << "C" << k << " " << out << " 0 8f\n";
    }
    deck << kBsim2Models << ".TRAN 0.1n 80n 0 0.05n\n";
    return Row(name, 'T', deck.str(), "g1", "g" + std::to_string(n / 2), AnswerCheck::kCrossings);
}

// n BSIM2 common-source amplifiers of graded sizes, each with a 20 kohm drain resistor,
// their shared gate swept over the supply in 5 mV steps: weak inversion to strong.
BenchDeck Bsim2AmplifierDc(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM2 amplifier DC " << n << "\nVDD vdd 0 3.3\nVIN in 0 0\n";
    for (int k = 1; k <= n; ++k)
        deck << "MN" << k << " o" << k << " in 0 0 N1 L=" << 0.8 + 0.01 * k << "u W=" << 1.5 + 0.02 * k
             << "u AD=1.5p AS=1.5p PD=5u PS=5u\nRL" << k << " vdd o" << k << " 20k\n";
    deck << kBsim2Models << ".DC VIN 0 3.3 0.005\n";
    return Row(name, 'D', deck.str(), "o1", "o" + std::to_string(n / 2));
}

// n common-source stages of one level-2 or level-3 NMOS model, sized apart, each with its
// own drain resistor, their shared gate swept through the threshold: a DC sweep whose
// every point moves every channel, with the models' velocity saturation, narrow-width,
// short-channel, weak-inversion and junction terms.
BenchDeck CommonSourceArrayDc(const char* name, int n, int level, const char* ngOptions = "") {
    std::ostringstream deck;
    deck << "Common-source array DC level " << level << " " << n << "\nVCC vcc 0 5\nVG g 0 0\n";
    for (int k = 1; k <= n; ++k) {
        const int w = 4 + k % 7;
        deck << "M" << k << " d" << k << " g 0 0 NM L=" << 1.5 + 0.25 * (k % 5) << "u W=" << w << "u AD=" << 2 * w
             << "p AS=" << 2 * w << "p PD=" << w + 4 << "u PS=" << w + 4 << "u\nRL" << k << " vcc d" << k << " "
             << 5 + k % 11 << "k\n";
    }
    if (level == 2)
        deck << ".MODEL NM NMOS(LEVEL=2 VTO=0.7 KP=45u GAMMA=0.45 PHI=0.65 LAMBDA=0.015 TOX=20n UO=550 UCRIT=2e4 "
                "UEXP=0.15 VMAX=6e4 NEFF=1.5 DELTA=0.4 XJ=0.25u LD=0.15u NSUB=2e16 NFS=1e11 CGSO=0.25n CGDO=0.25n "
                "CGBO=0.2n CJ=0.35m MJ=0.45 CJSW=0.45n MJSW=0.33 PB=0.8)\n";
    else
        deck << ".MODEL NM NMOS(LEVEL=3 VTO=0.7 KP=45u GAMMA=0.45 PHI=0.65 TOX=20n UO=550 THETA=0.06 ETA=0.03 "
                "KAPPA=0.4 DELTA=0.5 VMAX=1.4e5 NFS=1e11 XJ=0.25u LD=0.15u NSUB=2e16 CGSO=0.25n CGDO=0.25n "
                "CGBO=0.2n CJ=0.35m MJ=0.45 CJSW=0.45n MJSW=0.33 PB=0.8)\n";
    deck << ".DC VG 0 5 0.05\n";
    return Row(name, 'D', deck.str(), "d1", "d" + std::to_string(n), AnswerCheck::kCurve, ngOptions);
}

// n resonant transformers in a chain (100 uH : 100 uH, k 0.9, tuned to about 500 kHz),
// each secondary's tank feeding the next primary through 50 ohm.
BenchDeck TransformerChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "Transformer chain " << n << "\nVIN t0 0 SIN(0 1 500k)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "RI" << k << " t" << k - 1 << " p" << k << " 50\nLP" << k << " p" << k << " 0 100u\n"
             << "LS" << k << " t" << k << " 0 100u\nK" << k << " LP" << k << " LS" << k << " 0.9\n"
             << "CT" << k << " t" << k << " 0 1n\nRT" << k << " t" << k << " 0 2k\n";
    }
    deck << ".TRAN 10n 40u 0 10n\n";
    return Row(name, 'T', deck.str(), "t1", "t" + std::to_string(n));
}

// n lossless lines (50 ohm, 1 ns) in a chain, a shunt of 2 kohm at every joint, between a
// 50 ohm driver and a 100 ohm load, for 1 us of a pulse train with 5 ns edges. (With
// shunt capacitors, or with twenty lines, ngspice takes minutes: every kink it finds in a
// wave becomes a breakpoint at the line's far end, and the kinks multiply.) At a maximum
// step of 50 ps ngspice's curves overshoot after the waves' corners by 0.1 % of the span
// (ours keep to the characteristic solution within 1e-5); at 20 ps they agree.
BenchDeck LineChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "Lossless line chain " << n << "\nVIN in 0 PULSE(0 1 1n 5n 5n 20n 60n)\nRD in j0 50\n";
    for (int k = 1; k <= n; ++k)
        deck << "T" << k << " j" << k - 1 << " 0 j" << k << " 0 Z0=50 TD=1n\nRJ" << k << " j" << k << " 0 2k\n";
    deck << "RL j" << n << " 0 100\n.TRAN 0.02n 1000n 0 0.02n\n";
    return Row(name, 'T', deck.str(), "j1", "j" + std::to_string(n));
}

// n behavioural sections: a source of tanh of the node before, through an RC, with a
// product term; a 10 kHz sine at the head.
BenchDeck Behavioural(const char* name, int n) {
    std::ostringstream deck;
    deck << "Behavioural chain " << n << "\nVIN x0 0 SIN(0 1 10k)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "B" << k << " y" << k << " 0 V=tanh(2*V(x" << k - 1 << "))+0.1*V(x" << k - 1 << ")*V(x" << k - 1
             << ")\nR" << k << " y" << k << " x" << k << " 1k\nC" << k << " x" << k << " 0 1n\n";
    }
    deck << ".TRAN 0.1u 300u 0 0.1u\n";
    return Row(name, 'T', deck.str(), "x1", "x" + std::to_string(n));
}

// n behavioural sections whose function is 0 at 0 with a kink there: past the first
// stages the nodes settle on the kink at round-off, where the slope flips with their sign.
BenchDeck BehaviouralKink(const char* name, int n) {
    std::ostringstream deck;
    deck << "Behavioural chain on a kink " << n << "\nVIN x0 0 SIN(0 1 5k)\n";
    for (int k = 1; k <= n; ++k) {
        const std::string in = "V(x" + std::to_string(k - 1) + ")";
        deck << "B" << k << " y" << k << " 0 V=0.5*sin(" << in << ")+0.3*exp(-" << in << "*" << in
             << ")+0.1*sqrt(abs(" << in << ")+1)-0.4\nR" << k << " y" << k << " x" << k << " 1k\nC" << k << " x" << k
             << " 0 1n\n";
    }
    deck << ".TRAN 0.2u 400u 0 0.2u\n";
    return Row(name, 'T', deck.str(), "x1", "x3");
}

// The output family of ten NPN transistors, base currents 10 to 100 uA, their collectors
// on one supply swept 0 to 10 V in 1 mV steps, each through its own 10 ohm.
BenchDeck BipolarFamily(const char* name) {
    std::ostringstream deck;
    deck << "Bipolar output family\nVCE c 0 0\n";
    for (int k = 1; k <= 10; ++k)
        deck << "IB" << k << " 0 b" << k << " " << 10 * k << "u\nQ" << k << " k" << k << " b" << k << " 0 QN\nRK" << k
             << " c k" << k << " 10\n";
    deck << kBipolarModels << ".DC VCE 0 10 1m\n";
    return Row(name, 'D', deck.str(), "k1", "k10");
}

// A node's name: prefix and number (appended: GCC 12 warns of overlap, wrongly, on
// a literal + to_string).
std::string NodeName(const char* prefix, int k) {
    std::string name(prefix);
    name += std::to_string(k);
    return name;
}

// n two-input level-1 CMOS NAND gates in a chain, the second input of every other gate on
// a pulse and the rest on the supply, with drain and source junction areas and perimeters
// (sidewalls graded 0.3): the junction and gate capacitances are most of a gate's load.
// The edges' times, not the curves, are compared: where an edge falls moves with the
// tolerances in both programs (ngspice against itself at tighter ones differs by most of
// the swing on the last stages' edges).
BenchDeck NandChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "CMOS NAND chain " << n << "\nVDD vdd 0 5\nVA a 0 PULSE(0 5 1n 0.5n 0.5n 20n 40n)\n"
         << "VB b 0 PULSE(0 5 3n 0.5n 0.5n 35n 70n)\n"
         << ".MODEL N1 NMOS(LEVEL=1 VTO=0.8 KP=60u GAMMA=0.4 LAMBDA=0.02 CGSO=0.2n CGDO=0.2n CJ=0.3m CJSW=0.5n "
            "PB=0.8 MJ=0.5 MJSW=0.3)\n"
         << ".MODEL P1 PMOS(LEVEL=1 VTO=-0.8 KP=25u GAMMA=0.5 LAMBDA=0.03 CGSO=0.2n CGDO=0.2n CJ=0.4m CJSW=0.5n "
            "PB=0.8 MJ=0.5 MJSW=0.3)\n";
    const char* kP = " P1 L=1u W=6u AD=12p AS=12p PD=16u PS=16u\n";
    const char* kN = " N1 L=1u W=4u AD=8p AS=8p PD=12u PS=12u\n";
    for (int k = 0; k < n; ++k) {
        const std::string in = k == 0 ? "a" : NodeName("n", k - 1), second = k % 2 == 0 ? "b" : "vdd";
        deck << "MP" << k << "a n" << k << " " << in << " vdd vdd" << kP << "MP" << k << "b n" << k << " " << second
             << " vdd vdd" << kP << "MN" << k << "a n" << k << " " << in << " m" << k << " 0" << kN << "MN" << k
             << "b m" << k << " " << second << " 0 0" << kN << "C" << k << " n" << k << " 0 5f\n";
    }
    deck << ".TRAN 0.1n 300n 0 0.1n\n";
    return Row(name, 'T', deck.str(), NodeName("n", n / 2), NodeName("n", n - 1), AnswerCheck::kCrossings);
}

// n diode bridges on one 50 Hz sine, each with its own source resistance and RC load;
// the diodes' junctions graded 0.4, so that every charge takes a power.
BenchDeck GradedBridges(const char* name, int n) {
    std::ostringstream deck;
    deck << "Graded diode bridges " << n << "\nVS a 0 SIN(0 20 50)\n"
         << ".MODEL DB D(IS=2e-9 N=1.8 RS=0.05 CJO=30p M=0.4 VJ=0.7 BV=400 TT=2u)\n";
    for (int k = 0; k < n; ++k) {
        deck << "RS" << k << " a p" << k << " " << 0.5 + 0.01 * k << "\nD" << k << "a p" << k << " h" << k << " DB\nD"
             << k << "b 0 h" << k << " DB\nD" << k << "c l" << k << " p" << k << " DB\nD" << k << "d l" << k
             << " 0 DB\nC" << k << " h" << k << " l" << k << " " << 100 + k << "u\nR" << k << " h" << k << " l" << k
             << " " << 1000 + 10 * k << "\n";
    }
    deck << ".TRAN 0.1m 60m 0 20u\n";
    return Row(name, 'T', deck.str(), NodeName("h", n / 2), NodeName("h", n - 1));
}

// An n-stage diode-capacitor voltage multiplier on a 10 kHz sine, for 30 periods.
BenchDeck Multiplier(const char* name, int n) {
    std::ostringstream deck;
    deck << "Voltage multiplier " << n << "\nVS a 0 SIN(0 10 10k)\nRS a in 1\n";
    for (int k = 0; k < n; ++k) {
        const std::string top = k == 0 ? "in" : NodeName("t", k - 1);
        const std::string bottom = k == 0 ? "0" : NodeName("b", k - 1);
        deck << "C" << k << "a " << top << " t" << k << " 1u\nD" << k << "a " << bottom << " t" << k << " DX\nD" << k
             << "b t" << k << " b" << k << " DX\nC" << k << "b " << bottom << " b" << k << " 1u\n";
    }
    deck << "RL b" << n - 1 << " 0 1meg\n.MODEL DX D(IS=1e-14 RS=0.1 CJO=5p TT=10n)\n.TRAN 1u 3m 0 1u\n";
    return Row(name, 'T', deck.str(), NodeName("b", n - 1), NodeName("b", n / 3));
}

// The transfer curve of n level-1 CMOS inverters in a chain, the input swept over the
// supply in 1 mV steps: most outputs sit at a rail, a few nanovolts off it.
BenchDeck InverterChainDc(const char* name, int n) {
    std::ostringstream deck;
    deck << "CMOS inverter chain DC " << n << "\nVDD vdd 0 3.3\nVIN i0 0 0\n"
         << ".MODEL N1 NMOS(LEVEL=1 VTO=0.6 KP=120u GAMMA=0.4 LAMBDA=0.05 PHI=0.7)\n"
         << ".MODEL P1 PMOS(LEVEL=1 VTO=-0.6 KP=40u GAMMA=0.4 LAMBDA=0.06 PHI=0.7)\n";
    for (int k = 1; k <= n; ++k)
        deck << "MP" << k << " i" << k << " i" << k - 1 << " vdd vdd P1 L=0.5u W=3u\nMN" << k << " i" << k << " i"
             << k - 1 << " 0 0 N1 L=0.5u W=1u\n";
    deck << ".DC VIN 0 3.3 1m\n";
    return Row(name, 'D', deck.str(), "i1", "i3");
}

// n RC-coupled common-emitter stages, each loaded by the next through a divider, over
// seven decades: a transistor circuit's small-signal sweep, its operating point first.
BenchDeck CommonEmitterChainAc(const char* name, int n) {
    std::ostringstream deck;
    deck << "Common-emitter chain AC " << n << "\nVCC vcc 0 12\nVIN s0 0 DC 0 AC 1\n"
         << ".MODEL QN NPN(IS=1e-15 BF=150 VAF=80 RB=50 CJE=2p CJC=1p TF=0.2n MJE=0.35 MJC=0.4)\n";
    for (int k = 1; k <= n; ++k)
        deck << "CI" << k << " s" << k - 1 << " b" << k << " 1u\nR1" << k << " vcc b" << k << " 100k\nR2" << k << " b"
             << k << " 0 22k\nQ" << k << " c" << k << " b" << k << " e" << k << " QN\nRC" << k << " vcc c" << k
             << " 4.7k\nRE" << k << " e" << k << " 0 1k\nCE" << k << " e" << k << " 0 100u\nRS" << k << " c" << k
             << " s" << k << " 47k\nRL" << k << " s" << k << " 0 4.7k\n";
    deck << ".AC DEC 50 10 100meg\n";
    const std::string body = deck.str(), mid = NodeName("s", n / 5), last = NodeName("s", n);
    return {name, 'A', body + ".OPTIONS NUMDGT=6\n.PRINT AC VM(" + mid + ") VM(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(" + mid + ") v(" + last + ")", ".print ac vm(" + mid + ") vm(" + last + ")", ""),
            AnswerCheck::kDecibels};
}

// n bipolar current references (a diode-connected NPN mirrored by one of eight times the
// area, its current mirrored by PNPs into a load), swept over temperature from -50 to
// 150 degrees in 0.1 degree steps: every point takes the models' and devices'
// temperature updates before its Newton iteration.
BenchDeck CurrentReferencesOverTemperature(const char* name, int n) {
    std::ostringstream deck;
    deck << "Current references over temperature " << n << "\nVCC vcc 0 5\n"
         << ".MODEL QN NPN(IS=1e-16 BF=100 VAF=60 XTI=3 EG=1.11)\n.MODEL QP PNP(IS=1e-16 BF=50 VAF=40)\n";
    for (int k = 1; k <= n; ++k)
        deck << "R1" << k << " vcc a" << k << " 10k\nQ1" << k << " a" << k << " a" << k << " 0 QN\nQ2" << k << " b" << k
             << " a" << k << " e" << k << " QN AREA=8\nR2" << k << " e" << k << " 0 1k\nQ3" << k << " b" << k << " b"
             << k << " vcc QP\nQ4" << k << " o" << k << " b" << k << " vcc QP\nR3" << k << " o" << k << " 0 "
             << 2 + k % 5 << "k\n";
    deck << ".DC TEMP -50 150 0.1\n";
    return Row(name, 'D', deck.str(), "o1", NodeName("o", n));
}

// n low-pass stages of linear controlled sources, a pulse at the head: a transconductor
// into an RC (gain 1), a voltage follower, and a current-sensing stage that gives the
// follower's current back as a voltage. Op-amp macro-models are built of such sources.
BenchDeck ControlledSourceChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "Controlled source chain " << n << "\nVIN z0 0 PULSE(0 1 10n 5n 5n 2u 4u)\n";
    for (int k = 1; k <= n; ++k)
        deck << "G" << k << " 0 p" << k << " z" << k - 1 << " 0 1m\nRP" << k << " p" << k << " 0 1k\nCP" << k << " p" << k
             << " 0 " << 20 + k % 7 << "p\nE" << k << " x" << k << " 0 p" << k << " 0 1\nVS" << k << " x" << k << " y"
             << k << " 0\nRY" << k << " y" << k << " 0 10k\nH" << k << " z" << k << " 0 VS" << k << " 10k\n";
    deck << ".TRAN 5n 16u 0 5n\n";
    return Row(name, 'T', deck.str(), NodeName("z", n / 10), NodeName("z", n));
}

// BSIM1 beside the ring: an inverter chain and a chain of transmission gates, each gate
// restored by an inverter, both driven by a pulse (the pass devices' bulks are not at
// their sources, and their channels turn round with each edge), and a two-stage
// amplifier's open-loop transfer curve.
BenchDeck Bsim1InverterChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM1 inverter chain " << n << "\nVDD vdd 0 3.3\nVIN n0 0 PULSE(0 3.3 1n 0.5n 0.5n 10n 20n)\n";
    for (int k = 1; k <= n; ++k)
        deck << "MP" << k << " n" << k << " n" << k - 1 << " vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
             << "MN" << k << " n" << k << " n" << k - 1 << " 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
             << "C" << k << " n" << k << " 0 5f\n";
    deck << kBsim1Models << ".TRAN 0.1n 200n 0 0.02n\n";
    return Row(name, 'T', deck.str(), NodeName("n", n / 4), NodeName("n", n));
}

BenchDeck Bsim1TransmissionGates(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM1 transmission gates " << n << "\nVDD vdd 0 3.3\nVIN a0 0 PULSE(0 3.3 1n 0.5n 0.5n 10n 20n)\n";
    for (int k = 1; k <= n; ++k)
        deck << "MTN" << k << " a" << k - 1 << " vdd b" << k << " 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
             << "MTP" << k << " a" << k - 1 << " 0 b" << k << " vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
             << "CB" << k << " b" << k << " 0 10f\n"
             << "MP" << k << " a" << k << " b" << k << " vdd vdd P1 L=0.8u W=3u AD=3p AS=3p PD=8u PS=8u\n"
             << "MN" << k << " a" << k << " b" << k << " 0 0 N1 L=0.8u W=1.5u AD=1.5p AS=1.5p PD=5u PS=5u\n"
             << "CA" << k << " a" << k << " 0 5f\n";
    deck << kBsim1Models << ".TRAN 0.1n 200n 0 0.02n\n";
    // (The last stage's fast edges sit a few picoseconds from ngspice's: judged by crossings.)
    return Row(name, 'T', deck.str(), NodeName("b", n / 2), NodeName("a", n), AnswerCheck::kCrossings);
}

BenchDeck Bsim1AmplifierDc(const char* name) {
    const std::string deck = std::string("BSIM1 two-stage amplifier DC\nVDD vdd 0 3.3\nVINP inp 0 1.65\n") +
                             "VINM inm 0 1.65\nVB bias 0 1.0\n"
                             "M1 d1 inp tail 0 N1 L=1.6u W=8u AD=8p AS=8p PD=18u PS=18u\n"
                             "M2 d2 inm tail 0 N1 L=1.6u W=8u AD=8p AS=8p PD=18u PS=18u\n"
                             "M3 d1 d1 vdd vdd P1 L=1.6u W=12u AD=12p AS=12p PD=26u PS=26u\n"
                             "M4 d2 d1 vdd vdd P1 L=1.6u W=12u AD=12p AS=12p PD=26u PS=26u\n"
                             "M5 tail bias 0 0 N1 L=1.6u W=6u AD=6p AS=6p PD=14u PS=14u\n"
                             "M6 out d2 vdd vdd P1 L=0.8u W=24u AD=24p AS=24p PD=50u PS=50u\n"
                             "M7 out bias 0 0 N1 L=1.6u W=12u AD=12p AS=12p PD=26u PS=26u\n"
                             "RL out 0 100k\n" +
                             kBsim1Models + ".DC VINP 1.55 1.75 0.02m\n";
    return Row(name, 'D', deck, "out", "d2");
}

}  // namespace

// n transistor-level op-amps (22 bipolar transistors each), each a non-inverting stage
// of gain 2 driving the next, in AC. The input offset doubles along the chain until the
// last stages saturate: Newton at full sources runs out of iterations, and the operating
// point comes from source stepping.
BenchDeck TransistorOpAmpChainAc(const char* name, int n) {
    const std::string body = ob7::TransistorOpAmpChainDeck(n, ".AC DEC 20 10 10meg\n");
    const std::string first = NodeName("x", 1), mid = NodeName("x", n / 2);
    return {name, 'A', body + ".OPTIONS NUMDGT=6\n.PRINT AC VM(" + first + ") VM(" + mid + ")\n.END\n",
            NgspiceDeck(body, "v(" + first + ") v(" + mid + ")", ".print ac vm(" + first + ") vm(" + mid + ")", ""),
            AnswerCheck::kDecibels};
}

std::vector<BenchDeck> DeviceKindBenchDecks() {
    return {DiffPairs("bjt_diffpair_50", 50),
            DiffPairsDc("dc_diffpair_60", 60),
            BipolarRing("bjt_ring_51", 51, 400),
            Rectifier("rectifier_100", 100),
            GradedBridges("bridge_graded_100", 100),
            Multiplier("multiplier_30", 30),
            NandChain("nand_chain_100", 100),
            JfetChain("jfet_chain_50", 50),
            MosRing("mos2_ring_51", 51, 200, kLevel2Models),
            // Our level 3 is the original form of its equations, which ngspice keeps as "badmos3"
            // (its default level 3 has since changed the saturation current).
            MosRing("mos3_ring_51", 51, 200, kLevel3Models, " badmos3"),
            BsimRing("bsim1_ring_51", 51, 200, kBsim1Models),
            Bsim1InverterChain("bsim1_inv_chain_40", 40),
            Bsim1TransmissionGates("bsim1_tgate_25", 25),
            Bsim1AmplifierDc("bsim1_amp_dc"),
            BsimRing("bsim2_ring_51", 51, 200, kBsim2Models),
            Bsim2InverterChain("bsim2_chain_40", 40),
            Bsim2GateChain("bsim2_gates_30", 30),
            Bsim2AmplifierDc("dc_bsim2_amp_100", 100),
            CommonSourceArrayDc("dc_mos2_array_600", 600, 2),
            CommonSourceArrayDc("dc_mos3_array_600", 600, 3, " badmos3"),
            TransformerChain("xfmr_chain_100", 100),
            LineChain("tline_chain_4", 4),
            Behavioural("behav_200", 200),
            BehaviouralKink("behav_kink_200", 200),
            BipolarFamily("dc_bjt_family"),
            CurrentReferencesOverTemperature("dc_temp_40", 40),
            ControlledSourceChain("ctrl_src_chain_200", 200),
            InverterChainDc("dc_cmos_chain_60", 60),
            CommonEmitterChainAc("ac_bjt_ce_50", 50),
            TransistorOpAmpChainAc("ac_bjt_opamp_20", 20),
            // Larger decks of the families above, for the memory column (as in AnalysisBenchDecks).
            Multiplier("multiplier_300", 300),
            NandChain("nand_chain_300", 300),
            JfetChain("jfet_chain_250", 250),
            BsimRing("bsim2_ring_255", 255, 200, kBsim2Models),
            InverterChainDc("dc_cmos_chain_300", 300)};
}

}  // namespace ob7bench
