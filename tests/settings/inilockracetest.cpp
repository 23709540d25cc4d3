// Another program that holds the settings file's lock and changes the file while a write waits
// for that lock: once the lock is free the write builds on what that program left, never on what
// the file held before (a copy read before the wait, or its size).

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kBefore = "[Form]\nFormTop=1\n";
const QByteArray kTheirs = "; theirs\n[Form]\nFormTop=1\nFormLeft=77\n[Theirs]\nKept=yes\n";

enum class Change { ReplacedByRename, RewrittenInPlace, Removed };

struct RaceCase {
    const char *name;
    Change change;
    QByteArray after; // the file once both programs are done
};

void PrintTo(const RaceCase &c, std::ostream *os)
{
    *os << c.name;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// The other program, a process of its own: takes the lock, says so on `ready`, waits for a byte
// on `go`, changes the file as `change` says and ends, which frees the lock. Only system calls
// after the fork: `temp` is where a replacement is written first.
[[noreturn]] void otherProgram(const QByteArray &path, const QByteArray &temp, Change change, int ready, int go)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready, "l", 1) != 1)
        ::_exit(2);
    char byte;
    if (::read(go, &byte, 1) != 1)
        ::_exit(3);
    bool done = false;
    switch (change) {
    case Change::ReplacedByRename: {
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        done = out >= 0 && writeAll(out, kTheirs) && ::close(out) == 0 && ::rename(temp.constData(), path.constData()) == 0;
        break;
    }
    case Change::RewrittenInPlace:
        done = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, kTheirs.constData(), size_t(kTheirs.size()), 0) == kTheirs.size();
        break;
    case Change::Removed:
        done = ::unlink(path.constData()) == 0;
        break;
    }
    ::_exit(done ? 0 : 4);
}

// The thread `tid` of this process is asleep between two tries for the lock.
bool sleepingBetweenTries(pid_t tid)
{
    QFile syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    const long number = syscall.readAll().split(' ').value(0).toLong();
    return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

class IniLockRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(IniLockRace, TheWriteBuildsOnWhatTheHolderLeft)
{
    const RaceCase &c = GetParam();
    TempIni ini;
    ini.put(kBefore);
    const QByteArray path = QFile::encodeName(ini.path());
    const QByteArray temp = QFile::encodeName(ini.scratch(QStringLiteral("theirs.tmp")));

    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        otherProgram(path, temp, c.change, ready[1], go[0]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other program never took the lock";

    std::atomic<pid_t> writerTid{0};
    std::string error;
    std::thread writer([&] {
        writerTid = pid_t(::syscall(SYS_gettid));
        try {
            IniFile(ini.path()).writeString("Option", "DVDDirectory", "/ours/");
        } catch (const SettingsError &e) {
            error = e.what();
        }
    });
    // The write has found the file locked and waits for it: only now does the other program act.
    QElapsedTimer waited;
    waited.start();
    while ((writerTid == 0 || !sleepingBetweenTries(writerTid)) && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool sawTheWait = writerTid != 0 && sleepingBetweenTries(writerTid);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    writer.join();
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    ASSERT_TRUE(sawTheWait) << "the write never waited for the lock";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program failed: " << status;
    EXPECT_EQ(error, "");
    EXPECT_EQ(printable(ini.bytes()), printable(c.after));
    EXPECT_EQ(ini.strayFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, IniLockRace,
                         ::testing::Values(RaceCase{"ReplacedByRename", Change::ReplacedByRename,
                                                    kTheirs + "[Option]\nDVDDirectory=/ours/\n"},
                                           RaceCase{"RewrittenInPlace", Change::RewrittenInPlace,
                                                    kTheirs + "[Option]\nDVDDirectory=/ours/\n"},
                                           RaceCase{"Removed", Change::Removed, "[Option]\nDVDDirectory=/ours/\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
