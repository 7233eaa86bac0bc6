// Remembered dialog positions.

#include "modelfit/program/dialog_position.h"

#include <algorithm>

namespace ob7::modelfit {

void PlaceDialog(platform::Dialog& dialog, const DialogPosition& position) {
    if (!position.filled) return;
    const platform::Rect r = dialog.WindowRect();
    // Only the left and top are clamped, so a remembered left of -20 opens at 0; the size comes
    // from the dialog as it is now.
    const int left = std::max(0, position.topLeft.x), top = std::max(0, position.topLeft.y);
    dialog.Move({left, top, left + r.right - r.left, top + r.bottom - r.top});
}

void EndDialogRemember(platform::Dialog& dialog, int result, DialogPosition& position) {
    // The rectangle is read before EndDialog, while the window still stands.
    const platform::Rect r = dialog.WindowRect();
    position = {true, {r.left, r.top}};
    dialog.EndDialog(result);
}

}  // namespace ob7::modelfit
