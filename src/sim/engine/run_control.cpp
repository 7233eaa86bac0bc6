#include "sim/engine/run_control.h"

#include <algorithm>
#include <cctype>

#include "foundation/numbers.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {

RunControlFlags RunControl;
RunViewHooks RunView;

int PollRunKeys(void* plot_window, int n) {
    if (n < 1) n = 1;
    // (counter + 1) mod n, dividing only when the counter has passed n: Newton calls this
    // on every iteration, and a division costs more than the rest of the test.
    const int next = RunControl.poll_counter + 1;
    RunControl.poll_counter = next < n ? next : next % n;
    if (RunControl.poll_counter != 0 || RunControl.pending_key) return RunControl.pending_key;
    if (RunView.dynamic_dc_mode && RunView.dynamic_dc_mode()) return RunControl.pending_key;
    if (RunView.run_state && RunView.run_state() == 3) return RunControl.pending_key;
    // Draining the message queue costs far more than a Newton iteration or a point; a
    // clock read does not, but a small sweep point costs little more than one. 10 ms keeps
    // the keys prompt; the clock is read on fewer polls (up to one in 64) while its reads
    // come less than 1 ms apart, so that the keys are read at most about 1 ms late.
    if (RunControl.clock_skip_left > 0) {
        --RunControl.clock_skip_left;
        return RunControl.pending_key;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool quick = now - RunControl.last_clock < std::chrono::milliseconds(1);
    RunControl.clock_skip = quick ? std::min(2 * RunControl.clock_skip + 1, 63) : RunControl.clock_skip / 2;
    RunControl.clock_skip_left = RunControl.clock_skip;
    RunControl.last_clock = now;
    if (now - RunControl.last_poll < std::chrono::milliseconds(10)) return RunControl.pending_key;
    RunControl.last_poll = now;

    int key;
    {
        AccountedScope timed(&RunAccountingRecord::poll_seconds);
        key = std::toupper(PollKey());
    }
    if (key == kKeyPause) {
        if (RunView.pause) RunView.pause();
    } else if (key == kKeyEscape) {
        RunControl.abort = 1;
        RunControl.pending_key = key;
    } else if (key == 'P') {
        const bool toggled = plot_window && RunView.toggle_plot && RunView.toggle_plot(plot_window);
        if (!toggled) RunControl.pending_key = key;
    }
    return RunControl.pending_key;
}

void ShowPrompt(const std::string& text) {
    if (RunView.show_prompt) RunView.show_prompt(text);
}

}  // namespace ob7
