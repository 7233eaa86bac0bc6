#pragma once
// Whether the Component Editor runs. While it does, the definitions of placed parts may be
// half edited: schematics do not paint, and the Shape Editor it opens leaves the redrawing
// of schematics to it.

namespace ob7 {

bool IsComponentEditorOpen();
void SetComponentEditorOpen(bool open);

}  // namespace ob7
