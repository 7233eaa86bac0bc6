/*
 * Connects the device kinds to the engine. One function hands over their load handlers, AC
 * handlers, and model and device temperature passes, partly from arrays here and partly through
 * registration functions of the kinds themselves. Once these calls are done, it ties kinds to the
 * record lists that decide whether their load can be stepped over. A new kind needs its handler
 * registered here, and a table entry only if its load fits the rule given there.
 */
#include <utility>

#include "sim/devices/bipolar.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/bsim3.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/dependent_source.h"
#include "sim/devices/diode.h"
#include "sim/devices/freq_table_source.h"
#include "sim/devices/function_source.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/jfet.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/devices/opamp.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/resistor.h"
#include "sim/devices/sample_hold.h"
#include "sim/devices/switch.h"
#include "sim/devices/table_source.h"
#include "sim/devices/lossy_line.h"
#include "sim/devices/tline.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"

namespace ob7 {

// Each kind's handler and temperature passes; the engine and the dispatchers order them.
void RegisterDeviceKinds() {
    // The handlers are passed by address and are objects of static lifetime. A handler carries its
    // own stage, as kDependentSourceKind does with LoadStage::DependentSources, so the position in
    // these arrays is not what expresses the load order.
    for (const DeviceKindHandler* kind :
         {&kDependentSourceKind, &kOpampKind, &kSineSourceKind, &kPulseSourceKind, &kSpiceSourceKind,
          &kUserSourceKind, &kResistorKind, &kInductorKind, &kCapacitorKind})
        RegisterDeviceKind(kind);
    // Switches, lines and the behavioural sources.
    for (const DeviceKindHandler* kind :
         {&kPolySourceKind, &kVSwitchKind, &kISwitchKind, &kSwitchComponentKind, &kTLineKind, &kTLinePortKind, &kLossyLineKind,
          &kTableSourceKind, &kFunctionSourceKind, &kSampleHoldKind, &kLaplaceSourceKind, &kFreqTableSourceKind})
        RegisterDeviceKind(kind);
    // AC handlers are separate from load handlers and need not match them one to one: the three
    // switch kinds above have a single kSwitchAcKind here.
    for (const AcKindHandler* kind : {&kPolySourceAcKind, &kSwitchAcKind, &kTLineAcKind, &kLossyLineAcKind, &kTableSourceAcKind,
                                      &kLaplaceSourceAcKind, &kFreqTableSourceAcKind, &kFunctionSourceAcKind})
        RegisterAcKind(kind);

    // Model passes prepare values that belong to models, while the device passes below update the
    // records. Each is registered under a named step, which is the place to look when one pass
    // must run before another.
    RegisterModelPass(ModelPassStep::Opamps, UpdateOpampTemperatures);
    RegisterModelPass(ModelPassStep::PulseSources, PreparePulseModels);
    RegisterModelPass(ModelPassStep::SpicePulseSources, PrepareSpicePulses);

    RegisterDevicePass(DevicePassStep::Capacitors, UpdateCapacitorTemperatures);
    RegisterDevicePass(DevicePassStep::Inductors, UpdateInductorTemperatures);
    RegisterDevicePass(DevicePassStep::Resistors, UpdateResistorTemperatures);

    // Diodes, BJTs and MOSFETs have their AC handlers in this array, although their load handlers
    // are not in the arrays above. The coupling likewise appears here for AC only.
    for (const AcKindHandler* kind :
         {&kCapacitorAcKind, &kInductorAcKind, &kCouplingAcKind, &kResistorAcKind, &kDiodeAcKind, &kBjtAcKind,
          &kMosfetAcKind, &kDependentSourceAcKind, &kSineSourceAcKind, &kPulseSourceAcKind, &kUserSourceAcKind,
          &kSpiceSourceAcKind, &kOpampAcKind})
        RegisterAcKind(kind);

    // These kinds bring their own registration functions, so a change to what they register
    // belongs in their own sources rather than in the arrays here.
    RegisterDiodeKind();
    RegisterBjtKind();
    RegisterLossyLinePasses();
    RegisterMosfetKind();
    RegisterMosfetInstanceDefaults();
    RegisterJfetKind();
    RegisterGaasfetKind();
    RegisterBsim3Kind();
    RegisterMosfetLevel45Kind();

    // Kinds whose load walks the records of one list and does nothing else: the load
    // pass steps over them while that list is empty. (The inductors' load also resets
    // the core step factor, which their set-up does as well; the A/D interfaces reset
    // their step flags in every pass and are not here.)
    const std::pair<const DeviceKindHandler*, DeviceListKind> record_lists[] = {
        {&kDiodeKind, kDiodeList},
        {&kLossyLineKind, kLossyLineList},
        {&kDependentSourceKind, kLinearDependentSourceList},
        {&kPolySourceKind, kPolySourceList},
        {&kLaplaceSourceKind, kLaplaceSourceList},
        {&kFreqTableSourceKind, kLaplaceTableSourceList},
        {&kFunctionSourceKind, kFunctionSourceList},
        {&kSampleHoldKind, kSampleHoldList},
        {&kTableSourceKind, kTableSourceList},
        {&kBjtKind, kBjtList},
        {&kOpampKind, kOpampList},
        {&kMosfetKind, kMosfetList},
        {&kMosfetLevel45Kind, kMosfetList},
        {&kBsim3Kind, kMosfetList},
        {&kJfetKind, kJfetList},
        {&kGaasfetKind, kGaasfetList},
        {&kTLineKind, kLosslessLineList},
        {&kTLinePortKind, kLosslessLineList},
        {&kSineSourceKind, kSineSourceList},
        {&kSpiceSourceKind, kSpiceSourceList},
        {&kPulseSourceKind, kPulseSourceList},
        {&kUserSourceKind, kUserSourceList},
        {&kResistorKind, kResistorList},
        {&kVSwitchKind, kVSwitchList},
        {&kISwitchKind, kISwitchList},
        {&kSwitchComponentKind, kSwitchList},
        {&kInductorKind, kInductorList},
        {&kCapacitorKind, kCapacitorList},
    };
    // Handlers may share a list: the three MOSFET kinds are all stepped over when kMosfetList is
    // empty, and both lossless line kinds with kLosslessLineList. A kind paired with the wrong
    // list would be skipped while it still has records to stamp, whereas a kind left out of the
    // table is merely loaded in every pass.
    for (const auto& [kind, list] : record_lists) SetKindRecordList(kind, list);
}

}  // namespace ob7
