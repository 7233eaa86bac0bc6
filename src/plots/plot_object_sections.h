#pragma once
// The graphic objects of a plot window and the circuit document's [AObject] sections:
// the document keeps the objects between the window's openings and in its file.

#include <string>
#include <vector>

#include "circuit/aobject_section.h"
#include "ui/framework/graphic_objects.h"

namespace ob7 {

AObjectRecord AObjectOf(const GraphicObject& object);
GraphicObject GraphicObjectOf(const AObjectRecord& record);

// The kept entries of each object of a list, in list order.
std::vector<std::vector<std::string>> ObjectSectionLines(GraphicObjectList& objects);
// Appends the object of a kept [AObject] section to a list; `analysis` is the analysis of
// the window's section (the 2-D window's objects name their own).
void AppendKeptObject(GraphicObjectList& objects, const std::vector<std::string>& lines, int analysis);

}  // namespace ob7
