#include "analysis_decks.h"

#include "analysis_device_decks.h"

#include <sstream>

namespace ob7bench {

std::string RingOscillatorElements(int n, int nanoseconds, const char* maxStep) {
    std::ostringstream deck;
    deck << "VDD vdd 0 PULSE(0 5 0 1n 1n 1 2)\nIKICK 0 1 PULSE(0 100u 0 0.1n 0.1n 1n 1)\n";
    for (int k = 1; k <= n; ++k) {
        const int in = k, out = k % n + 1;
        deck << "MP" << k << " " << out << " " << in << " vdd vdd P1 L=1u W=4u\n";
        deck << "MN" << k << " " << out << " " << in << " 0 0 N1 L=1u W=2u\n";
        deck << "C" << k << " " << out << " 0 10f\n";
    }
    deck << ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".TRAN 0.1n " << nanoseconds << "n 0 " << maxStep << " UIC\n";
    return deck.str();
}

namespace {

// ngspice's deck: the same circuit, only the printed vectors kept (else it holds every
// node of every point), its run accounting printed at the end.
std::string NgspiceDeck(const std::string& body, const std::string& saved, const std::string& print) {
    return body + ".options acct\n.save " + saved + "\n" + print + "\n.end\n";
}

// 1,001 frequencies from 1 kHz to 1 MHz: ours counts LIN's intervals, ngspice its points.
constexpr const char* kAcLinOurs = ".AC LIN 1000 1k 1meg";
constexpr const char* kAcLinNgspice = ".AC LIN 1001 1k 1meg";

BenchDeck Trivial() {
    const std::string body = "Trivial divider\nV1 1 0 PULSE(0 1 0 1n 1n 5n 10n)\nR1 1 2 1k\nR2 2 0 1k\n"
                             ".TRAN 1n 10n 0 0.2n\n";
    return {"trivial", 'T', body + ".PRINT TRAN V(2)\n.END\n", NgspiceDeck(body, "v(2)", ".print tran v(2)")};
}

// n sections of 1 kohm and 1 nF on a 1 V step, 10 us in 1,000 output points.
std::string LadderBody(const char* title, int n, const char* source, const std::string& analysis) {
    std::ostringstream deck;
    deck << title << " " << n << "\nV1 1 0 " << source << "\n";
    for (int k = 1; k <= n; ++k) deck << "R" << k << " " << k << " " << k + 1 << " 1k\nC" << k << " " << k + 1 << " 0 1n\n";
    deck << analysis << "\n";
    return deck.str();
}

BenchDeck Ladder(const char* name, int n) {
    const std::string body = LadderBody("RC ladder", n, "PULSE(0 1 0 1n 1n 1 2)", ".TRAN 10n 10u 0 10n");
    const std::string mid = std::to_string(n / 2 + 1);
    return {name, 'T', body + ".PRINT TRAN V(2) V(" + mid + ")\n.END\n",
            NgspiceDeck(body, "v(2) v(" + mid + ")", ".print tran v(2) v(" + mid + ")")};
}

BenchDeck LadderAc(const char* name, int n) {
    const std::string body = LadderBody("RC ladder AC", n, "DC 0 AC 1", kAcLinOurs);
    // Deeper in, the voltage at 1 MHz lies below the smallest double.
    const std::string mid = "11";
    return {name, 'A', body + ".PRINT AC VM(2) VM(" + mid + ")\n.END\n",
            NgspiceDeck(LadderBody("RC ladder AC", n, "DC 0 AC 1", kAcLinNgspice), "v(2) v(" + mid + ")",
                        ".print ac vm(2) vm(" + mid + ")"),
            AnswerCheck::kDecibels};
}

// The level-1 rings' maximum step: at 0.1 ns the period still moves by 1-2 % with the step
// in either program, and the two part by as much; at 20 ps both come within 0.1 %.
constexpr const char* kRingMaxStep = "0.02n";

// Level-1 CMOS inverters in a ring started from rest with a current kick.
BenchDeck Ring(const char* name, int n, int nanoseconds) {
    std::ostringstream deck;
    deck << "Ring oscillator " << n << "\n" << RingOscillatorElements(n, nanoseconds, kRingMaxStep);
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(1)\n.END\n", NgspiceDeck(body, "v(1)", ".print tran v(1)"),
            AnswerCheck::kPeriod};
}

// The 0.18 um models of the BSIM3 rows.
std::string Bsim3Models() {
    return ".model bn nmos LEVEL=8 VERSION=3.3 TOX=4.1e-9 XJ=1e-7 NCH=2.3549e17 VTH0=0.3694 K1=0.5789 "
           "K2=1.11e-3 K3=1e-3 K3B=0.0297 W0=1e-7 NLX=1.7e-7 DVT0W=0 DVT1W=0 DVT2W=0 DVT0=1.0 DVT1=0.4 "
           "DVT2=0.04 U0=259.5 UA=-1.38e-9 UB=2.26e-18 UC=5.46e-11 VSAT=1.03e5 A0=1.92 AGS=0.414 B0=-6.4e-9 "
           "B1=-1e-7 KETA=-8.8e-4 A1=3.96e-4 A2=0.79 RDSW=105.6 PRWG=0.5 PRWB=-0.2 WR=1 WINT=0 LINT=1.7e-8 "
           "DWG=-4.57e-9 DWB=3.6e-9 VOFF=-0.0948 NFACTOR=2.127 CIT=0 CDSC=2.4e-4 CDSCD=0 CDSCB=0 ETA0=2.8e-3 "
           "ETAB=6.5e-6 DSUB=0.0216 PCLM=0.77 PDIBLC1=0.185 PDIBLC2=3.5e-3 PDIBLCB=-0.1 DROUT=0.7 PSCBE1=8e10 "
           "PSCBE2=4.1e-10 PVAG=0 DELTA=0.01 MOBMOD=1 ALPHA0=1e-6 BETA0=20 PVTH0=-2e-3 PRDSW=-10 PK2=3e-3 "
           "WKETA=-1e-2 LKETA=7e-3 PU0=5 PUA=-1e-11 PVSAT=1e3 PETA0=1e-4 PKETA=-3e-3 LVTH0=1e-3 WVTH0=-2e-3\n"
           ".model bp pmos LEVEL=8 VERSION=3.3 TOX=4.1e-9 XJ=1e-7 NCH=4.1589e17 VTH0=-0.3948 K1=0.5507 "
           "K2=0.0350 K3=0 K3B=12.0 W0=1e-6 NLX=1.06e-7 DVT0W=0 DVT1W=0 DVT2W=0 DVT0=0.39 DVT1=0.25 DVT2=0.1 "
           "U0=108.8 UA=1.40e-9 UB=1e-21 UC=-1e-10 VSAT=1.62e5 A0=1.68 AGS=0.34 B0=4.9e-7 B1=1.15e-6 "
           "KETA=0.0217 A1=0.423 A2=0.95 RDSW=325 PRWG=0.5 PRWB=0.03 WR=1 WINT=0 LINT=3.1e-8 DWG=-3e-8 "
           "DWB=8e-10 VOFF=-0.1095 NFACTOR=2 CIT=0 CDSC=2.4e-4 CDSCD=0 CDSCB=0 ETA0=0.0108 ETAB=-1.56e-3 "
           "DSUB=0.18 PCLM=1.2 PDIBLC1=0.0212 PDIBLC2=7.5e-3 PDIBLCB=-1e-3 DROUT=0.42 PSCBE1=1.3e10 "
           "PSCBE2=5e-10 PVAG=0.5 DELTA=0.01 MOBMOD=1 NGATE=5e20 PVTH0=5e-3 PRDSW=1.3 PK2=1.4e-3 WKETA=0.02 "
           "LKETA=-5e-3 PU0=-1.8 PUA=-6e-11 PVSAT=50\n";
}

// A chain of 0.18 um BSIM3 inverters, each loading the one before.
BenchDeck Bsim3Chain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM3 inverter chain " << n << "\n"
         << Bsim3Models() << "VDD vdd 0 1.8\nVIN n0 0 PULSE(0 1.8 20p 40p 40p 1n 2n)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "MN" << k << " n" << k << " n" << k - 1 << " 0 0 bn W=1u L=0.18u\n";
        deck << "MP" << k << " n" << k << " n" << k - 1 << " vdd vdd bp W=3u L=0.18u\n";
    }
    deck << ".TRAN 1p 4n 0 5p\n";
    const std::string body = deck.str();
    // The middle stage switches within the run; the last does not.
    const std::string mid = "n" + std::to_string(n / 2);
    return {name, 'T', body + ".PRINT TRAN V(n1) V(" + mid + ")\n.END\n",
            NgspiceDeck(body, "v(n1) v(" + mid + ")", ".print tran v(n1) v(" + mid + ")"), AnswerCheck::kCrossings};
}

// The ring of n level-1 inverters started from .IC values instead of a kick: the odd
// ring's alternate nodes high and low, the last and the first alike so that it starts at once.
BenchDeck RingWithIc(const char* name, int n, int nanoseconds) {
    std::ostringstream deck;
    deck << "Ring oscillator with .IC " << n << "\nVDD vdd 0 5\n";
    for (int k = 1; k <= n; ++k) {
        const int in = k, out = k % n + 1;
        deck << "MP" << k << " " << out << " " << in << " vdd vdd P1 L=1u W=4u\n";
        deck << "MN" << k << " " << out << " " << in << " 0 0 N1 L=1u W=2u\n";
        deck << "C" << k << " " << out << " 0 10f\n";
    }
    deck << ".IC";
    for (int k = 1; k <= n; ++k) deck << " V(" << k << ")=" << (k % 2 ? 0 : 5);
    deck << "\n.MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".TRAN 0.1n " << nanoseconds << "n 0 " << kRingMaxStep << "\n";
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(1)\n.END\n", NgspiceDeck(body, "v(1)", ".print tran v(1)"),
            AnswerCheck::kPeriod};
}

// A ring of n BSIM3 inverters with drain areas and a wire load, started from .IC values.
BenchDeck Bsim3Ring(const char* name, int n, int nanoseconds) {
    std::ostringstream deck;
    deck << "BSIM3 ring oscillator " << n << "\n" << Bsim3Models() << "VDD vdd 0 1.8\n";
    for (int k = 1; k <= n; ++k) {
        const int out = k % n + 1;
        deck << "MN" << k << " r" << out << " r" << k << " 0 0 bn W=0.5u L=0.18u AD=0.25p AS=0.25p PD=1.5u PS=1.5u\n";
        deck << "MP" << k << " r" << out << " r" << k << " vdd vdd bp W=1.2u L=0.18u AD=0.6p AS=0.6p PD=2.2u PS=2.2u\n";
        deck << "CW" << k << " r" << out << " 0 2f\n";
    }
    deck << ".IC";
    for (int k = 1; k <= n; ++k) deck << " V(r" << k << ")=" << (k % 2 ? "0" : "1.8");
    deck << "\n.TRAN 10p " << nanoseconds << "n 0 10p\n";
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(r1)\n.END\n", NgspiceDeck(body, "v(r1)", ".print tran v(r1)"),
            AnswerCheck::kPeriod};
}

// A chain of n BSIM3 inverters that widen by stages of four, each output with a wire
// load, driven by a slow ramp and a fast pulse train.
BenchDeck Bsim3TaperedChain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM3 tapered chain " << n << "\n" << Bsim3Models()
         << "VDD vdd 0 1.8\nVIN a0 0 PWL(0 0 0.5n 1.8 2n 1.8 2.2n 0 3n 0 3.05n 1.8 4n 1.8 4.05n 0)\n";
    for (int k = 1; k <= n; ++k) {
        const double w = 0.4 * (1 + (k - 1) % 4);
        deck << "MN" << k << " a" << k << " a" << k - 1 << " 0 0 bn W=" << w << "u L=0.18u\n";
        deck << "MP" << k << " a" << k << " a" << k - 1 << " vdd vdd bp W=" << 2.5 * w << "u L=0.18u\n";
        deck << "CL" << k << " a" << k << " 0 " << 1 + k % 3 << "f\n";
    }
    deck << ".TRAN 2p 6n 0 2p\n";
    const std::string body = deck.str();
    const std::string mid = "a" + std::to_string(n / 2);
    return {name, 'T', body + ".PRINT TRAN V(a1) V(" + mid + ")\n.END\n",
            NgspiceDeck(body, "v(a1) v(" + mid + ")", ".print tran v(a1) v(" + mid + ")"), AnswerCheck::kCrossings};
}

// n op-amp macro models (input resistance, a transconductance into the gain node with its
// dominant pole, diode clamps to the rails, a buffered output), each an inverting
// amplifier of gain -1 fed by the one before: a 1 kHz sine through the whole chain.
constexpr const char* kOpampMacro =
    ".SUBCKT OPA inp inn out vcc vee\n"
    "RIN inp inn 2meg\nG1 0 g inp inn 1m\nRG g 0 100meg\nCG g 0 30p\n"
    "DP g cp DX\nVP vcc cp 1.5\nDN cn g DX\nVN cn vee 1.5\n"
    "E1 o 0 g 0 1\nRO o out 75\n"
    ".MODEL DX D(IS=1e-14 CJO=1p)\n"
    ".ENDS\n"
    "VCC vcc 0 15\nVEE vee 0 -15\n";

BenchDeck OpampMacros(const char* name, int n) {
    std::ostringstream deck;
    deck << "Op-amp macro models " << n << "\n" << kOpampMacro << "VIN x0 0 SIN(0 1 1k)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "RI" << k << " x" << k - 1 << " m" << k << " 10k\nRF" << k << " m" << k << " x" << k << " 10k\n";
        deck << "XA" << k << " 0 m" << k << " x" << k << " vcc vee OPA\n";
    }
    // Printed every microsecond: the front's first microseconds through the chain bend too
    // sharply for a coarser listing to be compared with ngspice's.
    deck << ".TRAN 1u 2m 0 10u\n";
    const std::string body = deck.str();
    const std::string last = "x" + std::to_string(n);
    return {name, 'T', body + ".PRINT TRAN V(x1) V(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(x1) v(" + last + ")", ".print tran v(x1) v(" + last + ")")};
}

// n sections of 10 ohm and 10 pF: from 1 kHz to 1 MHz the far end stays above the smallest
// double (about 1e-110 at 1 MHz), so the whole ladder is worked on at every frequency.
BenchDeck ShallowLadderAc(const char* name, int n) {
    std::ostringstream deck;
    deck << "RC ladder AC, shallow sections " << n << "\nV1 1 0 DC 0 AC 1\n";
    for (int k = 1; k <= n; ++k) deck << "R" << k << " " << k << " " << k + 1 << " 10\nC" << k << " " << k + 1 << " 0 10p\n";
    const std::string circuit = deck.str();
    const std::string body = circuit + kAcLinOurs + "\n";
    const std::string mid = std::to_string(n / 2 + 1), last = std::to_string(n + 1);
    return {name, 'A', body + ".PRINT AC VM(" + mid + ") VM(" + last + ")\n.END\n",
            NgspiceDeck(circuit + kAcLinNgspice + "\n", "v(" + mid + ") v(" + last + ")",
                        ".print ac vm(" + mid + ") vm(" + last + ")"),
            AnswerCheck::kDecibels};
}

// The noise at the far end of n 1 kohm / 1 nF sections: past a few kHz the far end's gain
// and noise lie far below the smallest double. Only the output noise is compared: ngspice
// refers it to the input through a gain it holds above 1e-10.
BenchDeck DeepNoiseLadder(const char* name, int n) {
    const std::string out = "V(" + std::to_string(n + 1) + ")";
    const std::string body = LadderBody("RC ladder noise", n, "DC 0 AC 1", "");
    return {name, 'A', body + ".NOISE " + out + " V1 10\n.AC DEC 10 10 1meg\n.PRINT NOISE ONOISE INOISE\n.END\n",
            NgspiceDeck(body + ".noise " + out + " V1 dec 10 10 1meg\n", "all",
                        ".print noise onoise_spectrum inoise_spectrum"),
            AnswerCheck::kDecibels, 1};
}

// An NPN stage with two diodes from its collector, its input swept 0 to 10 V in 1 mV
// steps: 10,001 points.
BenchDeck DcSweep(const char* name) {
    const std::string body =
        "DC sweep: NPN and two diodes\nVIN in 0 0\nVCC sup 0 5\nRB in b 10k\nQ1 c b 0 QN\nRC sup c 1k\n"
        "D1 c d DX\nD2 d 0 DX\n.MODEL QN NPN(BF=100 IS=1e-15 VAF=50 CJE=1p CJC=1p)\n.MODEL DX D(IS=1e-14 N=1.5)\n"
        ".DC VIN 0 10 1m\n";
    return {name, 'D', body + ".PRINT DC V(c) V(d)\n.END\n", NgspiceDeck(body, "v(c) v(d)", ".print dc v(c) v(d)")};
}

// 3,000 two-input NAND gates, each reading two earlier nodes (a fixed pseudo-random
// choice), fed by 32 stimuli that change every 20 ns for 2 us; the last gate drives an
// RC load through the digital-to-analog interface. Ours only.
BenchDeck MixedGates(const char* name, int gates) {
    const int inputs = 32;
    std::ostringstream deck;
    deck << "Mixed circuit " << gates << " gates\n";
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < inputs; ++i) {
        deck << "US" << i << " STIM(1,1) $G_DPWR $G_DGND D" << i << " IO_STD TIMESTEP=10NS 0S 0";
        for (int t = 20; t <= 2000; t += 20) deck << " " << t << "NS " << (next() & 1);
        deck << "\n";
    }
    for (int g = 0; g < gates; ++g) {
        const int out = inputs + g, a = next() % out, b = next() % out;
        deck << "UG" << g << " NAND(2) $G_DPWR $G_DGND D" << a << " D" << b << " D" << out << " DLY IO_STD\n";
    }
    deck << "R1 D" << inputs + gates - 1 << " out 1k\nC1 out 0 1n\n"
         << ".MODEL DLY UGATE (TPLHTY=2N TPHLTY=3N)\n.TRAN 1n 2u\n.PRINT TRAN V(out)\n.END\n";
    return {name, 'T', deck.str(), ""};
}

// The models of the level-1 rows.
constexpr const char* kLevel1Models =
    ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
    ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n";

// A dynamic shift register of n level-1 stages on two non-overlapping clocks: a pass
// transistor into a stored node and an inverter, twice a stage. The data moves one stage
// a clock period (20 ns); 40 periods, at a maximum step of 0.1 ns (at 1 ns the clocked
// edges come out 1 % apart between the two programs).
BenchDeck ShiftRegister(const char* name, int n) {
    std::ostringstream deck;
    deck << "Dynamic shift register " << n << "\nVDD vdd 0 5\n"
         << "VP1 p1 0 PULSE(0 5 0 1n 1n 8n 20n)\nVP2 p2 0 PULSE(0 5 10n 1n 1n 8n 20n)\n"
         << "VIN d0 0 PULSE(0 5 11n 1n 1n 59n 120n)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "MA" << k << " a" << k << " p1 d" << k - 1 << " 0 N1 L=1u W=2u\n"
             << "CA" << k << " a" << k << " 0 20f\n"
             << "MPA" << k << " b" << k << " a" << k << " vdd vdd P1 L=1u W=4u\n"
             << "MNA" << k << " b" << k << " a" << k << " 0 0 N1 L=1u W=2u\n"
             << "MB" << k << " c" << k << " p2 b" << k << " 0 N1 L=1u W=2u\n"
             << "CC" << k << " c" << k << " 0 20f\n"
             << "MPB" << k << " d" << k << " c" << k << " vdd vdd P1 L=1u W=4u\n"
             << "MNB" << k << " d" << k << " c" << k << " 0 0 N1 L=1u W=2u\n";
    }
    deck << kLevel1Models << ".TRAN 0.1n 800n 0 0.1n\n";
    const std::string body = deck.str();
    const std::string last = "d20";
    return {name, 'T', body + ".PRINT TRAN V(d1) V(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(d1) v(" + last + ")", ".print tran v(d1) v(" + last + ")"), AnswerCheck::kCrossings};
}

// n first-order all-pass sections of the op-amp macro (gain -1 from the input, the input
// through 10 kohm and 1.59 nF into the other input: unity gain, the phase turning at 10 kHz;
// a 1 kHz sine takes about 1.6 ms through 50 sections).
std::string AllpassChain(const char* title, int n, const char* source, const std::string& analysis) {
    std::ostringstream deck;
    deck << title << " " << n << "\n" << kOpampMacro << "VIN x0 0 " << source << "\n";
    for (int k = 1; k <= n; ++k) {
        deck << "RI" << k << " x" << k - 1 << " m" << k << " 10k\nRF" << k << " m" << k << " x" << k << " 10k\n"
             << "RP" << k << " x" << k - 1 << " p" << k << " 10k\nCP" << k << " p" << k << " 0 1.59n\n"
             << "XA" << k << " p" << k << " m" << k << " x" << k << " vcc vee OPA\n";
    }
    deck << analysis << "\n";
    return deck.str();
}

BenchDeck AllpassAc(const char* name, int n) {
    const std::string body = AllpassChain("Op-amp all-pass chain AC", n, "DC 0 AC 1", ".AC DEC 50 10 1meg");
    const std::string mid = "x" + std::to_string(n / 2), last = "x" + std::to_string(n);
    return {name, 'A', body + ".PRINT AC VM(" + mid + ") VM(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(" + mid + ") v(" + last + ")", ".print ac vm(" + mid + ") vm(" + last + ")"),
            AnswerCheck::kDecibels};
}

BenchDeck AllpassTransient(const char* name, int n) {
    const std::string body = AllpassChain("Op-amp all-pass chain", n, "SIN(0 1 1k)", ".TRAN 5u 4m 0 5u");
    const std::string mid = "x" + std::to_string(n / 2), last = "x" + std::to_string(n);
    return {name, 'T', body + ".PRINT TRAN V(" + mid + ") V(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(" + mid + ") v(" + last + ")", ".print tran v(" + mid + ") v(" + last + ")")};
}

// An n x n power grid: each segment 50 mohm and 0.2 nH, 2 pF of decoupling at every node,
// 1 V fed at the four corners through 10 mohm and 1 nH, and a switching load of 5 mA in
// every seventh node, each starting at its own time. The loads' edges take 1 ns, slow
// beside the segments' ringing (about 8 GHz): with edges of 0.1 ns both programs' curves
// at the 10 ps step lay 2.5 % of the span from the converged one and 0.15 % apart, each
// unresolved in its own way.
BenchDeck PowerGrid(const char* name, int n) {
    std::ostringstream deck;
    auto node = [n](int i, int j) { return "g" + std::to_string(i * n + j); };
    deck << "RLC power grid " << n << "x" << n << "\nVDD vdd 0 1\n";
    const int last = n - 1;
    const int corners[4][2] = {{0, 0}, {0, last}, {last, 0}, {last, last}};
    for (int c = 0; c < 4; ++c) {
        deck << "RS" << c << " vdd s" << c << " 10m\nLS" << c << " s" << c << " " << node(corners[c][0], corners[c][1])
             << " 1n\n";
    }
    int segment = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::string here = node(i, j);
            deck << "CD" << i * n + j << " " << here << " 0 2p\n";
            const std::string next[2] = {j < last ? node(i, j + 1) : "", i < last ? node(i + 1, j) : ""};
            for (const std::string& to : next) {
                if (to.empty()) continue;
                deck << "R" << segment << " " << here << " q" << segment << " 50m\nL" << segment << " q" << segment << " "
                     << to << " 0.2n\n";
                ++segment;
            }
            if ((i * n + j) % 7 == 3)
                deck << "I" << i * n + j << " " << here << " 0 PULSE(0 5m " << (i * n + j) % 11 * 0.2
                     << "n 1n 1n 1n 4n)\n";
        }
    deck << ".TRAN 10p 12n 0 10p\n";
    const std::string body = deck.str();
    const std::string mid = node(n / 2, n / 2), edge = node(0, n / 2);
    return {name, 'T', body + ".PRINT TRAN V(" + mid + ") V(" + edge + ")\n.END\n",
            NgspiceDeck(body, "v(" + mid + ") v(" + edge + ")", ".print tran v(" + mid + ") v(" + edge + ")")};
}

// A lossy line of n lumped RLGC sections (0.1 ohm, 2.5 nH, 1 Mohm, 1 pF: 50 ohm, 50 ps a
// section) between a 50 ohm driver and a 50 ohm load; edges of 5 ns, slow beside the
// sections' ringing, so that both programs' curves are resolved at the step.
BenchDeck LossyLine(const char* name, int n) {
    std::ostringstream deck;
    deck << "Lumped RLGC line " << n << "\nVIN in 0 PULSE(0 1 1n 5n 5n 20n 1)\nRD in w0 50\n";
    for (int k = 1; k <= n; ++k) {
        deck << "R" << k << " w" << k - 1 << " h" << k << " 0.1\nL" << k << " h" << k << " w" << k << " 2.5n\n"
             << "RG" << k << " w" << k << " 0 1meg\nC" << k << " w" << k << " 0 1p\n";
    }
    deck << "RL w" << n << " 0 50\n.TRAN 0.1n " << n / 10 + 60 << "n 0 0.1n\n";
    const std::string body = deck.str();
    const std::string mid = "w" + std::to_string(n / 2), last = "w" + std::to_string(n);
    return {name, 'T', body + ".PRINT TRAN V(" + mid + ") V(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(" + mid + ") v(" + last + ")", ".print tran v(" + mid + ") v(" + last + ")")};
}

// A distributed lossy line (ours a T part with R, L, C; ngspice's LTRA) of 5 ns between
// 50 ohm ends, or its RC form (50 ohm, 100 pF: a diffusion line), on a 5 ns pulse: the
// convolution over the whole history at every step is most of the run. The history grows
// with the run's nanoseconds.
BenchDeck DistributedLine(const char* name, bool rc, int nanoseconds = 20) {
    const std::string params = rc ? "R=50 C=100p LEN=1" : "R=5 L=250n G=0 C=100p LEN=1";
    const std::string head = std::string(rc ? "RC" : "RLC") + " distributed line\n" +
                             "VS s 0 PULSE(0 1 0 0.1n 0.1n 5n 20n)\nRS s a 50\nRL b 0 50\n";
    const std::string tran = ".TRAN 10p " + std::to_string(nanoseconds) + "n 0 10p\n";
    return {name, 'T', head + "T1 a 0 b 0 " + params + "\n" + tran + ".PRINT TRAN V(a) V(b)\n.END\n",
            NgspiceDeck(head + "O1 a 0 b 0 LMOD\n.model LMOD LTRA(" + params + ")\n" + tran, "v(a) v(b)",
                        ".print tran v(a) v(b)")};
}

// A buck converter, 12 V to about 5 V at 100 kHz: a level-1 MOSFET switch, a freewheeling
// diode, 22 uH and 47 uF into 2 ohm, over `periods` switching periods from rest.
BenchDeck Buck(const char* name, int periods) {
    std::ostringstream deck;
    deck << "Buck converter\nVIN in 0 12\nVG g 0 PULSE(0 20 0 20n 20n 4.2u 10u)\n"
         << "M1 in g sw sw NSW L=1u W=1u\nD1 0 sw DSW\nCS sw 0 1n\nL1 sw out 22u\nC1 out 0 47u\nRL out 0 2\n"
         << ".MODEL NSW NMOS(LEVEL=1 VTO=2 KP=20)\n.MODEL DSW D(IS=1e-9 RS=10m CJO=100p)\n"
         << ".TRAN 0.1u " << 10 * periods << "u 0 50n\n";
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(out)\n.END\n", NgspiceDeck(body, "v(out)", ".print tran v(out)")};
}

// A synchronous buck converter, 12 V to about 5 V at 100 kHz, over `periods` switching
// periods from rest: a voltage-controlled switch on each side, driven by complementary
// gates with 0.2 us of dead time, which the diode across the low side carries. Our switch
// turns within 0.2 V of its 2.5 V threshold, ngspice's at it: on the gates' 2 ns edges the
// two part by well under a nanosecond. Ours prints six digits: at four the listing's
// times of 0.1 us steps past 1 ms repeat.
BenchDeck SwitchedBuck(const char* name, int periods) {
    std::ostringstream deck;
    deck << "Synchronous buck converter, switches\nVIN in 0 12\n"
         << "VG1 g1 0 PULSE(0 5 0 2n 2n 4.1u 10u)\nVG2 g2 0 PULSE(0 5 4.3u 2n 2n 5.5u 10u)\n"
         << "S1 in sw g1 0 SWI\nS2 sw 0 g2 0 SWI\nD1 0 sw DSW\nCS sw 0 1n\nL1 sw out 22u\nC1 out 0 47u\nRL out 0 2\n"
         << ".MODEL DSW D(IS=1e-9 RS=10m CJO=100p)\n";
    const std::string circuit = deck.str();
    const std::string tran = ".TRAN 0.1u " + std::to_string(10 * periods) + "u 0 50n\n";
    const std::string ours =
        circuit + ".MODEL SWI VSWITCH(RON=20m ROFF=1meg VON=2.6 VOFF=2.4)\n.OPTIONS NUMDGT=6\n" + tran;
    const std::string ngspice = circuit + ".model SWI SW(VT=2.5 VH=0 RON=20m ROFF=1meg)\n" + tran;
    return {name, 'T', ours + ".PRINT TRAN V(out)\n.END\n", NgspiceDeck(ngspice, "v(out)", ".print tran v(out)")};
}

// Five Laplace sources of first and second order on a ramp, a 5 kHz sine and their
// difference, two on each of the first two, loaded by 1k. No ngspice counterpart: its
// s_xfer model comes out some % off the analytic response on the ramp, ours within a
// sample interval's lag.
BenchDeck LaplaceSources(const char* name) {
    std::ostringstream deck;
    deck << "Laplace sources\nV1 in1 0 PULSE(0 1 10u 20u 20u 1 2)\nR1 in1 0 1k\nV2 in2 0 SIN(0 1 5k)\nR2 in2 0 1k\n"
         << "E1 o1 0 LAPLACE {V(in1)} = {1/(1+S*20u)}\nE2 o2 0 LAPLACE {V(in1)} = {1/(1+S*30u+S*S*1e-10)}\n"
         << "G3 0 o3 LAPLACE {V(in2)} = {10/(S+1e4)}\nE4 o4 0 LAPLACE {V(in2,in1)} = {1/(1+S*10u)}\n"
         << "E5 o5 0 LAPLACE {V(in2)} = {1/(1+S*5u)}\n";
    for (int k = 1; k <= 5; ++k) deck << "R1" << k << " o" << k << " 0 1k\n";
    deck << ".TRAN 1u 1m 0 1u\n.PRINT TRAN V(o1) V(o4)\n.END\n";
    return {name, 'T', deck.str(), ""};
}

// Three frequency-table sources, two on one input: low-passes of 10 kHz and 1 kHz given
// by magnitude and phase, one in dB. ngspice has no such source.
BenchDeck FreqTableSources(const char* name) {
    const char* table =
        "(10,1,-0.06) (100,1,-0.57) (1k,0.995,-5.7) (10k,0.707,-45) (100k,0.0995,-84.3) (1meg,0.01,-89.4)";
    std::ostringstream deck;
    deck << "Frequency-table sources\nV1 in1 0 PULSE(0 1 10u 20u 20u 1 2)\nR1 in1 0 1k\nV2 in2 0 SIN(0 1 5k)\n"
         << "R2 in2 0 1k\nE1 o1 0 FREQ {V(in1)} = MAG DEG " << table << "\nR11 o1 0 1k\n"
         << "E2 o2 0 FREQ {V(in2)} = MAG DEG " << table << "\nR12 o2 0 1k\n"
         << "G3 0 o3 FREQ {V(in2)} = DB DEG (10,-60,0) (100,-60,-5.7) (1k,-63,-45) (10k,-80,-84.3)\nR13 o3 0 1k\n"
         << ".TRAN 1u 1m 0 1u\n.PRINT TRAN V(o1) V(o2) V(o3)\n.END\n";
    return {name, 'T', deck.str(), ""};
}

// A hierarchy of parameterised subcircuits: each level holds four paths of two calls of
// the level below, each call's PARAMS: an expression of its caller's parameter, down to
// 8^levels leaf RC cells. Every call opens a scope with a define of its own, which the
// flattened decks of the other rows never make. `copies` top calls lie in series.
BenchDeck NestedSubckts(const char* name, int levels, int copies = 1) {
    static constexpr const char* kFactors[8] = {"1.1", "0.95", "0.9", "1.05", "1.2", "0.85", "0.8", "1.15"};
    std::ostringstream deck;
    deck << "Nested parameterised subcircuits, " << levels << " levels\n"
         << ".SUBCKT L0 in out PARAMS: R0=1k\nR1 in m {R0}\nC1 m 0 1p\nR2 m out {R0*0.5}\n.ENDS\n";
    for (int level = 1; level <= levels; ++level) {
        deck << ".SUBCKT L" << level << " in out PARAMS: R0=1k\n";
        for (int path = 0; path < 4; ++path) {
            deck << "X" << 2 * path + 1 << " in n" << path << " L" << level - 1 << " PARAMS: R0={R0*"
                 << kFactors[2 * path] << "}\n";
            deck << "X" << 2 * path + 2 << " n" << path << " out L" << level - 1 << " PARAMS: R0={R0*"
                 << kFactors[2 * path + 1] << "}\n";
        }
        deck << ".ENDS\n";
    }
    deck << "VIN in 0 PULSE(0 1 0 10n 10n 5u 10u)\nRS in a 100\n";
    for (int copy = 1; copy <= copies; ++copy) {
        const std::string from = copy == 1 ? "a" : "t" + std::to_string(copy - 1);
        const std::string to = copy == copies ? "b" : "t" + std::to_string(copy);
        deck << "XTOP" << (copy == 1 ? "" : std::to_string(copy)) << " " << from << " " << to << " L" << levels
             << " PARAMS: R0=2k\n";
    }
    deck << "RL b 0 1k\n.TRAN 50n 10u 0 50n\n";
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(a) V(b)\n.END\n", NgspiceDeck(body, "v(a) v(b)", ".print tran v(a) v(b)")};
}

}  // namespace

std::vector<BenchDeck> AnalysisBenchDecks() {
    std::vector<BenchDeck> decks{Trivial(),
            Ladder("ladder_1k", 1000),
            Ladder("ladder_10k", 10000),
            Ladder("ladder_100k", 100000),
            Ring("ring_11", 11, 400),
            Ring("ring_101", 101, 1000),
            Bsim3Chain("bsim3_200", 200),
            LadderAc("ac_ladder_10k", 10000),
            DcSweep("dc_sweep"),
            RingWithIc("ring_ic_11", 11, 400),
            RingWithIc("ring_ic_201", 201, 200),
            RingWithIc("ring_ic_1001", 1001, 200),
            Bsim3Ring("bsim3_ring_51", 51, 100),
            Bsim3TaperedChain("bsim3_taper_200", 200),
            OpampMacros("opamp_200", 200),
            NestedSubckts("subckt_nest_4k", 4),
            ShallowLadderAc("ac_shallow_10k", 10000),
            DeepNoiseLadder("noise_ladder_2k", 2000),
            MixedGates("mixed_3000", 3000),
            ShiftRegister("shift_reg_200", 200),
            AllpassAc("ac_allpass_50", 50),
            AllpassTransient("allpass_50", 50),
            PowerGrid("rlc_grid_30", 30),
            LossyLine("rlgc_line_1k", 1000),
            DistributedLine("ltra_rlc", false),
            DistributedLine("ltra_rc", true),
            Buck("buck_100", 100),
            SwitchedBuck("buck_sw_200", 200),
            LaplaceSources("laplace_5"),
            FreqTableSources("freq_table_3"),
            // Larger decks of the families above, each adding more than 2 MiB in one
            // program at least: the memory column's ratio there is the one that counts.
            OpampMacros("opamp_600", 600),
            NestedSubckts("subckt_nest_12k", 4, 3),
            Bsim3Chain("bsim3_600", 600),
            Bsim3Ring("bsim3_ring_255", 255, 100),
            DistributedLine("ltra_rlc_100n", false, 100)};
    for (BenchDeck& deck : DeviceKindBenchDecks()) decks.push_back(std::move(deck));
    return decks;
}

const char* AnswerCheckWord(AnswerCheck check) {
    switch (check) {
        case AnswerCheck::kCrossings: return "crossings";
        case AnswerCheck::kPeriod: return "period";
        case AnswerCheck::kDecibels: return "decibels";
        default: return "curve";
    }
}

}  // namespace ob7bench
