#pragma once
// Search for Help On: the titles of the help file's topics, one to pick and show.

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kHelpTopicList = 101;

class HelpSearchDialog : public platform::Dialog {
public:
    HelpSearchDialog();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The context number of the topic picked (0 when none).
    int Chosen() const { return chosen_; }

private:
    std::vector<std::pair<int, std::string>> topics_;
    int chosen_ = 0;
};

// The Search for Help On command: the picked topic is shown; without topics the help
// window says the help file is missing.
void SearchHelpCommand(platform::Window& owner);

}  // namespace ob7::modelfit
