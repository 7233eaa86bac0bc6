#pragma once
// What the program asks of the desktop: screen and work area, metrics of window
// parts, system colours and the modifier keys held now.

#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"

namespace platform {
class Window;
}

namespace platform::desktop {

// Without a native application (a headless batch) there is no desktop to ask, and
// asking would load the window system: the program takes these metrics of a plain
// 96-dpi screen instead (those of the offscreen platform).
inline constexpr Size kHeadlessScreenSize{800, 800};
inline constexpr int kHeadlessDpi = 96;
inline constexpr int kHeadlessFontHeight = 14;

Size ScreenSize();
// The top-level window the user works in: the modal dialog on top, else the active
// window, else the application's main window; null when there is none.
Window* ActiveWindow();
Rect WorkArea();  // the screen less panels and docks
int ScrollBarWidth();
int CaptionHeight();
int MenuHeight();
int LogicalDpi();
// The height in pixels of a line of the desktop's general text font.
int SystemFontHeight();

enum class SystemColor {
    Window, WindowText, ButtonFace, ButtonShadow, ButtonHighlight, ButtonText, Highlight, HighlightText,
    GrayText, ToolTip, ToolTipText, AppWorkspace
};
Color GetSystemColor(SystemColor which);

// Modifier bits (Shift, Ctrl, Alt) held at this moment.
int ModifierKeys();

// The desktop's message icons (hand, question, exclamation, asterisk) at a size in
// pixels, on the window colour.
enum class MessageIcon { Hand, Question, Exclamation, Asterisk };
Image StandardIcon(MessageIcon icon, int size);

// The font families installed, sorted by name.
struct FontFace {
    std::string name;
    bool fixedPitch = false;
    bool scalable = true;  // outline fonts; bitmap faces offer their own sizes only
    std::vector<int> bitmapSizes;  // points, for faces that are not scalable
};
std::vector<FontFace> FontFaces();

}  // namespace platform::desktop
