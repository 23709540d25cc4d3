// Writing: a table of starting files and writes with the exact bytes they must leave, and round
// trips of values through the file.

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <climits>
#include <optional>

namespace {

// Checks what writing through IniFile leaves on disk, down to the byte, and what reading then
// returns. Table rows flow from writeCases() through the parameterised suite: the starting bytes
// are put on disk, the writes run in order through one IniFile, and the result is compared before
// the values are read back. The plain tests after it cover number and text round trips, the read
// length limit, file permissions, symbolic links and non-ASCII paths. Each test makes its own
// TempIni, so no file is shared between them.
struct Write {
    const char *section;
    const char *key;
    QString value;
};

struct WriteCase {
    // Becomes part of the generated test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    // With nullopt the test skips put() and the first write has to create the file. An engaged
    // value with no bytes still creates a file, of length zero.
    std::optional<QByteArray> before; // no file at all when empty
    std::vector<Write> writes;
    QByteArray after;
};

std::vector<WriteCase> writeCases()
{
    // Replacing a value keeps the line up to and including its equals sign, so "FormTop = 5" given
    // -1 becomes "FormTop =-1", without the space that followed the sign. Added lines take the
    // file's own line end and encoding. An unterminated last line is ended first: after
    // "FormTop=1\r" comes a full "\r\n", since a bare "\n" would turn the kept "\r" into half of a
    // line end. Rows with an embedded NUL need raw(), because a plain literal would stop there.
    return {
        {"FromNothingInWriteOrder",
         std::nullopt,
         {{"Form", "FormTop", "107"},
          {"Form", "FormLeft", "201"},
          {"Form", "FormWidth", "900"},
          {"Form", "FormHeight", "675"},
          {"Option", "DVDDirectory", "/media/dvd/VIDEO_TS/"}},
         "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=900\nFormHeight=675\n[Option]\n"
         "DVDDirectory=/media/dvd/VIDEO_TS/\n"},
        {"ReplaceInPlaceKeepsEverythingElse",
         "; Cordalune\n\n[Form]\nFormTop = 5\nFormLeft=6\n\n[Unknown]\nx=1\n",
         {{"Form", "FormTop", "-1"}},
         "; Cordalune\n\n[Form]\nFormTop =-1\nFormLeft=6\n\n[Unknown]\nx=1\n"},
        {"ReplaceMatchesNamesInAnyCase",
         "[form]\nformtop=1\n",
         {{"Form", "FormTop", "9"}},
         "[form]\nformtop=9\n"},
        {"MissingKeyGoesAfterTheSectionsLastKey",
         "[Form]\nFormTop=1\n\n; the directory\n[Option]\nA=1\n",
         {{"Form", "FormLeft", "2"}},
         "[Form]\nFormTop=1\nFormLeft=2\n\n; the directory\n[Option]\nA=1\n"},
        {"MissingKeyInEmptySectionGoesAfterHeader",
         "[Form]\n[Option]\n",
         {{"Form", "FormTop", "3"}},
         "[Form]\nFormTop=3\n[Option]\n"},
        {"MissingKeyAtEndWithoutFinalLineEnd",
         "[Form]\nFormTop=1",
         {{"Form", "FormLeft", "2"}},
         "[Form]\nFormTop=1\nFormLeft=2\n"},
        {"ReplaceLastLineWithoutFinalLineEnd",
         "[Form]\nFormTop=1",
         {{"Form", "FormTop", "22"}},
         "[Form]\nFormTop=22"},
        {"MissingSectionAppended",
         "[Form]\nFormTop=1\n",
         {{"Option", "DVDDirectory", "/d/"}},
         "[Form]\nFormTop=1\n[Option]\nDVDDirectory=/d/\n"},
        {"MissingSectionAfterUnterminatedLastLine",
         "[Form]\nFormTop=1",
         {{"Option", "DVDDirectory", "/d/"}},
         "[Form]\nFormTop=1\n[Option]\nDVDDirectory=/d/\n"},
        {"UnterminatedLastLineEndingInCrKeepsIt",
         "[Form]\nFormTop=1\r",
         {{"Form", "FormLeft", "2"}},
         "[Form]\nFormTop=1\r\r\nFormLeft=2\n"},
        {"LoneCrFileKeepsIt", "\r", {{"Form", "FormTop", "1"}}, "\r\r\n[Form]\nFormTop=1\n"},
        {"EmptyFile", "", {{"Form", "FormTop", "1"}}, "[Form]\nFormTop=1\n"},
        {"CrlfFileKeepsCrlf",
         "[Form]\r\nFormTop=1\r\n",
         {{"Form", "FormTop", "2"}, {"Form", "FormLeft", "3"}, {"Option", "A", "b"}},
         "[Form]\r\nFormTop=2\r\nFormLeft=3\r\n[Option]\r\nA=b\r\n"},
        {"BomKept",
         "\xEF\xBB\xBF[Form]\nFormTop=1\n",
         {{"Form", "FormTop", "2"}},
         "\xEF\xBB\xBF[Form]\nFormTop=2\n"},
        {"BomOnlyFile", "\xEF\xBB\xBF", {{"Form", "FormTop", "1"}}, "\xEF\xBB\xBF[Form]\nFormTop=1\n"},
        {"DuplicatesFirstIsUpdated",
         "[Form]\nFormTop=1\nFormTop=2\n[Form]\nFormLeft=3\n",
         {{"Form", "FormTop", "7"}, {"Form", "FormLeft", "4"}},
         "[Form]\nFormTop=7\nFormTop=2\nFormLeft=4\n[Form]\nFormLeft=3\n"},
        {"DamagedLinesKept",
         raw("\xff\xff junk\n[Form]\n\x01\x02\0bin\nFormTop=1\n"),
         {{"Form", "FormTop", "5"}},
         raw("\xff\xff junk\n[Form]\n\x01\x02\0bin\nFormTop=5\n")},
        {"BomKeptWithNewSection",
         "\xEF\xBB\xBF[Form]\nFormTop=1\n",
         {{"Option", "DVDDirectory", QStringLiteral("/ü/")}},
         "\xEF\xBB\xBF[Form]\nFormTop=1\n[Option]\nDVDDirectory=/\xc3\xbc/\n"},
        {"Utf16LeReplacedInPlace",
         utf16(u"; 設定\r\n[Form]\r\nFormTop=1\r\n"),
         {{"Form", "FormTop", "22"}},
         utf16(u"; 設定\r\n[Form]\r\nFormTop=22\r\n")},
        {"Utf16BeKeyAndSectionAdded",
         utf16(u"[Form]\nFormTop=1\n", ByteOrder::BigEndian),
         {{"Form", "FormLeft", "2"}, {"Option", "DVDDirectory", QStringLiteral("/media/ディスク/💿/")}},
         utf16(u"[Form]\nFormTop=1\nFormLeft=2\n[Option]\nDVDDirectory=/media/ディスク/💿/\n", ByteOrder::BigEndian)},
        {"Utf16LeMarkOnly", utf16(u""), {{"Form", "FormTop", "1"}}, utf16(u"[Form]\nFormTop=1\n")},
        {"Utf16LeFromWindowsWriteOrder",
         utf16(u"[Form]\r\nFormTop=107\r\nFormLeft=201\r\nFormWidth=900\r\nFormHeight=675\r\n"),
         {{"Form", "FormTop", "5"},
          {"Form", "FormLeft", "6"},
          {"Form", "FormWidth", "700"},
          {"Form", "FormHeight", "500"},
          {"Option", "DVDDirectory", "/media/dvd/VIDEO_TS/"}},
         utf16(u"[Form]\r\nFormTop=5\r\nFormLeft=6\r\nFormWidth=700\r\nFormHeight=500\r\n[Option]\r\n"
               u"DVDDirectory=/media/dvd/VIDEO_TS/\r\n")},
        // A lone surrogate and half a code unit at the end: neither is text, both are kept.
        {"Utf16BytesThatAreNoTextKept",
         utf16(u"\xD800 lone\r\n[Form]\r\nFormTop=1") + "\x41",
         {{"Form", "FormTop", "2"}, {"Form", "FormLeft", "3"}},
         utf16(u"\xD800 lone\r\n[Form]\r\nFormTop=2\r\nFormLeft=3\r\n") + "\x41"},
        {"ValuesThatReadingWouldChangeAreQuoted",
         std::nullopt,
         {{"Option", "A", " padded "}, {"Option", "B", "\"q\""}, {"Option", "C", "'"}, {"Option", "D", ""}},
         "[Option]\nA=\" padded \"\nB=\"\"q\"\"\nC='\nD=\n"},
        {"Utf8Text",
         std::nullopt,
         {{"Option", "DVDDirectory", QStringLiteral("/media/ディスク/")}},
         "[Option]\nDVDDirectory=/media/\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf/\n"},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteCase. Failures then show the row's name instead of a dump of the object's bytes.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, LeavesTheExpectedFile)
{
    const WriteCase &c = GetParam();
    TempIni ini;
    if (c.before)
        ini.put(*c.before);
    // One object does all of a row's writes, so each must build on the file the previous one left:
    // in the first row, FormLeft has to land in the section that FormTop created.
    IniFile file(ini.path());
    for (const Write &w : c.writes)
        file.writeString(QString::fromUtf8(w.section), QString::fromUtf8(w.key), w.value);
    // Both sides go through printable() so that line ends, marks and binary bytes are legible in a
    // failure.
    EXPECT_EQ(printable(ini.bytes()), printable(c.after));
    for (const Write &w : c.writes) {
        // The row is recognised by its name, so renaming it in the table means changing this
        // string too.
        if (c.name == std::string("DuplicatesFirstIsUpdated"))
            break; // the last write is not the value of every duplicate
        // The default is a text no row writes, which tells a missing key apart from one stored
        // with an empty value.
        EXPECT_EQ(file.readString(QString::fromUtf8(w.section), QString::fromUtf8(w.key), "<default>"), w.value)
            << w.key;
    }
    // Checked while the IniFile still exists, so temporary files must be gone after the writes
    // themselves, not just after its destructor.
    EXPECT_TRUE(ini.strayFiles().isEmpty()) << ini.strayFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, IniWrite, ::testing::ValuesIn(writeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IniWriteInteger, PlainDecimalRoundTrip)
{
    TempIni ini;
    IniFile file(ini.path());
    // The same key is rewritten each time and the whole file compared, so a second FormTop line or
    // a leftover digit would show. Going from -1 to 0 also makes the file shorter.
    for (int value : {-1, 0, 1, 900, -675, INT_MAX, INT_MIN}) {
        file.writeInteger("Form", "FormTop", value);
        EXPECT_EQ(ini.bytes(), "[Form]\nFormTop=" + QByteArray::number(value) + "\n");
        // 12345 is not among the values, so falling back to the default cannot pass.
        EXPECT_EQ(file.readInteger("Form", "FormTop", 12345), value);
    }
}

TEST(IniWriteText, ValuesReadBackAsWritten)
{
    // These would suffer from trimming, quote stripping or parsing as syntax. The 2047 characters
    // are the longest text that reads back whole, and the explicit length 10 carries "nul", the
    // NUL and "inside" past the usual string end.
    const QString values[] = {
        "", " ", "  lead", "trail\t", "\"", "\"both\"", "'both'", "\"mixed'", "a=b=c", ";not a comment", "[not a section]",
        QStringLiteral("ü/ディスク/💿"), QString(2047, u'x'), QString::fromUtf8("nul\0inside", 10),
    };
    TempIni ini;
    IniFile file(ini.path());
    for (const QString &value : values) {
        file.writeString("Option", "DVDDirectory", value);
        EXPECT_EQ(file.readString("Option", "DVDDirectory", "<default>"), value) << printable(ini.bytes());
    }
}

TEST(IniWriteText, LongerThanReadLimitIsStoredWholeAndReadCut)
{
    TempIni ini;
    IniFile file(ini.path());
    file.writeString("Option", "A", QString(5000, u'y'));
    // sizeof counts the literal's closing NUL, hence the -1: 13 - 1 + 5000 = 5012 bytes, with one
    // byte for each y.
    EXPECT_EQ(ini.bytes().size(), qsizetype(sizeof("[Option]\nA=\n") - 1 + 5000));
    // Only the read is cut, to the first 2047 of the 5000 characters.
    EXPECT_EQ(file.readString("Option", "A", ""), QString(2047, u'y'));
}

TEST(IniWriteFile, WrittenFromNothingReadsBackIdentically)
{
    TempIni ini;
    {
        IniFile file(ini.path());
        file.writeInteger("Form", "FormTop", 107);
        file.writeInteger("Form", "FormLeft", -1);
        file.writeInteger("Form", "FormWidth", 900);
        file.writeInteger("Form", "FormHeight", 675);
        file.writeString("Option", "DVDDirectory", "/media/dvd/VIDEO_TS/");
    }
    // The writer is already destroyed by the inner scope, so these values can only come from the
    // file. The defaults below differ from what was written.
    const IniFile again(ini.path());
    EXPECT_EQ(again.readInteger("Form", "FormTop", 0), 107);
    EXPECT_EQ(again.readInteger("Form", "FormLeft", 0), -1);
    EXPECT_EQ(again.readInteger("Form", "FormWidth", 0), 900);
    EXPECT_EQ(again.readInteger("Form", "FormHeight", 0), 675);
    EXPECT_EQ(again.readString("Option", "DVDDirectory", ""), "/media/dvd/VIDEO_TS/");
}

TEST(IniWriteFile, KeepsTheFilesPermissions)
{
    TempIni ini;
    ini.put("[Form]\nFormTop=1\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement file
    // made without copying the mode would be noticed there.
    ASSERT_EQ(::chmod(QFile::encodeName(ini.path()).constData(), 0640), 0);
    IniFile(ini.path()).writeInteger("Form", "FormTop", 2);
    // Proves the write happened; an untouched file would keep its mode as well.
    EXPECT_EQ(ini.bytes(), "[Form]\nFormTop=2\n");
    EXPECT_EQ(ini.mode(), 0640u);
}

TEST(IniWriteFile, ThroughASymbolicLinkKeepsTheLink)
{
    TempIni ini;
    const QString real = ini.scratch("real.ini");
    {
        // The inner scope closes the file, which flushes its bytes before IniFile reads them
        // through the link.
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Form]\nFormTop=1\n");
    }
    ASSERT_TRUE(QFile::link(real, ini.path()));
    IniFile(ini.path()).writeInteger("Form", "FormTop", 2);
    // Renaming a new file over the settings path would replace the link by a regular file and fail
    // here.
    EXPECT_TRUE(QFileInfo(ini.path()).isSymLink());
    // bytes() follows the link, so together with the check above this shows that real.ini itself
    // was changed.
    EXPECT_EQ(ini.bytes(), "[Form]\nFormTop=2\n");
}

TEST(IniWriteFile, NonAsciiPath)
{
    // The name becomes a subdirectory, so the folder part of the path holds a space and non-ASCII
    // letters while the file name stays the same.
    TempIni ini(QStringLiteral("設定 ü"));
    IniFile file(ini.path());
    file.writeInteger("Form", "FormTop", 4);
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 4);
}

} // namespace
