#pragma once
// The Paths dialog: the model library folder list, accepted only when every folder in it
// exists.

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandPaths = 10211;
constexpr int kPathsEdit = 11109;

class PathsDialog : public platform::Dialog {
public:
    PathsDialog();
    bool OnInitDialog() override;
    // A list with a folder that does not exist is refused, naming that folder.
    void OnOK() override;
};

}  // namespace ob7::modelfit
