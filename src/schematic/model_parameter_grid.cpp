/*
 * Pages a model type's parameter texts through a fixed pool of label and edit pairs. Loading,
 * clearing and scrolling all end in Fill, which rewrites the controls from texts_, and TakeEdit
 * carries typed text the other way. Attach does not fill the controls itself, so a Load or similar
 * call has to follow it; before Attach, texts are stored but nothing is shown.
 */
#include "schematic/model_parameter_grid.h"

#include "netlist/model_text.h"
#include "netlist/model_types.h"

#include <algorithm>

namespace ob7 {

void ModelParameterGrid::AddControls(platform::DialogTemplate& t, const platform::Rect& area, int rowHeight)
{
    using platform::ControlKind;
    const int barWidth = 10;
    // With an area 314 wide a column is (314 - 14) / 3 = 100 and a label 40, so the first edit
    // runs from 42 to 96.
    const int column = (area.right - area.left - barWidth - 4) / kPerRow;
    const int labelWidth = column * 2 / 5;
    for (int j = 0; j < kPairs; ++j) {
        const int x = area.left + (j % kPerRow) * column, y = area.top + (j / kPerRow) * rowHeight;
        const int hidden = y + rowHeight - 2 > area.bottom ? platform::kCtlHidden : 0;
        t.controls.push_back({ControlKind::Static, kFirstLabel + j, "", platform::Rect{x, y + 2, x + labelWidth, y + rowHeight - 2}, hidden});
        t.controls.push_back({ControlKind::Edit, kFirstEdit + j, "",
                              platform::Rect{x + labelWidth + 2, y, x + column - 4, y + rowHeight - 2}, hidden});
    }
    t.controls.push_back({ControlKind::ScrollBar, kScrollBar, "",
                          platform::Rect{area.right - barWidth, area.top, area.right, area.bottom},
                          platform::kCtlVertical | platform::kCtlHidden});
}

void ModelParameterGrid::Attach(platform::Dialog& dialog, int visiblePairs)
{
    dialog_ = &dialog;
    // Rounded down to whole rows, at least one: 14 pairs become 12, and 2 become 3.
    visible_ = std::clamp(visiblePairs / kPerRow * kPerRow, kPerRow, kPairs);
}

void ModelParameterGrid::Load(int modelType, std::vector<std::string> texts)
{
    // ParamCount() still counts the old texts here, so this test must come before texts_ is
    // replaced. An equal count keeps the scroll row.
    if (static_cast<int>(texts.size()) != ParamCount())
        firstRow_ = 0;
    type_ = modelType;
    const int count = modelType >= 0 ? ModelTypeRow(modelType).paramCount : 0;
    // Pads or cuts to the type's count, because Fill uses one index for both texts_ and the type's
    // parameter table.
    texts.resize(static_cast<size_t>(count), kUndefined);
    texts_ = std::move(texts);
    Fill();
}

void ModelParameterGrid::Hide(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    Fill();
}

void ModelParameterGrid::Clear()
{
    type_ = -1;
    texts_.clear();
    Fill();
}

void ModelParameterGrid::SetText(int param, const std::string& text)
{
    texts_.at(static_cast<size_t>(param)) = text;
    Fill();
}

int ModelParameterGrid::ParamOfEdit(int editId) const
{
    // Scrolled to row 2, edit 2004 shows parameter 2 * 3 + 4 = 10.
    const int param = firstRow_ * kPerRow + (editId - kFirstEdit);
    return IsEdit(editId) && editId - kFirstEdit < visible_ && param < ParamCount() ? param : -1;
}

bool ModelParameterGrid::TakeEdit(int editId, bool leaving)
{
    const int param = ParamOfEdit(editId);
    if (filling_ || !dialog_ || param < 0)
        return false;
    std::string text = dialog_->ItemText(editId);
    const auto first = text.find_first_not_of(' ');
    // Only spaces are trimmed, and a blank edit counts as "undefined", which skips the limit check
    // below.
    text = first == std::string::npos ? std::string(kUndefined) : text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text == texts_[static_cast<size_t>(param)])
        return false;
    if (text != kUndefined && CheckModelParamText(type_, param, text, substituteDefines, leaving) != 0) {
        // While the user is still typing, a refused text stays in the edit so that it can be
        // completed.
        if (leaving)
            Fill();
        return false;
    }
    texts_[static_cast<size_t>(param)] = text;
    return true;
}

void ModelParameterGrid::Scrolled()
{
    if (!dialog_)
        return;
    firstRow_ = std::max(0, dialog_->Pos(kScrollBar));
    Fill();
}

void ModelParameterGrid::Enable(bool enabled)
{
    if (!dialog_)
        return;
    for (int j = 0; j < visible_; ++j) {
        dialog_->EnableItem(kFirstLabel + j, enabled);
        dialog_->EnableItem(kFirstEdit + j, enabled);
    }
    dialog_->EnableItem(kScrollBar, enabled);
}

void ModelParameterGrid::Fill()
{
    if (!dialog_)
        return;
    // Makes TakeEdit return false until the end, so text written here is not taken as user input.
    filling_ = true;
    // Ten parameters need 4 rows; with 2 visible, firstRow_ runs from 0 to 2.
    const int rows = (ParamCount() + kPerRow - 1) / kPerRow, visibleRows = visible_ / kPerRow;
    const bool scrolls = rows > visibleRows && !hidden_;
    firstRow_ = std::clamp(firstRow_, 0, std::max(0, rows - visibleRows));
    dialog_->ShowItem(kScrollBar, scrolls);
    if (scrolls) {
        dialog_->SetRange(kScrollBar, 0, rows - visibleRows);
        dialog_->SetPageStep(kScrollBar, visibleRows);
        dialog_->SetPos(kScrollBar, firstRow_);
    }
    // Null only without a type; texts_ is then empty, so no pair is shown and params is not read.
    const ModelParamInfo* params = type_ >= 0 ? ModelTypeRow(type_).params : nullptr;
    for (int j = 0; j < kPairs; ++j) {
        const int param = firstRow_ * kPerRow + j;
        const bool shown = !hidden_ && j < visible_ && param < ParamCount();
        dialog_->ShowItem(kFirstLabel + j, shown);
        dialog_->ShowItem(kFirstEdit + j, shown);
        if (shown) {
            dialog_->SetItemText(kFirstLabel + j, params[param].name);
            dialog_->SetItemText(kFirstEdit + j, texts_[static_cast<size_t>(param)]);
        }
    }
    filling_ = false;
}

}  // namespace ob7
