#pragma once
// Find Part: a model name typed into a small dialog; when no part is named exactly so,
// the name is taken as a wildcard pattern and the matching parts are offered in a list.

#include <string>
#include <vector>

#include "modelfit/model_data.h"
#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kFindPartDialogId = 9001;
constexpr int kFindPartEdit = 10;
constexpr int kFindPartMax = 49;
constexpr int kMultiplePartsDialogId = 218;
constexpr int kMultiplePartsList = 101;

// The text of the last Find Part; the dialog offers it again.
extern std::string FindPartText;

class FindPartDialog : public platform::Dialog {
public:
    FindPartDialog();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};

// "Multiple Parts Found. Select One.": the names of the matching parts; OK or a double
// click takes the selected one as the Find Part text.
class MultiplePartsDialog : public platform::Dialog {
public:
    explicit MultiplePartsDialog(std::vector<std::string> names);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    std::vector<std::string> names_;
};

// The Find Part command on a document: the part found, or null (cancelled or not
// found, which is reported with the owner's window).
ModelDataPart* FindPart(platform::Window* owner, MdlDocument& document);

}  // namespace ob7::modelfit
