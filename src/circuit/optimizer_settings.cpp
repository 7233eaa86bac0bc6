/*
 * Edits the optimizer's row lists: inserting duplicates the row at the index, deleting removes it,
 * and an index outside the list changes nothing.
 */
#include "circuit/optimizer_settings.h"

namespace ob7 {

void OptimizerSettings::InsertParam(int index) {
    if (static_cast<int>(params.size()) >= kOptimizerMaxParams || index < 0 || index >= static_cast<int>(params.size()))
        return;
    // The source is an element of the same vector, which std::vector::insert handles even when it
    // reallocates.
    params.insert(params.begin() + index, params[index]);
}

void OptimizerSettings::DeleteParam(int index) {
    if (index < 0 || index >= static_cast<int>(params.size())) return;
    params.erase(params.begin() + index);
    // Deleting from four rows leaves three, so an empty one follows.
    if (params.size() < static_cast<size_t>(kOptimizerMinRows)) params.emplace_back();
}

void OptimizerSettings::InsertGoal(int index) {
    if (index < 0 || index >= static_cast<int>(goals.size())) return;
    goals.insert(goals.begin() + index, goals[index]);
}

void OptimizerSettings::DeleteGoal(int index) {
    if (index < 0 || index >= static_cast<int>(goals.size())) return;
    goals.erase(goals.begin() + index);
    if (goals.size() < static_cast<size_t>(kOptimizerMinRows)) goals.emplace_back();
}

}  // namespace ob7
