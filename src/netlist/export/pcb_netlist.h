#pragma once
// Netlists for circuit-board programs: every part of the main circuit matched with a
// package of the package list (pins mapped to the footprint, gates of multi-gate
// devices sharing one package), the nets being the schematic's nodes. Problems go into
// an error log beside the output file.

#include <memory>
#include <string>

#include "netlist/export/pcb_writer.h"

namespace ob7 {

struct CircuitDocument;

// The formats, by the ids of their radio buttons.
enum PcbFormatId : int {
    kPcbProtel1 = 1240, kPcbProtel2 = 1241, kPcbAccel = 1242, kPcbOrcad = 1243, kPcbPads = 1244,
};

// The extension of a format's file: "NET", or "ASC" for the last.
const char* PcbFormatExtension(int format);

// What one translation wrote: the netlist and the log texts, and whether anything was
// logged (the log file is then shown).
struct PcbTranslation {
    std::string netlist, log;
    bool logged = false;
    bool written = false;  // the netlist file was written
};


}  // namespace ob7
