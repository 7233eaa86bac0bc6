#pragma once
// Driving the user interface from code: the demo player's input and the tests'. Input
// is injected into a window or a dialog control as if the user gave it; modal
// dialogs, message boxes, context menus and common dialogs take scripted answers, in
// the order queued, in place of the user.

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/window.h"

namespace platform {

class Dialog;
class FrameWindow;
class MdiChildFrame;
struct Font;
struct PrintSettings;
struct FileDialogOptions;

namespace automation {

// Input, dispatched now through key pre-translation and the window's handlers.
void SendMouse(Window& window, MouseAction action, Point client, int flags = 0, int wheelDelta = 0);
void SendKey(Window& window, int key, int modifiers = 0);  // down, character, up
void SendText(Window& window, const std::string& text);
// Files dropped on the window, as from a file manager (only when it accepts files).
void DropFiles(Window& window, const std::vector<std::string>& paths);
// A request on one of the window's own scroll bars (or on a scroll-bar window), as a
// click on it would make.
void SendScroll(Window& window, ScrollBarKind bar, ScrollCode code);
// A key pressed on the keyboard: it goes where the keyboard's input goes now (the open
// menu, else the widget with the focus), whichever window that is.
void PressKey(int key, int modifiers = 0);
// The same, queued: delivered by the next pump (or taken by PollKey).
void PostKey(Window& window, int key, int modifiers = 0);

// Input into a dialog control by id (keys to an edit, a click on a button).
void SendKeyToItem(Dialog& dialog, int id, int key, int modifiers = 0);
void SendTextToItem(Dialog& dialog, int id, const std::string& text);
void ClickItem(Dialog& dialog, int id);
// The mouse coming to rest over a dialog control, and a right click on it.
void HoverItem(Dialog& dialog, int id);
void RightClickItem(Dialog& dialog, int id);
// A mouse button pressed or released, or the mouse moved, over a dialog control at a
// point in the control's pixels; flags are the buttons held and the keys (MouseFlag).
void SendMouseToItem(Dialog& dialog, int id, MouseAction action, Point at, int flags = 0);
// A click on a cell of a report list, with the left or the right button.
void PressCell(Dialog& dialog, int id, int row, int column, bool right);
// A click on a column header of a report list, and the divider after a column dragged
// so that the column gets a width (pixels).
void ClickColumnHeader(Dialog& dialog, int id, int column);
void DragColumnDivider(Dialog& dialog, int id, int column, int width);
// A click on a title of the frame's menu bar ("&Edit"): whether its menu opened.
bool ClickMenuTitle(FrameWindow& frame, const std::string& title);
// The pointer coming to rest on a tool bar's button, or (command 0) leaving the bar.
void HoverToolButton(FrameWindow& frame, int id, int command);
// Maximize chosen from an MDI child's system menu, as a user does.
void ChooseMaximize(MdiChildFrame& child);
// The pointer coming onto a frame's status bar.
void HoverStatusBar(FrameWindow& frame);
// The user changing a system colour (desktop settings): the dialogs on screen hear of
// it through OnSysColorChange.
void SetSystemColor(desktop::SystemColor which, Color color);
// The pointer moving over a list bar: onto an item of its list box (item >= 0), onto its
// drop-down list (-1), or onto the bar outside both (-2).
void HoverListBar(FrameWindow& frame, int id, int item);

// Scripted answers. A modal dialog's script runs inside its modal loop once the dialog
// is initialised; when the script has not ended the dialog, its return value does.
void QueueModalScript(std::function<int(Dialog&)> script);
// The next message box returns this button id; its text is kept for MessageBoxTexts.
void QueueMessageBoxAnswer(int button);
const std::vector<std::string>& MessageBoxTexts();
// The beeps given so far.
int BeepsGiven();
// The next context menu returns this command (0: dismissed), greyed or not: a script
// sees what the user would in LastPopupMenu.
void QueuePopupMenuAnswer(int command);
// The items of the last context menu as it opened, after its update handlers ran.
struct PopupMenuItem {
    int id = 0;  // 0 for a sub-menu
    std::string text;
    bool enabled = false;
};
const std::vector<PopupMenuItem>& LastPopupMenu();
// The screen point the last context menu opened at.
Point LastPopupMenuPoint();
// The next open or save dialog returns these paths (empty: cancelled); with a filter
// index the user first picks that file type (the dialog moves to its folder).
void QueueFileDialogAnswer(std::vector<std::string> paths, int filterIndex = -1);
// The next open or save dialog has its Help button pressed first; the answer queued
// after this one then closes it.
void QueueFileDialogHelp();
// A user at an open or save dialog on the screen.
class FileDialogUser {
public:
    virtual ~FileDialogUser() = default;
    // Keys typed one by one into the file-name field (pressed and released).
    virtual void TypeName(const std::string& text) = 0;
    // A click on a file of the list; false when the list has no file of that name.
    virtual bool ClickFile(const std::string& name) = 0;
    // The names of the list that lie in its visible part, in list order.
    virtual std::vector<std::string> VisibleFiles() = 0;
    // The texts of the detail list's visible rows and of its column titles that it shows
    // cut short (elided, or past the list's right edge).
    virtual std::vector<std::string> ClippedTexts() = 0;
    // The dialog's size, and the user dragging its corner to give it another.
    virtual Size DialogSize() = 0;
    virtual void ResizeDialog(Size size) = 0;
    // The dialog over the window it belongs to, as the screen shows them.
    virtual Image GrabOverOwner() = 0;
    // The Open (or Save) button, and Cancel.
    virtual void Accept() = 0;
    virtual void Cancel() = 0;
};
// The next open or save dialog opens on the screen, its files listed, and the user
// works in it; a dialog still open when the script returns is cancelled.
void QueueFileDialogUser(std::function<void(FileDialogUser&)> script);
// The options of the last open or save dialog run (title, filters, folder, name), as
// the user saw them.
const FileDialogOptions& LastFileDialogOptions();
// The next print or set-up dialog, colour dialog and font dialog: the function edits
// the value as the user would and returns true for OK.
void QueuePrintDialogAnswer(std::function<bool(PrintSettings&)> answer);
void QueueColorDialogAnswer(std::function<bool(Color&)> answer);
void QueueFontDialogAnswer(std::function<bool(Font&)> answer);
// While recording, every text a frame's status bar pane is given is kept, in order
// (the prompts a long operation shows pass too quickly to be read afterwards).
void RecordPaneTexts(bool on);
const std::vector<std::string>& RecordedPaneTexts();
// Scripts and answers not yet used.
int PendingAnswers();
void ClearAnswers();

}  // namespace automation
}  // namespace platform
