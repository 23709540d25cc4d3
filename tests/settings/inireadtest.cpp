// Reading: a table of file contents and lookups with the values they must give.

#include "settings/inifile.h"
#include "tests/settings/tempini.h"

#include <climits>

namespace {

// Checks what IniFile gives back when values are looked up in a settings file. Two tables drive
// most of it: rows with a single lookup, and rows that ask for three keys of one section together.
// Each row's bytes go into a temporary file, an IniFile is made on its path, and the result is
// compared with the row's expectation. The tests of readStrings also compare it with a lone
// readString, so the two ways of reading cannot drift apart. Plain tests at the end cover a
// missing file, a directory in its place, changing contents and a non-ASCII path.
struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only, as GoogleTest demands.
    const char *name;
    // Raw bytes rather than text, so that a row can hold byte order marks, UTF-16 or invalid
    // UTF-8. A plain literal converts only up to its first NUL, which is why rows with NUL bytes
    // go through raw().
    QByteArray file;
    // Section and key are UTF-8; the text lookups decode them with fromUtf8, which the rows with
    // non-ASCII names depend on.
    const char *section;
    const char *key;
    // Text lookups give `text` for the default "<default>"; integer lookups give `number` for 900.
    bool integer;
    // Left null in integer rows and not compared there.
    QString text;
    // Stays 0 in text rows, where nothing looks at it.
    int number;
};

ReadCase textCase(const char *name, QByteArray file, const char *section, const char *key, QString text)
{
    return {name, std::move(file), section, key, false, std::move(text), 0};
}

// The value is spliced in exactly as given, so blanks and quotes in it are part of what is tested:
// "0x20" makes the file "[Form]\nFormWidth=0x20\n".
ReadCase intCase(const char *name, QByteArray value, int number)
{
    return {name, "[Form]\nFormWidth=" + value + "\n", "Form", "FormWidth", true, QString(), number};
}

// No row's file contains this text, so getting it back can only mean that the key was not found;
// an empty value that is present comes back as "" instead.
const QString kDefault = QStringLiteral("<default>");

// Some literals are split in two, as in "\x9f" "e", because a hex escape takes in every hex digit
// that follows it: unsplit, the letter e would become part of the escape. Keep the split when
// editing such a row.
std::vector<ReadCase> readCases()
{
    // Longer than the 2047 UTF-16 units at which a value is cut. Quotes come off before the cut:
    // in QuotedLongCut, cutting first would leave an opening quote with no partner and only 2046
    // letters, not the expected 2047. The cut also never halves a surrogate pair: 2046 letters
    // plus one two-unit character make 2048 units, and the result is 2046, not 2047.
    const QByteArray longValue(3000, 'a');
    // Hex numbers are taken as 32-bit patterns while decimals must fit a signed int: "$FFFFFFFF"
    // gives -1 and "0x80000000" gives INT_MIN, but "2147483648" gives the default. "$100000000"
    // needs a 33rd bit and gives the default too; leading zeros do not count towards the limit.
    return {
        // Integers: the whole trimmed text converts, or the default comes back.
        intCase("Decimal", "675", 675),
        intCase("NotANumber", "abc", 900),
        intCase("ZeroXHex", "0x20", 32),
        intCase("UpperZeroXHex", "0X1f", 31),
        intCase("DollarHex", "$20", 32),
        intCase("DollarHexMixedCase", "$aB", 171),
        intCase("ZeroXAlone", "0x", 900),
        intCase("DollarAlone", "$", 900),
        intCase("ZeroXWithBadDigit", "0x2g", 900),
        intCase("ZeroXNegative", "0x-5", 900),
        intCase("SignBeforeDollar", "-$10", 900),
        intCase("SignBeforeZeroX", "-0x10", 900),
        intCase("PartlyNumeric", "12abc", 900),
        intCase("InnerBlank", "1 2", 900),
        intCase("Fraction", "1.5", 900),
        intCase("Empty", "", 900),
        intCase("SignAlone", "-", 900),
        intCase("Blanks", "   ", 900),
        intCase("SurroundingBlanks", " \t 42 \t", 42),
        intCase("Plus", "+7", 7),
        intCase("MinusOne", "-1", -1),
        intCase("LeadingZeros", "007", 7),
        intCase("Max", "2147483647", INT_MAX),
        intCase("Min", "-2147483648", INT_MIN),
        intCase("AboveMax", "2147483648", 900),
        intCase("BelowMin", "-2147483649", 900),
        intCase("HugeDecimal", "99999999999999999999999", 900),
        intCase("HexAllOnesIsMinusOne", "$FFFFFFFF", -1),
        intCase("HexTopBit", "0x80000000", INT_MIN),
        intCase("HexBeyond32Bits", "$100000000", 900),
        intCase("HexLeadingZeros", "$0000000000020", 32),
        intCase("QuotedNumber", "\"12\"", 12),
        intCase("NonAsciiDigit", "\xd9\xa3", 900),

        // Text values.
        textCase("EmptyValueIsNotDefault", "[Option]\nDVDDirectory=\n", "Option", "DVDDirectory", ""),
        textCase("BlanksOnlyValue", "[Option]\nDVDDirectory=  \t\n", "Option", "DVDDirectory", ""),
        textCase("Trimmed", "[Option]\nDVDDirectory =  /media/dvd/ \n", "Option", "DVDDirectory", "/media/dvd/"),
        textCase("FirstEqualsSplits", "[Option]\nA=b=c\n", "Option", "A", "b=c"),
        textCase("DoubleQuotesRemoved", "[Option]\nA=\" x \"\n", "Option", "A", " x "),
        textCase("SingleQuotesRemoved", "[Option]\nA=' x '\n", "Option", "A", " x "),
        textCase("OnlyOnePairRemoved", "[Option]\nA=\"\"x\"\"\n", "Option", "A", "\"x\""),
        textCase("MismatchedQuotesKept", "[Option]\nA=\"x'\n", "Option", "A", "\"x'"),
        textCase("LoneQuoteKept", "[Option]\nA=\"\n", "Option", "A", "\""),
        textCase("EmptyQuotes", "[Option]\nA=\"\"\n", "Option", "A", ""),
        textCase("InnerQuotesKept", "[Option]\nA=a\"b\"\n", "Option", "A", "a\"b\""),
        textCase("CutAt2047", "[Option]\nA=" + longValue + "\n", "Option", "A", QString(2047, u'a')),
        textCase("Exactly2047", "[Option]\nA=" + QByteArray(2047, 'b') + "\n", "Option", "A", QString(2047, u'b')),
        textCase("QuotedLongCut", "[Option]\nA=\"" + longValue + "\"\n", "Option", "A", QString(2047, u'a')),
        textCase("CutKeepsSurrogatePairsWhole", "[Option]\nA=" + QByteArray(2046, 'c') + "\xf0\x9f\x92\xbf\n",
                 "Option", "A", QString(2046, u'c')),
        textCase("Utf8Value", "[Option]\nDVDDirectory=/media/\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf/\n",
                 "Option", "DVDDirectory", QStringLiteral("/media/ディスク/")),

        // Names.
        textCase("KeyCaseIgnored", "[Form]\nformtop=5\n", "Form", "FormTop", "5"),
        textCase("SectionCaseIgnored", "[FORM]\nFormTop=5\n", "Form", "FormTop", "5"),
        textCase("NonAsciiCaseIgnored", "[Gr\xc3\x96\xc3\x9f" "e]\n\xc3\x84pfel=1\n", "gr\xc3\xb6\xc3\x9f" "e",
                 "\xc3\xa4PFEL", "1"),
        textCase("BlanksAroundNames", "  [ Form ]  \n\tFormTop\t=\t5\n", "Form", "FormTop", "5"),
        textCase("HeaderTextAfterBracket", "[Form] tail\nFormTop=5\n", "Form", "FormTop", "5"),
        textCase("HeaderWithoutBracket", "[Form\nFormTop=5\n", "Form", "FormTop", "5"),
        textCase("KeyPrefixIsNotKey", "[Form]\nFormTopX=5\n", "Form", "FormTop", kDefault),

        // Missing pieces.
        textCase("EmptyFile", "", "Form", "FormTop", kDefault),
        textCase("MissingSection", "[Other]\nFormTop=5\n", "Form", "FormTop", kDefault),
        textCase("MissingKey", "[Form]\nFormLeft=5\n", "Form", "FormTop", kDefault),
        textCase("KeyInLaterSection", "[Form]\n[Option]\nFormTop=5\n", "Form", "FormTop", kDefault),
        textCase("KeyBeforeAnySection", "FormTop=5\n[Form]\n", "Form", "FormTop", kDefault),
        textCase("CommentIsNotKey", "[Form]\n;FormTop=5\n", "Form", "FormTop", kDefault),
        textCase("LineWithoutEqualsIsNotKey", "[Form]\nFormTop\n", "Form", "FormTop", kDefault),
        textCase("KeyWithoutName", "[Form]\n=5\n", "Form", "FormTop", kDefault),

        // Duplicates: the first section and its first key win.
        textCase("DuplicateKeyFirstWins", "[Form]\nFormTop=1\nFormTop=2\n", "Form", "FormTop", "1"),
        textCase("DuplicateSectionFirstWins", "[Form]\nFormTop=1\n[form]\nFormTop=2\n", "Form", "FormTop", "1"),
        textCase("DuplicateSectionLaterIgnored", "[Form]\n[Option]\n[Form]\nFormTop=2\n", "Form", "FormTop", kDefault),

        // Line ends and encoding marks.
        textCase("Crlf", "[Form]\r\nFormTop=5\r\nFormLeft=6\r\n", "Form", "FormTop", "5"),
        textCase("MixedLineEnds", "[Form]\r\nFormTop=5\nFormLeft=6\r\n", "Form", "FormLeft", "6"),
        textCase("NoFinalLineEnd", "[Form]\nFormTop=5", "Form", "FormTop", "5"),
        textCase("Bom", "\xEF\xBB\xBF[Form]\nFormTop=5\n", "Form", "FormTop", "5"),
        textCase("BomCrlf", "\xEF\xBB\xBF[Form]\r\nFormTop=5\r\n", "Form", "FormTop", "5"),
        textCase("FeffInsideValueIsText", "[Option]\nA=\xEF\xBB\xBFx\n", "Option", "A", QStringLiteral("\ufeffx")),
        textCase("FeffInsideNameIsText", "[Option]\n\xEF\xBB\xBF" "A=1\n", "Option", "A", kDefault),
        textCase("BomOnly", "\xEF\xBB\xBF", "Form", "FormTop", kDefault),
        textCase("Utf16Le", utf16(u"[Form]\r\nFormTop=5\r\n"), "Form", "FormTop", "5"),
        textCase("Utf16Be", utf16(u"[Option]\nDVDDirectory=/media/ディスク/💿/\n", ByteOrder::BigEndian), "Option",
                 "DVDDirectory", QStringLiteral("/media/ディスク/💿/")),
        textCase("Utf16NonAsciiCaseIgnored", utf16(u"[Größe]\nÄpfel=1\n"), "gr\xc3\xb6\xc3\x9f" "e", "\xc3\xa4PFEL",
                 "1"),
        // A byte-wise reader would take the bytes 0A 0A of U+0A0A for two line ends.
        textCase("Utf16UnitsWithNewlineBytes", utf16(u"[Form]\nA=\u0A0A\u0D0A\nFormTop=5"), "Form", "A",
                 QStringLiteral("\u0A0A\u0D0A")),
        textCase("Utf16BeUnitsWithNewlineBytes", utf16(u"[Form]\nA=\u0A0A\u0D0A\n", ByteOrder::BigEndian), "Form",
                 "A", QStringLiteral("\u0A0A\u0D0A")),
        textCase("Utf16MarkOnly", utf16(u""), "Form", "FormTop", kDefault),
        textCase("Utf16LoneSurrogateElsewhere", utf16(u"\xD800 x\n[Form]\n\xDC00=1\nFormTop=5\n"), "Form", "FormTop",
                 "5"),
        textCase("Utf16LastOddByteIsNoText", utf16(u"[Form]\nFormTop=5") + "\x35", "Form", "FormTop", "5"),
        textCase("Utf16MarkThenUtf8Text", "\xFF\xFE[Form]\nFormTop=5\n", "Form", "FormTop", kDefault),

        // Damaged content: well-formed lines still read, the rest gives defaults.
        textCase("NulBytesElsewhere", raw("\0\0\x01junk\n[Form]\nX=\0\0\nFormTop=5\n"), "Form", "FormTop",
                 "5"),
        textCase("NulInValueKept", raw("[Form]\nFormTop=5\0\n"), "Form", "FormTop", QString::fromUtf8("5\0", 2)),
        textCase("InvalidUtf8Elsewhere", " \xff\xfe\x80[Form\xc0]\n[Form]\nA=\xfe\xff\nFormTop=5\n", "Form", "FormTop",
                 "5"),
        textCase("InvalidUtf8Value", "[Form]\nFormTop=\xff" "5\n", "Form", "FormTop", QStringLiteral("\ufffd5")),
        textCase("LoneCarriageReturns", "[Form]\rFormTop=5\n[Form]\nFormTop=6\n", "Form", "FormTop", kDefault),
    };
}

// GoogleTest finds this through the argument's namespace, so it must stay beside ReadCase. Without
// it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Both TEST_P bodies below run for each row, so one new row adds two tests.
class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheExpectedValue)
{
    const ReadCase &c = GetParam();
    TempIni ini;
    ini.put(c.file);
    const IniFile file(ini.path());
    // No integer row stores 900 in its file, so a result of 900 always means that the text was
    // refused and the default came back.
    if (c.integer)
        EXPECT_EQ(file.readInteger(c.section, c.key, 900), c.number) << printable(c.file);
    else
        EXPECT_EQ(file.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), kDefault), c.text)
            << printable(c.file);
}

// The same lookup among others in one pass: the key, asked for twice, after one that no row has.
TEST_P(IniRead, GivesTheSameValueAmongOtherKeysReadInOnePass)
{
    const ReadCase &c = GetParam();
    TempIni ini;
    ini.put(c.file);
    const IniFile file(ini.path());
    const QString section = QString::fromUtf8(c.section);
    const QString key = QString::fromUtf8(c.key);
    // Answers are matched to keys by position, so the unknown key must keep its empty place in
    // front. The repeated key must get the same answer twice: with FormTop=1 followed by
    // FormTop=2, both places hold "1", not "1" and then "2".
    const std::vector<std::optional<QString>> values = file.readStrings(section, {QStringLiteral("NoSuchKey"), key, key});
    // Fatal on a mismatch, because the lines below index the vector.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], std::nullopt);
    const QString alone = file.readString(section, key, kDefault);
    // A missing key is nullopt here but the default in readString; value_or brings the two to the
    // same form. An empty value is a present "", so it is not mistaken for a missing key.
    EXPECT_EQ(values[1].value_or(kDefault), alone) << printable(c.file);
    EXPECT_EQ(values[2].value_or(kDefault), alone) << printable(c.file);
    // Integer rows carry no expected text, so for them the agreement with readString above is the
    // whole check.
    if (!c.integer) {
        EXPECT_EQ(values[1].value_or(kDefault), c.text) << printable(c.file);
    }
}

// The row's name ends the test's name, as in Table/IniRead.GivesTheExpectedValue/Decimal, so a
// single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, IniRead, ::testing::ValuesIn(readCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Several keys of one section read together: each as its own lookup would find it.
struct ManyKeysCase {
    const char *name;
    QByteArray file;
    // Each row must list exactly three entries, since the test indexes them by the key's position.
    // nullopt stands for a key that has no usable line in the first [Resume].
    std::vector<std::optional<QString>> values; // of Volume, Disc1, Disc2 in [Resume]
};

void PrintTo(const ManyKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

// The first [Resume] alone counts, and in it the first line of each key, whatever its case. In
// OnlyTheFirstSection the [Form] header ends the search, so Disc2 and Volume in the later [resume]
// stay missing.
std::vector<ManyKeysCase> manyKeysCases()
{
    const std::optional<QString> none;
    // Two MiB, far beyond the 3000 letters that are merely cut in the other table. A line this
    // long is no key at all, so the row expects Volume to be missing rather than shortened, while
    // Disc2 after the first such line is still found.
    const QByteArray overlong(2 << 20, 'x');
    return {
        {"AllThere", "[Resume]\nVolume=40\nDisc1=a\nDisc2=b\n", {"40", "a", "b"}},
        {"InAnyOrder", "[Resume]\nDisc2=b\nVolume=40\nDisc1=a\n", {"40", "a", "b"}},
        {"SomeMissing", "[Resume]\nDisc2=b\n", {none, none, "b"}},
        {"NoSection", "[Form]\nVolume=40\nDisc1=a\n", {none, none, none}},
        {"FirstLineOfEachKey", "[Resume]\nDisc1=a\nVolume=1\ndisc1=b\nDisc2=c\nVOLUME=2\n", {"1", "a", "c"}},
        {"OnlyTheFirstSection", "[Resume]\nDisc1=a\n[Form]\nDisc2=x\n[resume]\nDisc2=b\nVolume=3\n", {none, "a", none}},
        {"NotFromSectionsBefore", "Volume=9\n[Form]\nVolume=8\nDisc1=x\n[RESUME]\nDisc2=b\n", {none, none, "b"}},
        {"OverlongLinesBetween", "[Resume]\nDisc1=a\n" + overlong + "\nDisc2=b\nVolume=" + overlong + "\n",
         {none, "a", "b"}},
        {"Utf16", utf16(u"[Resume]\r\nVolume=7\r\nDisc2=\"ディスク\"\r\n"), {"7", none, QStringLiteral("ディスク")}},
    };
}

class IniReadManyKeys : public ::testing::TestWithParam<ManyKeysCase> {};

TEST_P(IniReadManyKeys, EachAsItsOwnLookupFindsIt)
{
    const ManyKeysCase &c = GetParam();
    TempIni ini;
    ini.put(c.file);
    const IniFile file(ini.path());
    // The order must match that of the values in the table's rows.
    const QStringList keys{QStringLiteral("Volume"), QStringLiteral("Disc1"), QStringLiteral("Disc2")};
    const std::vector<std::optional<QString>> values = file.readStrings(QStringLiteral("Resume"), keys);
    // Stops the test before the loop could index past the end of a short result.
    ASSERT_EQ(values.size(), std::size_t(keys.size()));
    for (qsizetype n = 0; n < keys.size(); ++n) {
        EXPECT_EQ(values[std::size_t(n)], c.values[std::size_t(n)]) << keys[n].toStdString();
        // Holds even if the table's expectation is wrong: both ways of reading must agree on each
        // key.
        EXPECT_EQ(values[std::size_t(n)].value_or(kDefault), file.readString(QStringLiteral("Resume"), keys[n], kDefault))
            << keys[n].toStdString();
    }
}

// The prefix Table may be used again because the suite's name differs, which keeps the full test
// names apart.
INSTANTIATE_TEST_SUITE_P(Table, IniReadManyKeys, ::testing::ValuesIn(manyKeysCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A file that cannot be read still gives one entry per key, each nullopt, so callers can index the
// result without checking for failure first.
TEST(IniReadFile, ManyKeysFromWhatIsNoFileAreNothing)
{
    TempIni ini;
    const IniFile missing(ini.path());
    EXPECT_EQ(missing.readStrings(QStringLiteral("Resume"), {QStringLiteral("Volume"), QStringLiteral("Disc1")}),
              std::vector<std::optional<QString>>(2));
    // The same IniFile is used again, now with something at its path that exists but cannot be
    // read as a file.
    QDir().mkpath(ini.path()); // a directory in the file's place
    EXPECT_EQ(missing.readStrings(QStringLiteral("Resume"), {QStringLiteral("Volume")}),
              std::vector<std::optional<QString>>(1));
}

TEST(IniReadFile, MissingFileGivesDefaults)
{
    TempIni ini;
    const IniFile file(ini.path());
    EXPECT_EQ(file.readInteger("Form", "FormWidth", 900), 900);
    EXPECT_EQ(file.readString("Option", "DVDDirectory", "/opt/cordalune/"), "/opt/cordalune/");
}

// The IniFile is made before the file exists and is kept through both changes. Contents remembered
// from construction would give -1 at the first read, and contents remembered from that read would
// give 1 at the second.
TEST(IniReadFile, EachReadSeesTheFileAsItIsNow)
{
    TempIni ini;
    const IniFile file(ini.path());
    ini.put("[Form]\nFormTop=1\n");
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 1);
    // Same length as before, so a change noticed by file size alone would be missed.
    ini.put("[Form]\nFormTop=2\n");
    EXPECT_EQ(file.readInteger("Form", "FormTop", -1), 2);
}

// The file written by put must be the one IniFile opens: if the two encoded the name differently,
// the read would find no file and give -1 instead of 3.
TEST(IniReadFile, NonAsciiPath)
{
    TempIni ini(QStringLiteral("ディスク設定"));
    ini.put("[Form]\nFormTop=3\n");
    EXPECT_EQ(IniFile(ini.path()).readInteger("Form", "FormTop", -1), 3);
}

} // namespace
