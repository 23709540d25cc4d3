#include "platform/exithook.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

struct Armed {
    std::function<void()> action;
    std::thread::id thread;
};

// Made before main() runs, so destroyed only after the exit handler below has run.
std::mutex armedMutex;
std::optional<Armed> armed; // under armedMutex

extern "C" void runArmedAction()
{
    std::optional<Armed> hook;
    {
        std::lock_guard lock(armedMutex);
        hook.swap(armed);
    }
    if (!hook || hook->thread != std::this_thread::get_id())
        return;
    try {
        hook->action();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (...) {
    }
}

} // namespace

ExitHook::ExitHook(std::function<void()> action)
{
    // Registered once per process, when the first hook is armed: exit handlers run in the reverse
    // order of their registration, so this one comes before the statics made until now go.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(runArmedAction); });
    std::lock_guard lock(armedMutex);
    armed = Armed{std::move(action), std::this_thread::get_id()};
}

void ExitHook::runNow()
{
    runArmedAction();
}

ExitHook::~ExitHook()
{
    std::lock_guard lock(armedMutex);
    armed.reset();
}

} // namespace platform
