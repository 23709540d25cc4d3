// Hostile contents: very long lines, binary data and a 100 MB file read and rewritten with
// bounded memory.

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <random>
#include <sys/resource.h>

namespace {

long peakResidentKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(IniHostileFile, OverlongLinesAreNeitherHeadersNorKeys)
{
    TempIni ini;
    const QByteArray longName(3 * 1024 * 1024, 'n');
    ini.put("[Form]\n" + longName + "=1\nFormTop=5\n[" + longName + "\nFormLeft=6\n");
    IniFile file(ini.path());
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 5);
    // The long header-like line does not end [Form]; the key after it still belongs there.
    EXPECT_EQ(file.readInteger("Form", "FormLeft", -1), 6);
    file.writeInteger("Form", "FormWidth", 900);
    EXPECT_EQ(ini.bytes(), "[Form]\n" + longName + "=1\nFormTop=5\n[" + longName + "\nFormLeft=6\nFormWidth=900\n");
}

// Files are read in chunks; lines that straddle chunk boundaries must read like any other.
TEST(IniHostileFile, ManyLinesAcrossReadChunks)
{
    QByteArray contents = "[Form]\r\n";
    for (int i = 0; i < 30000; ++i)
        contents += "K" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + (i % 3 ? "\r\n" : "\n");
    TempIni ini;
    ini.put(contents);
    IniFile file(ini.path());
    for (int i = 0; i < 30000; i += 97)
        ASSERT_EQ(file.readInteger("Form", "K" + QString::number(i), -1), i * 7) << i;
    EXPECT_EQ(file.readInteger("Form", "K29999", -1), 29999 * 7);
}

TEST(IniHostileFile, BinaryGarbageAroundGoodLines)
{
    std::mt19937 random(8);
    auto garbage = [&random](int n) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char &c : bytes) {
            c = char(random());
            if (c == '\n' || c == '[')
                c = '\0';
        }
        return bytes;
    };
    const QByteArray head = garbage(300000);
    const QByteArray tail = garbage(300000);
    TempIni ini;
    ini.put(head + "\n[Form]\nFormTop=12\n" + tail);
    IniFile file(ini.path());
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 12);
    EXPECT_EQ(file.readInteger("Form", "FormLeft", -1), -1);
    file.writeInteger("Form", "FormTop", 13);
    EXPECT_EQ(ini.bytes(), head + "\n[Form]\nFormTop=13\n" + tail);
}

// Reading streams the file and writing copies it in chunks, so neither holds it in memory. The
// wanted key is the last line of its section, so every line is examined.
TEST(IniHostileFile, HundredMegabytesStayBounded)
{
    TempIni ini;
    {
        QFile out(ini.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Form]\n");
        QByteArray block;
        for (int i = 0; i < 4096; ++i)
            block += "Filler" + QByteArray::number(i) + "=some value\n";
        while (out.size() < 100 * 1024 * 1024)
            ASSERT_EQ(out.write(block), block.size());
        out.write("FormTop=77\n[Option]\nDVDDirectory=/x/\n");
    }
    const long before = peakResidentKiB();
    IniFile file(ini.path());
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 77);
    EXPECT_EQ(file.readInteger("Form", "FormLeft", -1), -1);
    file.writeInteger("Form", "FormTop", 78);
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 78);
    EXPECT_EQ(file.readString("Option", "DVDDirectory", ""), "/x/");
    EXPECT_LT(peakResidentKiB() - before, 16 * 1024) << "KiB of peak memory growth";
}

} // namespace
