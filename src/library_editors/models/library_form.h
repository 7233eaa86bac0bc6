#pragma once
// The form of the model library view: the controls of the window as one child area that
// fills the view, with the parameter panel inside it. Private to the library window.

#include "netlist/views/parameter_panel.h"
#include "platform/dialog.h"

namespace ob7 {

class CLBRDraw;

class LibraryForm : public platform::Dialog {
public:
    explicit LibraryForm(CLBRDraw& view);

    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlHover(int id) override;
    void OnSize(int width, int height) override;
    void Layout();
    // The top of the name list (the panel's cells start level with it).
    int ListTop() const;

    ModelParameterPanel panel;
    int charWidth = 9, lineHeight = 13, nameRowY = 28, editHeight = 19;
    bool filling = false;  // selections made by the view notify nothing

private:
    CLBRDraw& view_;
};

}  // namespace ob7
