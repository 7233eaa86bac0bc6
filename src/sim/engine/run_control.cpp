#include "sim/engine/run_control.h"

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
    if (!RunControl.key_clock.Due()) return RunControl.pending_key;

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
