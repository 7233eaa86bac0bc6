#pragma once
// The component library the circuit-file targets read against: a few definitions of
// the kinds circuit files name, each with the default shape, and no macro files on disk.
#include <cstdint>

#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/shape.h"

namespace fuzz {

using namespace ob7;

inline void AddDef(ComponentLibrary& lib, const char* name, int type, int pins)
{
    ComponentDef* d = lib.Add();
    d->name = name;
    d->type = type;
    d->pins.resize(static_cast<size_t>(pins));
    for (int i = 0; i < pins; ++i)
        d->pins[i].x = static_cast<int16_t>(4 * i);
    SetComponentShape(*d, &DefaultShape());
}

inline void InitLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    LocateMacroFile = nullptr;  // no macro files are looked for on disk
    InitMissingComponentPlaceholder();
    ComponentLibrary& lib = ComponentLibraryTable()[AddComponentLibrary("fuzz.cmp")];
    AddDef(lib, "Resistor", CT_RESISTOR, 2);
    AddDef(lib, "Ground", CT_GROUND, 1);
    AddDef(lib, "Tie", CT_TIE, 1);
    AddDef(lib, "And2", CT_AND, 3);
    AddDef(lib, "Amp", CT_MACRO, 2);
    AddDef(lib, "Capacitor", CT_CAPACITOR, 2);
    AddDef(lib, "Short", CT_SHORT, 2);
}

}  // namespace fuzz
