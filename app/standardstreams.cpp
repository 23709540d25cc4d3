#include "app/standardstreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int keepStandardStreamsOpen()
{
    int opened = 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is this one: every lower one is open by now.
        const int got = ::open("/dev/null", O_RDWR);
        if (got < 0)
            break;
        if (got != fd) {
            // Only if something else filled the gap meanwhile; keep the numbers exact all the same.
            ::dup2(got, fd);
            ::close(got);
        }
        ++opened;
    }
    return opened;
}

void ignoreBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}
