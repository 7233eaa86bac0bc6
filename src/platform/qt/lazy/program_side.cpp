// What a program holds of the Qt backend besides the stubs.
// The loader: the first call of a stub loads the module from the program's own folder,
// or from bin/ beside it (tests and benchmarks are built in folders of their own next to
// bin/), and fills every entry of the stub table at once; then a program that started
// headless (a batch) gets its native application, which whatever it called next
// (printing) needs.
// The key functions of the platform classes (their first virtual functions defined out
// of line): their vtables and type information are emitted here, so they are the
// program's data, which the program's own classes derive from; the module refers to
// them (exports.list makes the program export them). None of them touches Qt.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/frame.h"
#include "platform/property_sheet.h"
#include "platform/tool_bar.h"
#include "platform/window.h"

extern "C" {
extern void* ob7_platform_qt_table[];
extern const char* const ob7_platform_qt_names[];
extern const int ob7_platform_qt_count;
void ob7_LoadPlatformModule();
}

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "Cannot load the window system module: %s\n", what.c_str());
    std::abort();
}

std::string ProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

void* OpenModule() {
    const std::string folder = ProgramFolder();
    std::string errors;
    for (const std::string& path : {folder + "/libob7_platform_qt.so", folder + "/../bin/libob7_platform_qt.so"}) {
        if (access(path.c_str(), F_OK) != 0) continue;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        errors += dlerror();
        errors += "; ";
    }
    Fail(errors.empty() ? "libob7_platform_qt.so is not in " + folder : errors);
}

}  // namespace

extern "C" void ob7_LoadPlatformModule() {
    void* module = OpenModule();
    for (int i = 0; i < ob7_platform_qt_count; ++i) {
        void* function = dlsym(module, ob7_platform_qt_names[i]);
        if (!function) Fail(std::string("no ") + ob7_platform_qt_names[i]);
        ob7_platform_qt_table[i] = function;
    }
    if (platform::Application* app = platform::Application::Instance()) app->StartNative();
}

namespace platform {

bool Application::PreTranslateKey(Window* target, const KeyEvent& event) {
    for (Window* w = target; w; w = w->Parent()) {
        if (w->PreTranslateKey(event)) return true;
        // A modal dialog keeps its keys (Enter for its default button) from its owners.
        if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->IsModalRunning()) return false;
    }
    return false;
}

Window::~Window() { Destroy(); }

Dialog::~Dialog() { Destroy(); }

FrameWindow::~FrameWindow() { Destroy(); }

MdiChildFrame::~MdiChildFrame() { Destroy(); }

void ChildToolBar::OnButton(int command) {
    if (Parent()) {
        CommandUI ui(command);
        if (Parent()->RouteUpdate(ui)) {
            if (ui.Enabled()) Parent()->RouteCommand(command);
            return;
        }
    }
    if (Application* app = Application::Instance()) app->ExecuteCommand(command);
}

void PropertyPage::OnOK() {
    if (sheet_) sheet_->OnOK();
}

void PropertyPage::OnCancel() {
    if (sheet_) sheet_->OnCancel();
}

bool PropertySheet::OnInitDialog() {
    for (PropertyPage* page : pages_) {
        AddString(kTabs, page->Template().caption);
        page->modified_ = false;
    }
    FitTabs();
    active_ = -1;
    int first = start_ >= 0 && start_ < PageCount() ? start_ : 0;
    if (!pages_.empty()) SetActivePage(first);
    UpdateWizardButtons();
    return true;
}

}  // namespace platform
