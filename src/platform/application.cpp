// The parts of the application that run without the native one: the instance, the
// clock and command dispatch. A headless program (a batch) uses only these.

#include "platform/application.h"

#include <chrono>

#include "platform/window.h"

namespace platform {
namespace {

Application* theApp = nullptr;
std::chrono::steady_clock::time_point started;

}  // namespace

void Application::Register(Application* app) {
    theApp = app;
    if (app) started = std::chrono::steady_clock::now();
}

Application* Application::Instance() { return theApp; }

unsigned Application::TickCount() {
    if (!theApp) return 0;
    auto elapsed = std::chrono::steady_clock::now() - started;
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool Application::DispatchCommand(int id) { return ExecuteCommand(id); }

CommandTarget* Application::CommandDelegate() { return main_; }

}  // namespace platform
