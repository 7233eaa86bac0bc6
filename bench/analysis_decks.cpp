#include "analysis_decks.h"

#include <sstream>

namespace ob7bench {

std::string RingOscillatorElements(int n, int nanoseconds) {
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
            ".TRAN 0.1n " << nanoseconds << "n 0 0.1n UIC\n";
    return deck.str();
}

namespace {

// ngspice's deck: the same circuit, only the printed vectors kept (else it holds every
// node of every point), its run accounting printed at the end.
std::string NgspiceDeck(const std::string& body, const std::string& saved, const std::string& print) {
    return body + ".options acct\n.save " + saved + "\n" + print + "\n.end\n";
}

BenchDeck Trivial() {
    const std::string body = "Trivial divider\nV1 1 0 PULSE(0 1 0 1n 1n 5n 10n)\nR1 1 2 1k\nR2 2 0 1k\n"
                             ".TRAN 1n 10n\n";
    return {"trivial", 'T', body + ".PRINT TRAN V(2)\n.END\n", NgspiceDeck(body, "v(2)", ".print tran v(2)")};
}

// n sections of 1 kohm and 1 nF on a 1 V step, 10 us in 1,000 output points.
std::string LadderBody(const char* title, int n, const char* source, const char* analysis) {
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

// 1,001 frequencies from 1 kHz to 1 MHz.
BenchDeck LadderAc(const char* name, int n) {
    const std::string body = LadderBody("RC ladder AC", n, "DC 0 AC 1", ".AC LIN 1001 1k 1meg");
    // Deeper in, the voltage at 1 MHz lies below the smallest double.
    const std::string mid = "11";
    return {name, 'A', body + ".PRINT AC VM(2) VM(" + mid + ")\n.END\n",
            NgspiceDeck(body, "v(2) v(" + mid + ")", ".print ac vm(2) vm(" + mid + ")")};
}

// Level-1 CMOS inverters in a ring started from rest with a current kick.
BenchDeck Ring(const char* name, int n, int nanoseconds) {
    std::ostringstream deck;
    deck << "Ring oscillator " << n << "\n" << RingOscillatorElements(n, nanoseconds);
    const std::string body = deck.str();
    return {name, 'T', body + ".PRINT TRAN V(1)\n.END\n", NgspiceDeck(body, "v(1)", ".print tran v(1)")};
}

// A chain of 0.18 um BSIM3 inverters, each loading the one before.
BenchDeck Bsim3Chain(const char* name, int n) {
    std::ostringstream deck;
    deck << "BSIM3 inverter chain " << n << "\n"
         << ".model bn nmos LEVEL=8 VERSION=3.3 TOX=4.1e-9 XJ=1e-7 NCH=2.3549e17 VTH0=0.3694 K1=0.5789 "
            "K2=1.11e-3 K3=1e-3 K3B=0.0297 W0=1e-7 NLX=1.7e-7 DVT0W=0 DVT1W=0 DVT2W=0 DVT0=1.0 DVT1=0.4 "
            "DVT2=0.04 U0=259.5 UA=-1.38e-9 UB=2.26e-18 UC=5.46e-11 VSAT=1.03e5 A0=1.92 AGS=0.414 B0=-6.4e-9 "
            "B1=-1e-7 KETA=-8.8e-4 A1=3.96e-4 A2=0.79 RDSW=105.6 PRWG=0.5 PRWB=-0.2 WR=1 WINT=0 LINT=1.7e-8 "
            "DWG=-4.57e-9 DWB=3.6e-9 VOFF=-0.0948 NFACTOR=2.127 CIT=0 CDSC=2.4e-4 CDSCD=0 CDSCB=0 ETA0=2.8e-3 "
            "ETAB=6.5e-6 DSUB=0.0216 PCLM=0.77 PDIBLC1=0.185 PDIBLC2=3.5e-3 PDIBLCB=-0.1 DROUT=0.7 PSCBE1=8e10 "
            "PSCBE2=4.1e-10 PVAG=0 DELTA=0.01 MOBMOD=1 ALPHA0=1e-6 BETA0=20 PVTH0=-2e-3 PRDSW=-10 PK2=3e-3 "
            "WKETA=-1e-2 LKETA=7e-3 PU0=5 PUA=-1e-11 PVSAT=1e3 PETA0=1e-4 PKETA=-3e-3 LVTH0=1e-3 WVTH0=-2e-3\n"
         << ".model bp pmos LEVEL=8 VERSION=3.3 TOX=4.1e-9 XJ=1e-7 NCH=4.1589e17 VTH0=-0.3948 K1=0.5507 "
            "K2=0.0350 K3=0 K3B=12.0 W0=1e-6 NLX=1.06e-7 DVT0W=0 DVT1W=0 DVT2W=0 DVT0=0.39 DVT1=0.25 DVT2=0.1 "
            "U0=108.8 UA=1.40e-9 UB=1e-21 UC=-1e-10 VSAT=1.62e5 A0=1.68 AGS=0.34 B0=4.9e-7 B1=1.15e-6 "
            "KETA=0.0217 A1=0.423 A2=0.95 RDSW=325 PRWG=0.5 PRWB=0.03 WR=1 WINT=0 LINT=3.1e-8 DWG=-3e-8 "
            "DWB=8e-10 VOFF=-0.1095 NFACTOR=2 CIT=0 CDSC=2.4e-4 CDSCD=0 CDSCB=0 ETA0=0.0108 ETAB=-1.56e-3 "
            "DSUB=0.18 PCLM=1.2 PDIBLC1=0.0212 PDIBLC2=7.5e-3 PDIBLCB=-1e-3 DROUT=0.42 PSCBE1=1.3e10 "
            "PSCBE2=5e-10 PVAG=0.5 DELTA=0.01 MOBMOD=1 NGATE=5e20 PVTH0=5e-3 PRDSW=1.3 PK2=1.4e-3 WKETA=0.02 "
            "LKETA=-5e-3 PU0=-1.8 PUA=-6e-11 PVSAT=50\n"
         << "VDD vdd 0 1.8\nVIN n0 0 PULSE(0 1.8 20p 40p 40p 1n 2n)\n";
    for (int k = 1; k <= n; ++k) {
        deck << "MN" << k << " n" << k << " n" << k - 1 << " 0 0 bn W=1u L=0.18u\n";
        deck << "MP" << k << " n" << k << " n" << k - 1 << " vdd vdd bp W=3u L=0.18u\n";
    }
    deck << ".TRAN 1p 4n 0 5p\n";
    const std::string body = deck.str();
    const std::string last = "n" + std::to_string(n);
    return {name, 'T', body + ".PRINT TRAN V(n1) V(" + last + ")\n.END\n",
            NgspiceDeck(body, "v(n1) v(" + last + ")", ".print tran v(n1) v(" + last + ")")};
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

}  // namespace

std::vector<BenchDeck> AnalysisBenchDecks() {
    return {Trivial(),
            Ladder("ladder_1k", 1000),
            Ladder("ladder_10k", 10000),
            Ladder("ladder_100k", 100000),
            Ring("ring_11", 11, 400),
            Ring("ring_101", 101, 1000),
            Bsim3Chain("bsim3_200", 200),
            LadderAc("ac_ladder_10k", 10000),
            DcSweep("dc_sweep"),
            MixedGates("mixed_3000", 3000)};
}

}  // namespace ob7bench
