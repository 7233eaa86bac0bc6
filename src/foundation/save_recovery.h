#pragma once
// The copy of a file's content that a save written over the file where it stands keeps
// until the new content is whole: a kill in the middle of such a save leaves the file
// torn, and the copy is then what the user recovers from. The copies live in the
// per-user folder's "recovery" folder (else a private folder of the system's temporary
// folder), named by the file's whole path.

#include <string>
#include <vector>

namespace ob7 {

inline constexpr int kMsgSaveStopped = 14141;   // "The save of '%s' was stopped ... kept in '%s'."
inline constexpr int kMsgNoSafeSave = 14142;    // "'%s' cannot be saved: its folder takes no new file ..."

// Writes `bytes` (the present content of `target`) as the recovery copy of `target`,
// on the disk before it returns; a copy that an earlier stopped save left is kept as it
// is. 0 with the copy's path in `copy`, or the failure code.
int KeepRecoveryCopy(const std::string& target, const std::string& bytes, std::string& copy);

// The copies a stopped save left: the file each belongs to (empty when its name no
// longer says) and the copy.
struct RecoveryCopy {
    std::string file;
    std::string copy;
};
std::vector<RecoveryCopy> LeftoverRecoveryCopies();

// Reports each copy a stopped save left (kMsgSaveStopped); the copies stay for the user.
void ReportLeftoverRecoveryCopies();

}  // namespace ob7
