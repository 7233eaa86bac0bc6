#pragma once
// The main program run as a process, as a user starts it from a shell: a command line, a
// working folder, standard output and error into a file.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace demo_process {

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `ob7demo <argument>` in `workFolder` with the shipped data and no display, its
// output and errors going to `out`; `prepare` runs in the child before the program starts
// (its environment, limits). The exit code, -signal for a program killed by one.
inline int RunDemoProcess(const std::filesystem::path& workFolder, const std::string& argument,
                          const std::filesystem::path& out, const std::function<void()>& prepare) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (::chdir(workFolder.c_str()) != 0) _exit(120);
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (prepare) prepare();
        ::execl(OB7_DEMO_EXE, OB7_DEMO_EXE, argument.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace demo_process
