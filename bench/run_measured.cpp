// One measured run of a program for scripts/bench-vs-ngspice:
//
//   run_measured OUT program [arguments...]
//
// starts the program with posix_spawn (no copy of this process's pages), waits for it with
// wait4 and appends "wall_seconds peak_KiB cpu_seconds" to OUT. The clock starts just
// before the spawn and stops when the wait returns, so what the measurement adds to the
// program's own time is the spawn and the exec alone: a shell's fork and an exec of
// /usr/bin/time would add several milliseconds on a virtual machine, more than a small
// deck's whole run. The program inherits the standard streams and the environment; the
// exit status is the program's (127 when it could not be started).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_measured OUT program [arguments...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ)) {
        std::fprintf(stderr, "run_measured: %s: %s\n", argv[2], std::strerror(error));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("run_measured: wait4");
            return 127;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    std::FILE* out = std::fopen(argv[1], "a");
    if (!out) {
        std::perror(argv[1]);
        return 127;
    }
    std::fprintf(out, "%.6f %ld %.6f\n", wall, usage.ru_maxrss, cpu);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
