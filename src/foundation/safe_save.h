#pragma once
// Saving a user's file so that its name always holds a whole file, the old content or the
// new one, whenever the program stops. The new content goes into a fresh file in the same
// folder, is flushed to the disk, and one rename puts it in place of the old file. The
// old file's mode and, where the system allows, its owner and group pass to the new one;
// a symbolic link stays a link and the file it points to gets the new content; a
// read-only file is refused rather than replaced. Where the folder takes no new file but
// the file itself may be written, the file is rewritten in place, its old content kept as
// a recovery copy (see save_recovery.h) until the new one is whole, and put back when
// that write fails. The temporary files carry the process id, so that those a kill left
// are known for what they are and removed by a later save in their folder.

#include <cstdio>
#include <string>
#include <string_view>

namespace ob7 {

// The file a save replaces: a symbolic link is followed to its target (also a target
// that does not exist yet).
std::string SaveTargetPath(const std::string& name);
// An existing regular file that may not be written: a save over it is refused, as an
// editor does, rather than replacing it through a new file in its folder.
bool IsReadOnlyFile(const std::string& target);

// Removes from `folder` the temporary files that saves of processes no longer running
// left there (a kill in the middle of a save): the user's own regular files whose names
// carry the temporary mark and such a process's id.
void RemoveStaleTempFiles(const std::string& folder);

// What is saved. A document is the user's own file saved by name: a link at its name is
// followed, its mode and owner pass on, and Commit waits until the content is on the
// disk before the rename. A file a run makes (numeric output, data and index files,
// printed files) belongs to that name only: whatever sits at the name, a link planted
// by someone else included, is replaced and never written through; the new file takes
// the usual mode, and it is not waited onto the disk, since running again makes it again
// (the rename still shows the old file or the whole new one to every program).
enum class SaveKind { kDocument, kRunOutput };

// One save in progress: Open, write to File(), Commit. A save neither committed nor
// discarded is discarded when it ends, so the old file stays.
class SafeSave {
public:
    SafeSave() = default;
    ~SafeSave() { Discard(); }
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // Creates the temporary file beside the target of `name` (binary, for writing).
    // 0, or 16000 + errno (16000 + EACCES for a read-only target).
    int Open(const std::string& name, SaveKind kind = SaveKind::kDocument);
    std::FILE* File() const { return file_; }
    // The temporary file's name, for a writer that opens it by name (empty when the
    // save goes in place). What it writes there is put in place by Commit.
    const std::string& TempPath() const { return temp_; }

    // Flushes, syncs (a document) and closes the file; when `ok` it replaces the target, the old
    // content first kept under the target's name + `backupSuffix` when one is given.
    // Otherwise, or on a failure, the temporary file is removed and the target stays.
    // 0, 16000 + errno or 16028 for a failed write, 15008 for a failed replacement.
    int Commit(bool ok, const char* backupSuffix = nullptr);
    // Removes the temporary file; the target stays as it was.
    void Discard();

private:
    int CommitInPlace(bool ok);

    std::FILE* file_ = nullptr;
    SaveKind kind_ = SaveKind::kDocument;
    bool inPlace_ = false;  // file_ is a scratch copy, written over the target at Commit
    int slot_ = -1;         // of temp_ among the files a signal's stop removes
    std::string target_;
    std::string temp_;
};

// A whole save of `bytes` (see SafeSave). The name becomes the pending message text.
int SaveFileBytes(const std::string& name, std::string_view bytes, const char* backupSuffix = nullptr);

// Keeps the present content of `target` under `backup` (replacing an older backup)
// without moving `target`: a second link to the file, or a copy where links are not
// allowed. 0 when there is no target; else 0 or the failure code.
int KeepBackupCopy(const std::string& target, const std::string& backup);

// Puts the finished file `temp` in place of `target` by one rename (an exchange of the
// names where the target is a plain file, the old content then removed), keeping the old
// content under `backup` first when it is not empty. 0, or 15008 when the rename failed
// (the target is then untouched).
int ReplaceWithTempFile(const std::string& temp, const std::string& target, const std::string& backup = {});

}  // namespace ob7
