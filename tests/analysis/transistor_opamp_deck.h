#pragma once
// A chain of transistor-level op-amps (22 bipolar transistors each), each a non-inverting
// stage of gain 2 driving the next: the input offset doubles along the chain until the
// last stages saturate, which takes the operating point to its fall-backs.

#include <sstream>
#include <string>

namespace ob7 {

// n stages from x0 to xn; `tail` ends the deck (the analysis, the prints and .END).
inline std::string TransistorOpAmpChainDeck(int n, const std::string& tail) {
    std::ostringstream d;
    d << "Transistor op-amp chain\n"
         ".SUBCKT OA inp inn out vcc vee\n"
         "Q1 3 inp 4 QNL\nQ2 3 inn 5 QNL\nQ3 6 8 4 QPL\nQ4 7 8 5 QPL\nQ5 6 9 10 QNL\n"
         "Q6 7 9 11 QNL\nQ7 vcc 6 9 QNL\nQ8 3 3 vcc QPL\nQ9 8 3 vcc QPL\nQ10 8 12 13 QNL\n"
         "Q11 12 12 vee QNL\nQ12 14 14 vcc QPL\nQ13 15 14 vcc QPL\nQ14 vcc 15 16 QNL\n"
         "Q15 15 16 17 QNL\nQ16 vcc 7 18 QNL\nQ17 19 18 20 QNL\nQ18 15 21 19 QNL\n"
         "Q19 15 15 21 QNL\nQ20 vee 19 22 QPL\nQ22 7 20 vee QNL\nQ23 19 19 22 QPL\n"
         "R1 10 vee 1k\nR2 11 vee 1k\nR3 9 vee 50k\nR4 13 vee 5k\nR5 12 14 39k\nR6 16 out 27\n"
         "R7 out 22 22\nR8 17 16 7.5k\nR9 18 vee 50k\nR10 20 vee 100\nR11 21 19 4.5k\nCC 7 15 30p\n"
         ".MODEL QNL NPN(BF=200 IS=1e-14 VAF=130 CJE=1p CJC=0.5p TF=0.35n RB=50)\n"
         ".MODEL QPL PNP(BF=50 IS=1e-14 VAF=50 CJE=0.5p CJC=1p TF=30n RB=50)\n"
         ".ENDS\nVCC vcc 0 15\nVEE vee 0 -15\nVIN x0 0 DC 0 AC 1\n";
    for (int k = 1; k <= n; ++k)
        d << "XA" << k << " x" << k - 1 << " m" << k << " x" << k << " vcc vee OA\nRF" << k << " x" << k << " m" << k
          << " 10k\nRG" << k << " m" << k << " 0 10k\nRL" << k << " x" << k << " 0 10k\n";
    d << tail;
    return d.str();
}

}  // namespace ob7
