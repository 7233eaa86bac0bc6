#include "app/track_pane.h"

#include <cstdio>
#include <string>

#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "circuit/views/cct_draw.h"
#include "plots/plot_view.h"
#include "schematic/schematic_view.h"
#include "ui/framework/draw_window.h"

namespace ob7 {

namespace {

// The prompt the schematic under the mouse last wrote.
std::string schematicPrompt;

// "Ln %u,Col %u" of the caret, both counted from 1.
std::string CaretText(const CTxtEdit& text) {
    const int caret = text.Caret();
    const int line = text.LineFromChar(caret);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Ln %u,Col %u", static_cast<unsigned>(line + 1),
                  static_cast<unsigned>(caret - text.LineIndex(line) + 1));
    return buffer;
}

// The schematic whose window is the topmost one under the mouse; null when the mouse is
// over another kind of window, or over none.
CCirDraw* SchematicUnderMouse(CMainFrame& frame) {
    const platform::Point mouse = platform::Window::CursorPos();
    for (platform::MdiChildFrame* child : frame.Children()) {
        if (!child->IsVisible() || !child->ScreenRect().Contains(mouse)) continue;
        auto* schematic = dynamic_cast<CCirDraw*>(child->View());
        return schematic && !(schematic->flags & (kDrawHidden | kDrawHiddenCopy)) ? schematic : nullptr;
    }
    return nullptr;
}

// One cross-hair in the program: in the schematic under the mouse, where the mouse is (it
// goes over the scroll bars and tab bars); every other schematic drops its own.
void FollowMouseWithCrosshair(CMainFrame& frame, CCirDraw* under) {
    for (platform::MdiChildFrame* child : frame.Children())
        if (auto* schematic = dynamic_cast<CCirDraw*>(child->View()); schematic && schematic != under)
            schematic->EraseCrosshair();
    if (!under) return;
    const platform::Point mouse = platform::Window::CursorPos(), origin = under->ClientToScreen({0, 0});
    under->DrawCrosshairAtCursor({mouse.x - origin.x, mouse.y - origin.y});
}

}  // namespace

void UpdateTrackPane(CMainFrame& frame) {
    if (!frame.IsCreated()) return;
    FollowMouseWithCrosshair(frame, SchematicUnderMouse(frame));
    if (!frame.StatusBarShown() || !Preferences.statusBarTrack) return;
    std::string text;
    int max = 0;
    // The schematic under the mouse names the grid point, and in the prompt what lies
    // there, else which part of the window the mouse is over.
    // Those words go when the mouse leaves for a window without them, unless something
    // else has written the prompt since.
    if (CCirDraw* schematic = SchematicUnderMouse(frame)) {
        if (const std::string hint = schematic->HintForCursor(); !hint.empty()) {
            std::string information;
            schematic->BuildHoverText(text, information);
            schematicPrompt = information.empty() ? hint : information;
            frame.SetPromptText(schematicPrompt);
        }
    } else if (!schematicPrompt.empty()) {
        if (frame.GetPromptText() == schematicPrompt) frame.SetPromptText("");
        schematicPrompt.clear();
    }
    if (CMDIFrame* top = GetTopFrame()) {
        auto* circuit = dynamic_cast<CCTDraw*>(top->draw);
        if (circuit && circuit->textArea.IsCreated() &&
            (top->kind == kDrawText || (top->kind == kDrawSchematic && circuit->textArea.HasFocus()))) {
            text = CaretText(circuit->textArea);
        } else if (auto* plot = dynamic_cast<CAPDraw*>(top->draw); plot && plot->IsCreated()) {
            const platform::Point origin = plot->ClientToScreen({0, 0});
            const platform::Point mouse = platform::Window::CursorPos();
            text = plot->TrackText({mouse.x - origin.x, mouse.y - origin.y});
            // A plot's values take at most half the bar.
            max = frame.ClientRect().Width() / 2;
        }
    }
    if (text == frame.PaneText(kPaneTrack)) return;
    WidenPaneToText(frame, kPaneTrack, text, max);
    frame.SetPaneText(kPaneTrack, text);
}

}  // namespace ob7
