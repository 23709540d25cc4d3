// The standard streams as main makes them safe: a closed 0, 1 or 2 is /dev/null before anything
// else can take its number, an open one is left as it was, and a write into a pipe whose reader
// has gone is an error the program outlives. Each case runs in a child process of its own, whose
// descriptors and signal dispositions it may change freely.

#include "app/standardstreams.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a child found, as its exit status (0: as expected).
enum ChildResult { Fine = 0, NotOpen = 10, NotDevNull = 20, Changed = 30, WrongCount = 40, NoEpipe = 50 };

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// Runs body in a forked child and returns how it ended: its exit status, or 1000 + the signal.
template <class Body>
int inChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

struct ClosedCase {
    const char *name;
    std::array<bool, 3> closed;
};

} // namespace

TEST(StandardStreams, EveryClosedOneIsDevNullAndTheOpenOnesStayAsTheyWere)
{
    const ClosedCase cases[] = {
        {"none", {false, false, false}}, {"stdin", {true, false, false}}, {"stderr", {false, false, true}},
        {"stdout and stderr", {false, true, true}}, {"all three", {true, true, true}}, {"stdin and stderr", {true, false, true}},
    };
    for (const ClosedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = inChild([&c] {
            // Each stream open on a file of its own first, so that "left as it was" can be told.
            char pattern[] = "/tmp/cordalune-streams-XXXXXX";
            const int own = ::mkstemp(pattern);
            ::unlink(pattern);
            std::array<struct stat, 3> before{};
            for (int fd = 0; fd < 3; ++fd) {
                ::dup2(own, fd);
                ::fstat(fd, &before[std::size_t(fd)]);
            }
            ::close(own);
            int expected = 0;
            for (int fd = 0; fd < 3; ++fd)
                if (c.closed[std::size_t(fd)]) {
                    ::close(fd);
                    ++expected;
                }
            if (keepStandardStreamsOpen() != expected)
                return int(WrongCount);
            // The next descriptor opened must not land on a standard stream.
            const int next = ::open("/dev/zero", O_RDONLY);
            if (next >= 0 && next <= 2)
                return int(NotOpen) + next;
            struct stat null {};
            ::stat("/dev/null", &null);
            for (int fd = 0; fd < 3; ++fd) {
                struct stat now {};
                if (::fstat(fd, &now) != 0)
                    return int(NotOpen) + fd;
                if (c.closed[std::size_t(fd)] && !sameFile(now, null))
                    return int(NotDevNull) + fd;
                if (!c.closed[std::size_t(fd)] && !sameFile(now, before[std::size_t(fd)]))
                    return int(Changed) + fd;
            }
            return int(Fine);
        });
        EXPECT_EQ(result, Fine) << "10+fd: not open, 20+fd: not /dev/null, 30+fd: an open one changed, "
                                   "40: wrong count, 1000+n: ended by signal n";
    }
}

TEST(StandardStreams, ALineIntoAPipeWithoutItsReaderIsAnErrorNotTheEnd)
{
    const int result = inChild([] {
        // The default a shell gives its children, whatever this test runner was given.
        ::signal(SIGPIPE, SIG_DFL);
        ignoreBrokenPipes();
        int ends[2];
        if (::pipe(ends) != 0)
            return 1;
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        ::close(ends[0]); // the terminal's pager has quit
        const std::string line = "dvd.nav: the disc reader crashed, signal 9\n";
        const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        return written < 0 && errno == EPIPE ? int(Fine) : int(NoEpipe);
    });
    EXPECT_EQ(result, Fine) << "1000+n: ended by signal n (13 is SIGPIPE)";
}
