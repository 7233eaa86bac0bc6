#pragma once
// Four op-amp all-pass sections (op-amp macro models with diode clamps), swept from 100 Hz
// to 1 MHz at 9 points, and ngspice 39's phasor of the last section's output, V(x4).

#include <complex>
#include <string>

namespace ob7 {

inline std::string AllPassChainDeck(const std::string& print) {
    std::string deck =
        "All-pass chain\n.SUBCKT OPA inp inn out vcc vee\nRIN inp inn 2meg\nG1 0 g inp inn 1m\n"
        "RG g 0 100meg\nCG g 0 30p\nDP g cp DX\nVP vcc cp 1.5\nDN cn g DX\nVN cn vee 1.5\n"
        "E1 o 0 g 0 1\nRO o out 75\n.MODEL DX D(IS=1e-14 CJO=1p)\n.ENDS\n"
        "VCC vcc 0 15\nVEE vee 0 -15\nVIN x0 0 DC 0 AC 1\n";
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k), before = std::to_string(k - 1);
        deck += "RI" + n + " x" + before + " m" + n + " 10k\nRF" + n + " m" + n + " x" + n + " 10k\nRP" + n + " x" +
                before + " p" + n + " 10k\nCP" + n + " p" + n + " 0 1.59n\nXA" + n + " p" + n + " m" + n + " x" + n +
                " vcc vee OPA\n";
    }
    return deck + ".AC DEC 2 100 1meg\n.PRINT AC " + print + "\n.END\n";
}

inline constexpr std::complex<double> kAllPassChainOutput[9] = {
    {9.967154278239e-01, -7.99820502969e-02}, {9.680525224748e-01, -2.50425630910e-01},
    {6.979945260113e-01, -7.15989826853e-01}, {-7.71995220791e-01, -6.35493923614e-01},
    {9.998106721639e-01, -1.16670950952e-02}, {-7.39095016894e-01, 6.729986219734e-01},
    {7.986601756555e-01, 5.965195274475e-01}, {9.421810896228e-01, -2.30445607583e-01},
    {1.180132668136e-01, -7.42840120028e-01}};

}  // namespace ob7
