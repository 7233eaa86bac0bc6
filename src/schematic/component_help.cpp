// Help mode: a click on a part shows the help topic of its component type; a click on a
// grid text that is a dot command shows that command's topic.

#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/schematic_view.h"
#include "ui/framework/report_dialog.h"

namespace ob7 {

std::function<void(CCirDraw& view, const HitRecord& hit)> CCirDraw::infoClick;

void CCirDraw::ShowComponentHelp(const HitRecord& hit)
{
    if (hit.family == kHitSchematicObject && hit.objectKind == kHitComponent) {
        const auto* part = static_cast<const CircuitObject*>(hit.object);
        if (!part->def || !IsValidComponentType(part->def->type))
            return;
        if (const int context = ComponentTypeTable[part->def->type].helpContext)
            ShowHelpTopic(context);
    } else if (hit.family == kHitGridText) {
        const auto* text = static_cast<const GridText*>(hit.object);
        if (!text->text.empty() && text->text[0] == '.')
            ShowDotCommandHelp(*this, text->text);
    }
}

}  // namespace ob7
