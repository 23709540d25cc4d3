#pragma once
// Names a thread the way `top -H`, perf, gdb and /proc/<pid>/task/*/comm show it; unnamed,
// every worker carries the program's name. The kernel keeps 15 characters: a longer name is
// refused at compile time rather than cut.

#include <pthread.h>

#include <cstddef>
#include <thread>

namespace engine {

// A thread just started, from the thread that started it: named before start() returns,
// whenever the new thread first runs.
template <std::size_t N>
void nameThread(std::thread &thread, const char (&name)[N])
{
    static_assert(N <= 16, "a thread's name holds at most 15 characters");
    pthread_setname_np(thread.native_handle(), name);
}

// The calling thread (one another library made, such as SDL's audio device thread).
template <std::size_t N>
void nameThisThread(const char (&name)[N])
{
    static_assert(N <= 16, "a thread's name holds at most 15 characters");
    pthread_setname_np(pthread_self(), name);
}

} // namespace engine
