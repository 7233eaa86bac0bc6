#include "foundation/interrupt_cleanup.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <csignal>
#include <cstring>

namespace ob7 {

namespace {

// A slot is free (0), being filled (1) or holds a name the handler removes (2). The
// handler reads only whole names, with calls that are safe in a signal handler.
// Initialised at compile time: the table stays in untouched zero pages until a name goes
// in. Set at start-up, each slot's state would fault in a page of its own (a quarter of
// the pages a short batch run touches).
struct TempSlot {
    std::atomic<int> state{0};
    char path[4096] = {};
};
constinit TempSlot slots[64];

char note[1024];
std::atomic<int> noteLength{0};
std::atomic<int> noteFd{-1};

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction saved[3];
bool installed = false;

void OnInterrupt(int signal) {
    for (TempSlot& slot : slots)
        if (slot.state.load() == 2) (void)::unlink(slot.path);
    const int fd = noteFd.load(), length = noteLength.load();
    if (fd >= 0 && length > 0) (void)!::write(fd, note, static_cast<size_t>(length));
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
}

}  // namespace

int NoteTempFile(const std::string& path) {
    if (path.size() >= sizeof slots[0].path) return -1;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        int free = 0;
        if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(2);
        return i;
    }
    return -1;
}

void ForgetTempFile(int slot) {
    if (slot >= 0 && slot < static_cast<int>(std::size(slots))) slots[slot].state.store(0);
}

void InstallInterruptCleanup() {
    if (installed) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved[i]);
    installed = true;
}

void RemoveInterruptCleanup() {
    if (!installed) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved[i], nullptr);
    installed = false;
    SetInterruptNote(-1, {});
}

void SetInterruptNote(int fd, const std::string& text) {
    // The handler never sees a half-written note: it reads none while it is replaced.
    noteLength.store(0);
    const size_t length = std::min(text.size(), sizeof note);
    std::memcpy(note, text.data(), length);
    noteFd.store(fd);
    noteLength.store(static_cast<int>(length));
}

}  // namespace ob7
