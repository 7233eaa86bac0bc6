#pragma once
// Leak checks of the targets that open windows. The window system's threads keep state in
// dynamic thread-local storage, which this LeakSanitizer cannot walk (its tracer faults
// there): it scans no thread-local storage, and what the font and GLib libraries and the C
// library's list of thread-local destructors then seem to lose is not lost.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib-2.0\nleak:__cxa_thread_atexit_impl\n";
}
