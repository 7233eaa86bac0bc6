#pragma once
// What a stop by a signal (SIGTERM, SIGINT, SIGHUP) must not leave behind: the temporary
// files of the saves in progress, which may hold gigabytes, are removed, and a line that
// says what was stopped is written into a log; the program then ends by the signal, so
// that whoever started it sees which one.

#include <string>

namespace ob7 {

// Notes the temporary file of a save in progress; the slot to forget it by, -1 when the
// table is full (a later start removes such a file; see RemoveStaleTempFiles).
int NoteTempFile(const std::string& path);
void ForgetTempFile(int slot);

// While installed the three signals remove the noted files, write the note and end the
// program by the signal. Remove puts back what was there before.
void InstallInterruptCleanup();
void RemoveInterruptCleanup();

// The line written to the descriptor when a signal stops the program; an empty text (or a
// descriptor below 0) writes nothing.
void SetInterruptNote(int fd, const std::string& text);

}  // namespace ob7
