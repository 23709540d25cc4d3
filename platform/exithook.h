#pragma once
// ExitHook: runs one action when the process ends through exit() while the hook is armed, as Qt's
// X11 plugin ends a program whose display connection broke (the X server killed, a session
// ending): exit(1) from inside the event loop, so that nothing on main()'s stack is destroyed and
// no destructor of ours runs. The action runs at most once, and only when exit() is called on the
// thread that armed the hook (on any other one, that thread's objects are in use meanwhile); it
// runs before the static objects that existed when the hook was armed are destroyed. Never in a
// signal handler. One armed hook at a time; arm and destroy it on one thread.

#include <functional>

namespace platform {

class ExitHook {
public:
    explicit ExitHook(std::function<void()> action);
    ~ExitHook(); // disarms: a later exit() runs nothing
    // Runs the armed action now, as exit() would (once, and only on the thread that armed it),
    // for a program about to end without exit handlers.
    static void runNow();
    ExitHook(const ExitHook &) = delete;
    ExitHook &operator=(const ExitHook &) = delete;
};

} // namespace platform
