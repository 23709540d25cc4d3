// A process killed at a random moment while it rewrites the settings file leaves the old file or
// the new one, whole.

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Large enough that each rewrite takes a while, so that kills land inside it.
QByteArray fileWith(char fill)
{
    return "; " + QByteArray(256 * 1024, '-') + "\n[Form]\nFormTop=1\n[Option]\nDVDDirectory=" + QByteArray(1000, fill)
           + "\n";
}

TEST(IniKilledWriter, LeavesTheOldOrTheNewFileWhole)
{
    const QByteArray versionA = fileWith('a');
    const QByteArray versionB = fileWith('b');
    TempIni ini;
    std::mt19937 random(20261220);
    int sawA = 0;
    int sawB = 0;
    int caughtMidWrite = 0;
    for (int round = 0; round < 25; ++round) {
        ini.put(versionA);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            IniFile file(ini.path());
            for (long i = 0;; ++i) {
                file.writeString("Option", "DVDDirectory", QString(1000, i % 2 ? u'a' : u'b'));
                if (i == 0)
                    (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer never finished its first write";
        ::close(ready[0]);
        // The kill point is what varies; nothing is awaited here.
        ::usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const QByteArray left = ini.bytes();
        ASSERT_TRUE(left == versionA || left == versionB) << "round " << round << ": a torn file of "
                                                         << left.size() << " bytes";
        (left == versionA ? sawA : sawB)++;
        // A temporary file left behind shows the kill came inside a rewrite.
        if (!ini.strayFiles().isEmpty())
            ++caughtMidWrite;
        for (const QString &stray : ini.strayFiles())
            QFile::remove(ini.directory() + '/' + stray);
    }
    RecordProperty("oldFileSeen", sawA);
    RecordProperty("newFileSeen", sawB);
    RecordProperty("killedMidWrite", caughtMidWrite);
}

} // namespace
