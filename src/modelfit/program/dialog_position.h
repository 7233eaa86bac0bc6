#pragma once
// Remembered dialog positions: a dialog that was closed once opens again where it was
// left (kept in memory only, one record per dialog).

#include "platform/dialog.h"

namespace ob7::modelfit {

struct DialogPosition {
    bool filled = false;
    platform::Point topLeft;
};

// Moves the dialog (keeping its size) to the remembered place, clamped to the screen's
// left and top edges.
void PlaceDialog(platform::Dialog& dialog, const DialogPosition& position);
// Remembers where the dialog is, then ends it with the result.
void EndDialogRemember(platform::Dialog& dialog, int result, DialogPosition& position);

}  // namespace ob7::modelfit
