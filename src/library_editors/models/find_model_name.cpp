// Find Model Name (Edit/Find and F3 of a model library window): a model by name or name
// pattern in the current type, in the window's library, or in every open library window
// and then every library file of the default library folder.

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "library_editors/models/model_library_window.h"
#include "library_editors/models/parameter_limits.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

enum : int {
    kFindTemplate = 18300, kScopeType = 18301, kScopeLibrary = 18302, kScopeDisk = 18303, kFindEdit = 18304,
    kFindHelp = 9, kMsgNoItemsFound = 15049,
};
constexpr int kSearchTextLimit = 30;

// Remembered for the whole run.
std::string SearchText;
int SearchScope = kScopeType;
RememberedPosition FindPosition;

platform::DialogTemplate FindTemplate() {
    constexpr int w = 200, bw = 50, bh = 14;
    return {kFindTemplate, "Find Model Name", {w, 96}, {
        {ControlKind::RadioButton, kScopeType, "Search Current &Type", Rect{10, 8, 120, 20}, platform::kCtlGroup},
        {ControlKind::RadioButton, kScopeLibrary, "Search Current &Library", Rect{10, 22, 120, 34}},
        {ControlKind::RadioButton, kScopeDisk, "Search &Disk", Rect{10, 36, 120, 48}},
        {ControlKind::Static, 100, "&Name:", Rect{10, 56, 40, 66}},
        {ControlKind::Edit, kFindEdit, "", Rect{42, 54, w - 10, 66}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{w - 3 * bw - 18, 76, w - 2 * bw - 18, 76 + bh}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{w - 2 * bw - 14, 76, w - bw - 14, 76 + bh}},
        {ControlKind::PushButton, kFindHelp, "&Help...", Rect{w - bw - 10, 76, w - 10, 76 + bh}},
    }};
}

// The library files of the default library folder, each under its own name (a name
// with more dots, "a.b.LBR", is that file, not "a.LBR"), then the binary libraries that
// the default model library names elsewhere.
std::vector<std::string> DiskLibraries() {
    std::vector<std::string> files;
    const std::string folder = FirstDefaultFolder(kLibraryPath);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error))
        if (strcasecmp(entry.path().extension().string().c_str(), ".lbr") == 0) files.push_back(entry.path().string());
    for (const std::string& named : DefaultLibraryFiles()) {
        const bool binary = strcasecmp(GetFileExtension(named).c_str(), ".lbr") == 0;
        const bool listed = std::any_of(files.begin(), files.end(), [&named](const std::string& f) {
            std::error_code same;
            return std::filesystem::equivalent(f, named, same);
        });
        if (binary && !listed) files.push_back(named);
    }
    return files;
}

bool SearchDisk(const std::string& text) {
    for (CDraw* draw : ViewList()) {
        auto* view = dynamic_cast<CLBRDraw*>(draw);
        if (!view || !view->frame || !view->IsCreated()) continue;
        if (view->SelectModelAnyType(text)) {
            if (view->ioFrame) view->ioFrame->BringToFront();
            return true;
        }
    }
    for (const std::string& path : DiskLibraries()) {
        // On disk only a name typed out in full matches (any case).
        ModelLibrary library;
        if (library.Load(path.c_str(), true) != 0) continue;
        const std::string name = Trimmed(text);
        bool found = false;
        for (int n = 0; n < kLibraryTypeCount && !found && name.size() <= 23; ++n)
            found = FindModelInLibrary(library, name.c_str(), LibraryModelType(n)) >= 0;
        if (!found) continue;
        if (CLBRFrame* frame = OpenLibraryWindow(path)) {
            frame->BringToFront();
            frame->view.SelectModelAnyType(text);
        }
        return true;
    }
    return false;
}

class CFindModelNameDlg : public CDialog2 {
public:
    explicit CFindModelNameDlg(CLBRDraw& view) : CDialog2(FindTemplate(), &FindPosition, &view), view_(view) {}

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        CheckRadioButton(kScopeType, kScopeDisk, SearchScope);
        SetEditLimit(kFindEdit, kSearchTextLimit);
        SetItemText(kFindEdit, SearchText);
        FocusItem(kFindEdit);
        return false;
    }

    // Searches and stays open: only Cancel ends the dialog.
    void OnOK() override {
        SearchText = Trimmed(ItemText(kFindEdit).substr(0, kSearchTextLimit - 1));
        SearchScope = IsButtonChecked(kScopeDisk) ? kScopeDisk : IsButtonChecked(kScopeLibrary) ? kScopeLibrary : kScopeType;
        bool found = false;
        switch (SearchScope) {
        case kScopeType: found = view_.SelectModelName(SearchText, true); break;
        case kScopeLibrary: found = view_.SelectModelAnyType(SearchText); break;
        default: found = SearchDisk(SearchText); break;
        }
        if (!found) ReportMessage("PE", static_cast<platform::Window*>(this), kMsgNoItemsFound);
    }

private:
    CLBRDraw& view_;
};

}  // namespace

void RunFindModelNameDialog(CLBRDraw& view) {
    view.CommitEdits();
    CFindModelNameDlg dialog(view);
    dialog.DoModal();
}

}  // namespace ob7
