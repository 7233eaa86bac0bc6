#pragma once
// The About box of the fitting program.

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandAbout = 17804;
constexpr int kAboutVersionText = 100;

class AboutDialog : public platform::Dialog {
public:
    AboutDialog();
    bool OnInitDialog() override;
};

}  // namespace ob7::modelfit
