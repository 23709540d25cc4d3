// An encrypted disc, played the way the system's libdvdcss makes it playable: a copy of the plain
// fixture whose video and audio sectors carry a toy scrambling (toy_scramble.py). CTest runs the
// WithLibdvdcss cases with the test double of libdvdcss.so.2 on LD_LIBRARY_PATH, so that
// libdvdread loads it at DVDOpen as it would the real one, and the WithoutLibdvdcss cases with
// no libdvdcss at all.

#include "tests/support/controlfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <dlfcn.h>

namespace {

QString scrambledCopy() { return QStringLiteral(CORDALUNE_SCRAMBLED_DISC); }

// The libdvdcss this process would load, or null.
void *loadableLibdvdcss() { return ::dlopen("libdvdcss.so.2", RTLD_LAZY); }

// Sectors the double descrambled in this process (-1: it is not loaded here).
int descrambledHere()
{
    void *library = ::dlopen("libdvdcss.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return -1;
    using Count = int (*)();
    const auto count = reinterpret_cast<Count>(::dlsym(library, "cordalune_double_descrambled_sectors"));
    const int result = count ? count() : -1;
    ::dlclose(library);
    return result;
}

// The same counted by the reader process, which reads the disc: the double keeps its count in
// $CORDALUNE_DOUBLE_COUNT_FILE (0 while nothing was descrambled).
class CountFile {
public:
    CountFile() : m_path(m_dir.filePath(QStringLiteral("descrambled")))
    {
        qputenv("CORDALUNE_DOUBLE_COUNT_FILE", QFile::encodeName(m_path));
    }
    ~CountFile() { qunsetenv("CORDALUNE_DOUBLE_COUNT_FILE"); }
    int count() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

class EncryptedDisc : public PlayingControl {
protected:
    // Plays the scrambled copy and waits for the video area's line to say `line` (Play may refuse
    // at once or report it once the disc has been opened), with no picture shown meanwhile.
    bool refusedWith(const QString &line)
    {
        control->setDVDDirectory(scrambledCopy());
        try {
            control->Play();
        } catch (const DvdError &) {
        }
        return eventually([&] { return control->errorLine() == line; }) && sink.state().picture.image.isNull();
    }
};

using WithLibdvdcss = EncryptedDisc;
using WithoutLibdvdcss = EncryptedDisc;

} // namespace

TEST_F(WithLibdvdcss, TheScrambledCopyPlaysWithPictureAndSound)
{
    void *library = loadableLibdvdcss();
    ASSERT_TRUE(library) << "run with the test double's folder on LD_LIBRARY_PATH";
    ASSERT_TRUE(::dlsym(library, "cordalune_double_descrambled_sectors")) << "a libdvdcss other than the test double was found";
    ::dlclose(library);

    const CountFile readerCount;
    control->setDVDDirectory(scrambledCopy());
    ASSERT_NO_THROW(control->Play()) << control->errorLine().toStdString();
    const fixtures::Title &title = fixtures::kPlain.titles[0];
    EXPECT_TRUE(showsColour(title.chapters[0].colour)) << "no picture in the first chapter's colour";
    const int tone = title.audio[0].toneHz;
    EXPECT_EQ(hearTone(tone, std::array{tone, 880, 1000}), tone);
    EXPECT_TRUE(showsColour(title.chapters[1].colour)) << "the second chapter never showed";
    EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
    // libdvdread's reads went through the double, which had scrambled sectors to undo (in the
    // reader process, or here when the disc is read on a thread of this one).
    EXPECT_GT(std::max(descrambledHere(), 0) + readerCount.count(), 0);
}

TEST_F(WithLibdvdcss, ADiscItCannotDecryptIsNamed)
{
    qputenv("CORDALUNE_DOUBLE_WITHOUT_KEYS", "1");
    EXPECT_TRUE(refusedWith(QStringLiteral("Encrypted disc: libdvdcss could not decrypt it")))
        << control->errorLine().toStdString();
    qunsetenv("CORDALUNE_DOUBLE_WITHOUT_KEYS");
}

TEST_F(WithoutLibdvdcss, TheScrambledCopyNamesWhatIsMissing)
{
    if (void *library = loadableLibdvdcss()) {
        ::dlclose(library);
        GTEST_SKIP() << "this machine has a libdvdcss";
    }
    EXPECT_TRUE(refusedWith(QStringLiteral("Encrypted disc: libdvdcss is not installed")))
        << control->errorLine().toStdString();
}
