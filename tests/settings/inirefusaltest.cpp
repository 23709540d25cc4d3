// Refused and failing writes: each raises SettingsError naming the file and leaves the old file
// byte for byte as it was, with no temporary file left behind; reads of unreadable files give
// defaults.

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOld = "; kept\n[Form]\nFormTop=1\n\n[Option]\nDVDDirectory=/old/\n";

// Runs `write` and returns the SettingsError text it raised, or "<no error>".
template <typename F>
std::string errorOf(F &&write)
{
    try {
        write();
    } catch (const SettingsError &e) {
        return e.what();
    }
    return "<no error>";
}

std::string expectedError(const TempIni &ini, const char *reason)
{
    return "Cannot write settings file " + ini.path().toStdString() + ": " + reason;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

struct Unstorable {
    const char *name;
    QString section;
    QString key;
    QString value;
};

void PrintTo(const Unstorable &c, std::ostream *os)
{
    *os << c.name;
}

class IniUnstorable : public ::testing::TestWithParam<Unstorable> {};

TEST_P(IniUnstorable, IsRefusedAndTheFileKept)
{
    const Unstorable &c = GetParam();
    TempIni ini;
    ini.put(kOld);
    IniFile file(ini.path());
    const std::string error = errorOf([&] { file.writeString(c.section, c.key, c.value); });
    EXPECT_EQ(error.rfind("Cannot write settings file " + ini.path().toStdString() + ": ", 0), 0u) << error;
    EXPECT_EQ(ini.bytes(), kOld);
    EXPECT_TRUE(ini.strayFiles().isEmpty());
}

// Names and values that a read could not give back as written (or that would inject lines).
INSTANTIATE_TEST_SUITE_P(Table, IniUnstorable,
                         ::testing::Values(Unstorable{"EmptySection", "", "K", "v"},
                                           Unstorable{"SectionWithBracket", "a]b", "K", "v"},
                                           Unstorable{"SectionWithLineBreak", "a\n[Form", "K", "v"},
                                           Unstorable{"SectionWithOuterBlank", " Form", "K", "v"},
                                           Unstorable{"EmptyKey", "Form", "", "v"},
                                           Unstorable{"KeyWithEquals", "Form", "a=b", "v"},
                                           Unstorable{"KeyLikeSection", "Form", "[a", "v"},
                                           Unstorable{"KeyLikeComment", "Form", ";a", "v"},
                                           Unstorable{"KeyWithOuterBlank", "Form", "a\t", "v"},
                                           Unstorable{"KeyWithLineBreak", "Form", "a\rb", "v"},
                                           Unstorable{"ValueWithNewline", "Option", "DVDDirectory",
                                                      "/x\n[Form]\nFormTop=5"},
                                           Unstorable{"ValueWithCarriageReturn", "Option", "DVDDirectory", "/x\r"},
                                           Unstorable{"ValueWithLoneSurrogate", "Option", "DVDDirectory",
                                                      QString(QChar(0xD800))}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IniRefusedWrite, ReadOnlyDirectoryKeepsTheOldFile)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions are not enforced for root";
    TempIni ini;
    ini.put(kOld);
    ASSERT_EQ(::chmod(QFile::encodeName(ini.directory()).constData(), 0555), 0);
    IniFile file(ini.path());
    EXPECT_EQ(errorOf([&] { file.writeInteger("Form", "FormTop", 2); }), expectedError(ini, "Permission denied"));
    ::chmod(QFile::encodeName(ini.directory()).constData(), 0755);
    EXPECT_EQ(ini.bytes(), kOld);
    EXPECT_TRUE(ini.strayFiles().isEmpty());
}

TEST(IniRefusedWrite, ReadOnlyFileKeepsTheOldFile)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions are not enforced for root";
    TempIni ini;
    ini.put(kOld);
    ASSERT_EQ(::chmod(QFile::encodeName(ini.path()).constData(), 0444), 0);
    IniFile file(ini.path());
    EXPECT_EQ(errorOf([&] { file.writeString("Option", "DVDDirectory", "/new/"); }),
              expectedError(ini, "Permission denied"));
    EXPECT_EQ(ini.bytes(), kOld);
    EXPECT_TRUE(ini.strayFiles().isEmpty());
}

TEST(IniRefusedWrite, UnreadableFileGivesDefaults)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions are not enforced for root";
    TempIni ini;
    ini.put(kOld);
    ASSERT_EQ(::chmod(QFile::encodeName(ini.path()).constData(), 0), 0);
    EXPECT_EQ(IniFile(ini.path()).readInteger("Form", "FormTop", -1), -1);
    EXPECT_EQ(IniFile(ini.path()).unreadableReason(), QString::fromLocal8Bit(std::strerror(EACCES)));
}

// Holds for root as well: no permission bit can make a regular file usable as a directory.
TEST(IniRefusedWrite, ParentThatIsAFileIsNamedInTheError)
{
    TempIni ini;
    ini.put(kOld);
    const QString path = ini.path() + QStringLiteral("/Cordalune.ini");
    IniFile file(path);
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), -1);
    EXPECT_EQ(errorOf([&] { file.writeInteger("Form", "FormTop", 2); }),
              "Cannot write settings file " + path.toStdString() + ": Not a directory");
    EXPECT_EQ(ini.bytes(), kOld);
}

TEST(IniRefusedWrite, DirectoryInPlaceOfTheFile)
{
    TempIni ini;
    ASSERT_TRUE(QDir().mkdir(ini.path()));
    IniFile file(ini.path());
    EXPECT_EQ(file.readString("Option", "DVDDirectory", "dflt"), "dflt");
    EXPECT_EQ(errorOf([&] { file.writeString("Option", "DVDDirectory", "/x/"); }),
              expectedError(ini, "not a regular file"));
    EXPECT_TRUE(QFileInfo(ini.path()).isDir());
}

// A FIFO would block an ordinary open until a writer appears; reads must not wait for one.
TEST(IniRefusedWrite, FifoInPlaceOfTheFile)
{
    TempIni ini;
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini.path()).constData(), 0644), 0);
    IniFile file(ini.path());
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), -1);
    EXPECT_EQ(errorOf([&] { file.writeInteger("Form", "FormTop", 1); }), expectedError(ini, "not a regular file"));
}

// Another program's lock (flock Cordalune.ini ..., an editor, a backup tool) does not hide the
// values: reading takes no lock. A rewrite still refuses while the lock is held.
TEST(IniRefusedWrite, LockedFileIsReadAndItsRewriteRefused)
{
    TempIni ini;
    ini.put(kOld);
    for (const int kind : {LOCK_EX, LOCK_SH}) {
        SCOPED_TRACE(kind == LOCK_EX ? "exclusive" : "shared");
        const int holder = ::open(QFile::encodeName(ini.path()).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, kind | LOCK_NB), 0);
        IniFile file(ini.path());
        EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 1);
        EXPECT_EQ(file.unreadableReason(), std::nullopt);
        EXPECT_EQ(errorOf([&] { file.writeInteger("Form", "FormTop", 2); }),
                  expectedError(ini, "the file is locked by another program"));
        ::close(holder);
        EXPECT_EQ(ini.bytes(), kOld);
    }
}

// A link that points to nothing (its target deleted, a folder not mounted) is not a missing file:
// reading says why it cannot be used, and a write leaves the link as it is rather than put a
// file of its own in its place.
TEST(IniRefusedWrite, DanglingLinkIsReportedAndLeftAlone)
{
    for (const char *target : {"gone.ini", "not-mounted/Cordalune.ini"}) {
        SCOPED_TRACE(target);
        TempIni ini;
        const QString targetPath = ini.scratch(QString::fromUtf8(target));
        ASSERT_TRUE(QFile::link(targetPath, ini.path()));
        const std::string reason = "it is a symbolic link to " + targetPath.toStdString() + ", which does not exist";
        IniFile file(ini.path());
        EXPECT_EQ(file.unreadableReason(), QString::fromStdString(reason));
        EXPECT_EQ(file.readInteger("Form", "FormTop", -1), -1);
        EXPECT_EQ(errorOf([&] { file.writeInteger("Form", "FormTop", 2); }), expectedError(ini, reason.c_str()));
        EXPECT_EQ(QFileInfo(ini.path()).symLinkTarget(), targetPath);
        EXPECT_FALSE(QFileInfo::exists(targetPath));
    }
}

// What cannot be read is told apart from what is not there; root reads past permissions, so the
// cases are ones that bind root too.
TEST(IniUnreadable, ReasonIsGivenForAFileThatIsThereButCannotBeRead)
{
    TempIni ini;
    EXPECT_EQ(IniFile(ini.path()).unreadableReason(), std::nullopt) << "missing";
    ini.put(kOld);
    EXPECT_EQ(IniFile(ini.path()).unreadableReason(), std::nullopt) << "readable";
    ASSERT_TRUE(QFile::remove(ini.path()));
    ASSERT_TRUE(QDir().mkdir(ini.path()));
    EXPECT_EQ(IniFile(ini.path()).unreadableReason(), QStringLiteral("not a regular file"));
    ASSERT_TRUE(QDir().rmdir(ini.path()));
    ASSERT_EQ(::symlink(QFile::encodeName(ini.path()).constData(), QFile::encodeName(ini.path()).constData()), 0);
    EXPECT_EQ(IniFile(ini.path()).unreadableReason(), QString::fromLocal8Bit(std::strerror(ELOOP)));
    EXPECT_EQ(IniFile(ini.path()).readInteger("Form", "FormTop", -1), -1);
}

// A write that breaks off half-way (here at the file size limit, which binds root too, as a full
// disk would) must not touch the old file.
TEST(IniFailingWrite, BrokenOffHalfWayKeepsTheOldFile)
{
    TempIni ini;
    const QByteArray old = kOld + "; " + QByteArray(64 * 1024, 'p') + "\n";
    ini.put(old);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = errorOf([&] { IniFile(ini.path()).writeInteger("Form", "FormTop", 2); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error, expectedError(ini, "File too large"));
    EXPECT_EQ(ini.bytes(), old);
    EXPECT_TRUE(ini.strayFiles().isEmpty()) << ini.strayFiles().join(' ').toStdString();
}

} // namespace
