#pragma once
// Key and abort state of a running analysis, and the prompt line it writes to.

#include <chrono>
#include <string>

namespace ob7 {

// Says when a poll of the keys is due: at most once in 10 ms, the first call at once.
// Draining the message queue costs far more than a Newton iteration or a point; a clock
// read does not, but a small sweep point costs little more than one. So the clock is read
// on fewer calls (down to one in 64) while its reads come less than 1 ms apart: a poll
// comes at most about 1 ms late.
class PollClock {
public:
    bool Due() {
        if (skip_left_ > 0) {
            --skip_left_;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool quick = now - last_read_ < std::chrono::milliseconds(1);
        skip_ = quick ? (skip_ < 32 ? 2 * skip_ + 1 : 63) : skip_ / 2;
        skip_left_ = skip_;
        last_read_ = now;
        if (now - last_due_ < std::chrono::milliseconds(10)) return false;
        last_due_ = now;
        return true;
    }

private:
    std::chrono::steady_clock::time_point last_due_{};
    std::chrono::steady_clock::time_point last_read_{};
    int skip_ = 0;       // calls left out after each clock read
    int skip_left_ = 0;  // of them, still to come
};

struct RunControlFlags {
    int pending_key = 0;      // 27 once Esc was pressed; cleared when a run starts
    int abort = 0;
    int poll_counter = 0;
    PollClock key_clock;      // when the keys are read next
    int error_shown = 0;      // a run error has been shown in this run
    int run_in_progress = 0;
    int pause = 0;
};
extern RunControlFlags RunControl;

// What the analysis views lend the key polling; unset members are skipped.
struct RunViewHooks {
    int (*run_state)() = nullptr;             // 3: the view reads no keys now
    void (*pause)() = nullptr;                // Ctrl+S
    // P: inverts the view's plot toggle and redraws; false when it cannot now (an
    // attribute change is in progress), so the P stays pending.
    bool (*toggle_plot)(void* plot_window) = nullptr;
    bool (*dynamic_dc_mode)() = nullptr;
    // The prompt pane of the main frame; unset when no status bar is shown.
    void (*show_prompt)(const std::string& text) = nullptr;
    void (*update_mode_indicator)() = nullptr;

    // Run errors.
    void* (*main_frame)() = nullptr;
    bool (*is_characteristic_plot)() = nullptr;   // a view of draw type 11
    int (*limits_dialog_state)() = nullptr;       // 0 or 1: the dialog may be opened
    void (*restore_stepping_backup)() = nullptr;
    void* (*open_limits_dialog)() = nullptr;      // opens it for the analysis; its window
    void (*focus_field)(void* dialog, int field_kind, int index, int column) = nullptr;
    void (*clear_run_flag)() = nullptr;
};
extern RunViewHooks RunView;

// Looks for a key on every n-th call only, and at most once in 10 ms; handles Ctrl+S, Esc
// and P as the run keys.
// Returns the pending key (27 for Esc), 0 when none.
int PollRunKeys(void* plot_window, int n);

// Writes a text into the main frame's prompt pane when a status bar is shown.
void ShowPrompt(const std::string& text);

}  // namespace ob7
