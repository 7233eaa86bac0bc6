#pragma once
// Windows/More Windows...: every visible document window by its title, the chosen one
// brought to the front.

#include <string>
#include <vector>

#include "ui/framework/dialogs.h"

namespace ob7 {

class CSelectWindowDlg : public CDialog2 {
public:
    static constexpr int kTemplate = 65289, kList = 100;
    explicit CSelectWindowDlg(std::vector<std::string> titles, int current);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The list position chosen with OK, -1 before.
    int chosen = -1;

private:
    std::vector<std::string> titles_;
    int current_;
};

}  // namespace ob7
