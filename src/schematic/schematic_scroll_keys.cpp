// The keys that move the drawing in its panes: Ctrl+Home to the top-left corner of every
// pane's page, Ctrl+End to the far corner of its drawing, and in the active pane
// Ctrl+arrows by a line, PgUp and PgDn by a pane's height, Alt+PgUp and Alt+PgDn by its
// width. While the text area has the focus they are the editor's.
#include "schematic/schematic_view.h"

namespace ob7 {

void CCirDraw::InstallScrollKeys()
{
    auto always = [](platform::CommandUI& ui) { ui.Enable(); };
    OnCommand(kCmdScrollHome, [this](int) {
        if (textArea.HasFocus())
            return;
        for (int pane = 0; pane < 4; ++pane)
            if (IsPaneVisible(pane) && !IsTextPane(pane))
                ScrollPane(pane, 0, 0);
        KeepPaneSettings();
    });
    OnCommand(kCmdScrollEnd, [this](int) {
        if (textArea.HasFocus() || !document)
            return;
        for (int pane = 0; pane < 4; ++pane) {
            // The grid point just past the drawing's far corner; 0, 0 for an empty page.
            Rect32 e{};
            if (IsPaneVisible(pane) && !IsTextPane(pane)) {
                const bool any = PageDrawingExtents(*document, panePage[pane], e);
                CentreOnPoint({any ? e.right / 8 + 1 : 0, any ? e.bottom / 8 + 1 : 0}, pane);
            }
        }
    });
    struct Step {
        int command;
        platform::ScrollBarKind bar;
        platform::ScrollCode code;
    };
    using platform::ScrollBarKind;
    using platform::ScrollCode;
    static constexpr Step kSteps[] = {
        {kCmdScrollLineLeft, ScrollBarKind::Horizontal, ScrollCode::LineUp},
        {kCmdScrollLineRight, ScrollBarKind::Horizontal, ScrollCode::LineDown},
        {kCmdScrollLineUp, ScrollBarKind::Vertical, ScrollCode::LineUp},
        {kCmdScrollLineDown, ScrollBarKind::Vertical, ScrollCode::LineDown},
        {kCmdScrollPageUp, ScrollBarKind::Vertical, ScrollCode::PageUp},
        {kCmdScrollPageDown, ScrollBarKind::Vertical, ScrollCode::PageDown},
        {kCmdScrollPageLeft, ScrollBarKind::Horizontal, ScrollCode::PageUp},
        {kCmdScrollPageRight, ScrollBarKind::Horizontal, ScrollCode::PageDown},
    };
    for (const Step& step : kSteps) {
        OnCommand(step.command, [this, step](int) {
            if (textArea.HasFocus())
                return;
            CommitInPlaceEdit();
            const int pane = GetActivePane();
            if (pane < 0)
                return;
            OnPaneScroll(pane, step.bar, step.code, 0);
            KeepPaneSettings();
        });
    }
    for (int command = kCmdScrollHome; command <= kCmdScrollPageRight; ++command)
        if (command != kCmdPreviousTab && command != kCmdNextTab)
            OnUpdate(command, always);
}

}  // namespace ob7
