/*
 * Matrix entry patterns and stamps shared by the device kinds, and the layout of the state
 * vectors. Each Alloc function and its stamp are a pair: the entries are requested in one order
 * and filled in that same order, so a change to one needs the same change in the other.
 */
#include "sim/devices/device_contract.h"

#include <cmath>

#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"

namespace ob7 {

bool (*ValueIsStepped)(const double* value) = nullptr;

int AllocVoltageBranchEntries(int k, int a, int b) {
    // The first error stops the requests and is returned; 0 means that all four were made.
    for (auto [r, c] : {std::pair{k, a}, {k, b}, {a, k}, {b, k}})
        if (int error = AllocMatrixEntry(r, c)) return error;
    return 0;
}

int AllocTransconductanceEntries(int a, int b, int c, int d) {
    for (auto [r, col] : {std::pair{c, a}, {c, b}, {d, a}, {d, b}})
        if (int error = AllocMatrixEntry(r, col)) return error;
    return 0;
}

int AllocControlledSourceEntries(int form, int k, int a, int b, int c, int d) {
    switch (form) {
    case 0:
        return AllocTransconductanceEntries(a, b, c, d);
    case 1:
        if (int error = AllocVoltageBranchEntries(k, a, b)) return error;
        if (int error = AllocMatrixEntry(c, k)) return error;
        return AllocMatrixEntry(d, k);
    case 2:
        for (auto [r, col] : {std::pair{k, a}, {k, b}, {k, c}, {k, d}, {c, k}, {d, k}})
            if (int error = AllocMatrixEntry(r, col)) return error;
        return 0;
    // Two voltage branches, k across a, b and k + 1 across c, d, then the coupling of the output
    // row to the measured current.
    case 3:
        if (int error = AllocVoltageBranchEntries(k, a, b)) return error;
        if (int error = AllocVoltageBranchEntries(k + 1, c, d)) return error;
        return AllocMatrixEntry(k + 1, k);
    default:
        return 0;
    }
}

void StampControlledSource(int form, double gain) {
    switch (form) {
    case 0:
        StampNext(gain), StampNext(-gain), StampNext(-gain), StampNext(gain);
        break;
    case 1:
        StampNext(1), StampNext(-1), StampNext(1), StampNext(-1);
        StampNext(gain), StampNext(-gain);
        break;
    case 2:
        // Row k reads V(c) - V(d) - gain * (V(a) - V(b)) = 0; the last two stamps feed the branch
        // current into nodes c and d.
        StampNext(-gain), StampNext(gain), StampNext(1), StampNext(-1), StampNext(1), StampNext(-1);
        break;
    case 3:
        for (int i = 0; i < 2; ++i) StampNext(1), StampNext(-1), StampNext(1), StampNext(-1);
        StampNext(-gain);
        break;
    default:
        break;
    }
}

// Adds up the states of the blocks before this one. With two capacitors, one inductor and three
// diodes, the JFET block starts at 6 * kHistorySlots. A later change in a list count shifts every
// block behind it, so an index is valid only for the counts it was computed from.
int FirstStateIndex(StateBlock block) {
    const DeviceList* lists = DeviceListTable;
    // In StateBlock order, as states per record times records; the MOSFET block is last and needs
    // no entry.
    const int per_block[] = {lists[kCapacitorList].count, lists[kInductorList].count, lists[kDiodeList].count,
                             2 * lists[kJfetList].count,   3 * lists[kGaasfetList].count,
                             5 * lists[kBjtList].count};
    int states = 0;
    for (int b = 0; b < block; ++b) states += per_block[b];
    return states * kHistorySlots;
}

}  // namespace ob7
