#include "app/open_preview.h"

#include <algorithm>

#include "app/main_frame.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

void FileOpenPreview::ClosePreview() {
    CMDIFrame* window = window_;
    window_ = nullptr;
    if (!window || !MainFrame) return;
    const auto children = MainFrame->Children();
    if (std::find(children.begin(), children.end(), window) == children.end()) return;
    // Whatever the preview did to the circuit is not the user's change.
    if (auto* view = dynamic_cast<CIODraw*>(window->draw)) view->modified = 0;
    window->Close();
}

void FileOpenPreview::Select(const std::string& path) {
    ClosePreview();
    if (path.empty() || !MainFrame) return;
    if (CIODraw* open = FindOpenDocumentByPath(path)) {
        if (open->frame) open->frame->BringToFront();
        return;
    }
    const DocumentOpeners& openers = Openers();
    if (!openers.openCircuit) return;
    // The preview only shows the circuit: no operating point is worked out for it.
    const bool dynamicDC = Shell.dynamicDC;
    Shell.dynamicDC = false;
    window_ = openers.openCircuit(path);
    Shell.dynamicDC = dynamicDC;
    if (!window_) return;
    if (CDraw* view = window_->draw) {
        view->DestroyCaret();
        if (view->mainToolBar) view->mainToolBar->LoadButtons(window_);
        window_->Activate();
        view->Invalidate();
    }
}

}  // namespace ob7
