#pragma once
// Opening files that other people may have put in the way. A name the program reads may
// hold a folder, a device that never ends (/dev/zero), a FIFO that never answers, or a
// file too large to hold in memory; a name a run writes may hold a link that someone
// else planted to make the run overwrite one of the user's own files.

#include <cstdint>
#include <cstdio>
#include <string>

namespace ob7 {

inline constexpr int kMsgNotRegularFile = 14130;  // "'%s' is not a regular file."
inline constexpr int kMsgTextFileTooLarge = 14131;  // "'%s' is larger than 256 MB, ..."
inline constexpr int kMsgNotATextFile = 14132;      // "'%s' cannot be read: it is not a text file."

// The most a text file that the program reads whole may hold.
inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t(256) << 20;

// Opens `path` for reading when it is a regular file; a folder, device or FIFO is refused
// without waiting on it. Null with *code set (and errno: EISDIR for a folder, EINVAL for
// other kinds), the name being the pending message text.
std::FILE* OpenRegularFile(const std::string& path, int* code);

// The whole of the regular text file `path` in `out`; a file larger than
// kMaxTextFileBytes is refused with kMsgTextFileTooLarge. 0 or the message code, the
// name being the pending message text.
// Lone carriage returns (old Macintosh text) are made line feeds, so such a file's lines
// are lines here too.
int ReadTextFileWhole(const std::string& path, std::string& out);

// Each carriage return not followed by a line feed becomes a line feed; CR LF pairs stay.
// The text keeps its length, so byte offsets into the file stay right.
void FoldLoneCarriageReturns(std::string& text);

// A log that a run writes as it goes, new at `path` each time: whatever was at the name
// (a link included) is replaced, never written through; a read-only file there is
// refused, and a regular file in a folder that takes no new file is written over in
// place. Null with *code set.
std::FILE* CreateRunLog(const std::string& path, int* code);

// What tells that a file changed on the disk: its modification time in nanoseconds and
// its size. A file that cannot be examined has the empty stamp.
struct FileStamp {
    std::int64_t time = 0;
    std::int64_t size = -1;
    bool Empty() const { return size < 0; }
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfFile(const std::string& path);

// A write beyond the process's file-size limit (ulimit -f) fails with EFBIG, so that the
// save in progress reports it and keeps the old file, instead of the signal ending the
// program in the middle of the save. Called once, first thing in main.
void IgnoreFileSizeSignal();

}  // namespace ob7
