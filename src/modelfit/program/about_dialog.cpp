// The About box.

#include "modelfit/program/about_dialog.h"

namespace ob7::modelfit {
namespace {

platform::DialogTemplate AboutTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kCommandAbout;
    t.caption = "About Model";
    t.size = {180, 56};
    t.controls = {
        {ControlKind::Static, kAboutVersionText, "Model Version ", {10, 10, 170, 20}},
        {ControlKind::Static, 101, "Fits device models to data-sheet curves.", {10, 22, 170, 32}},
        {ControlKind::DefPushButton, 1, "OK", {65, 38, 115, 52}},
    };
    return t;
}

}  // namespace

AboutDialog::AboutDialog() : Dialog(AboutTemplate()) {}

bool AboutDialog::OnInitDialog() {
    // The template's text already ends in a space, so the version is appended to it and the line
    // reads "Model Version 7.0.0". The cut to 50 characters bounds what comes before the version,
    // not the version itself.
    SetItemText(kAboutVersionText, ItemText(kAboutVersionText).substr(0, 50) + "7.0.0");
    return true;
}

}  // namespace ob7::modelfit
