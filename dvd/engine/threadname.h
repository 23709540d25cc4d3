#pragma once
// Names the calling thread the way `top -H`, perf, gdb and /proc/<pid>/task/*/comm show it;
// unnamed, every worker carries the program's name. The kernel keeps 15 characters: a longer
// name is refused at compile time rather than cut.

#include <pthread.h>

#include <cstddef>

namespace engine {

template <std::size_t N>
void nameThisThread(const char (&name)[N])
{
    static_assert(N <= 16, "a thread's name holds at most 15 characters");
    pthread_setname_np(pthread_self(), name);
}

} // namespace engine
