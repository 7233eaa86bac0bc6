// Digital switches during a transient analysis: a click on one flips it, its drawing
// follows, and its output takes the new level at the run's next maximum step; after a
// run the next one starts from the state it was left in.

#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "schematic/schematic_view.h"
#include "sim/analysis/transient.h"
#include "sim/digital/stimulus.h"
#include "sim/engine/solver_state.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

void CCirDraw::ToggleDigitalSwitchDuringRun(const HitRecord& hit)
{
    auto* part = static_cast<CircuitObject*>(hit.object);
    if (!document || !part || part->kind != OK_COMPONENT || !part->def || part->def->type != CT_DIGITAL_SWITCH)
        return;
    part->switchState ^= 1;
    Invalidate();
    const AttrNode* name = part->FindAttr(ATTR_PART);
    if (!name)
        return;
    const double at = Shell.runInProgress ? Run.time + Transient.max_step : -1;
    ScheduleSwitchChange(name->value, (part->switchState & 1) != 0, at);
}

}  // namespace ob7
