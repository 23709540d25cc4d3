// The resume store's section of the settings file: what a run leaves there is what the next run
// reads, under the same rules as the rest of the file; the last 50 discs are kept; a section the
// program never wrote gives the defaults.

#include "settings/resumestore.h"
#include "tests/settings/tempini.h"
#include "tests/support/readonly.h"

#include <QCryptographicHash>

namespace {

// A disc id as the player makes them: an MD5 in lower-case hexadecimal.
QString idOf(int n)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Md5).toHex());
}

ResumePlace placeAt(int title, std::int64_t ms)
{
    ResumePlace place;
    place.title = title;
    place.chapter = 2;
    place.timeMs = ms;
    place.audio = 1;
    place.subpicture = 3;
    place.subpictureOn = true;
    place.angle = 2;
    return place;
}

ResumeStore reread(const TempIni &ini) { return ResumeStore::readFrom(IniFile(ini.path())); }

} // namespace

TEST(ResumeStore, WhatOneRunWritesTheNextReads)
{
    TempIni ini;
    ini.put("[Form]\nFormTop=3\n");
    ResumeStore store = ResumeStore::readFrom(IniFile(ini.path()));
    EXPECT_TRUE(store.discs().empty());
    EXPECT_EQ(store.volume(), ResumeStore::DefaultVolume);
    store.remember(idOf(1), placeAt(1, 2530123));
    store.remember(idOf(2), placeAt(4, 7));
    store.setVolume(35);
    IniFile file(ini.path());
    store.writeTo(file);

    const ResumeStore next = reread(ini);
    EXPECT_EQ(next.place(idOf(1)), placeAt(1, 2530123));
    EXPECT_EQ(next.place(idOf(2)), placeAt(4, 7));
    EXPECT_EQ(next.place(idOf(3)), std::nullopt);
    EXPECT_EQ(next.discs(), (std::vector<QString>{idOf(2), idOf(1)}));
    EXPECT_EQ(next.volume(), 35);
    // The rest of the file is the window's, untouched.
    EXPECT_TRUE(ini.bytes().startsWith("[Form]\nFormTop=3\n[Resume]\n")) << printable(ini.bytes());
}

TEST(ResumeStore, UTF16FileStaysUTF16)
{
    TempIni ini;
    ini.put(utf16(u"[Form]\r\nFormTop=3\r\n"));
    ResumeStore store = reread(ini);
    store.remember(idOf(9), placeAt(2, 61000));
    IniFile file(ini.path());
    store.writeTo(file);
    EXPECT_TRUE(ini.bytes().startsWith(raw("\xFF\xFE[\0F\0"))) << printable(ini.bytes().left(16));
    EXPECT_EQ(reread(ini).place(idOf(9)), placeAt(2, 61000));
}

TEST(ResumeStore, KeepsTheFiftyDiscsUsedLast)
{
    TempIni ini;
    ResumeStore store = reread(ini);
    for (int n = 1; n <= ResumeStore::Capacity; ++n)
        store.remember(idOf(n), placeAt(1, n));
    // Disc 1 played again: disc 2 is now the one used longest ago.
    store.remember(idOf(1), placeAt(1, 1000));
    store.remember(idOf(51), placeAt(1, 51));
    EXPECT_EQ(store.discs().size(), std::size_t(ResumeStore::Capacity));
    EXPECT_EQ(store.place(idOf(2)), std::nullopt);
    EXPECT_EQ(store.place(idOf(1)), placeAt(1, 1000));
    IniFile file(ini.path());
    store.writeTo(file);

    // And so in the next run, which goes on counting from where this one left.
    ResumeStore next = reread(ini);
    EXPECT_EQ(next.discs(), store.discs());
    next.remember(idOf(52), placeAt(1, 52));
    EXPECT_EQ(next.place(idOf(3)), std::nullopt);
    EXPECT_TRUE(next.place(idOf(51)).has_value());
    EXPECT_EQ(next.discs().front(), idOf(52));
}

TEST(ResumeStore, AForgottenDiscIsGoneInTheNextRun)
{
    TempIni ini;
    ResumeStore store = reread(ini);
    store.remember(idOf(1), placeAt(1, 5));
    store.remember(idOf(2), placeAt(1, 6));
    IniFile file(ini.path());
    store.writeTo(file);
    ResumeStore next = reread(ini);
    next.forget(idOf(1));
    next.forget(idOf(77)); // never held: nothing to do
    next.writeTo(file);
    EXPECT_EQ(reread(ini).discs(), std::vector<QString>{idOf(2)});
}

// Only what changed is written: each key is a locked rewrite of the file, and a run that changed
// nothing leaves it byte for byte as it was.
TEST(ResumeStore, ARunThatChangedNothingWritesNothing)
{
    TempIni ini;
    ResumeStore store = reread(ini);
    store.remember(idOf(1), placeAt(1, 5));
    IniFile file(ini.path());
    store.writeTo(file);
    const QByteArray before = ini.bytes();
    ResumeStore next = reread(ini);
    next.setVolume(next.volume());
    next.writeTo(file);
    EXPECT_EQ(ini.bytes(), before);
    store.writeTo(file); // written once: nothing left to write
    EXPECT_EQ(ini.bytes(), before);
}

struct Garbled {
    const char *name;
    QByteArray value;
};

void PrintTo(const Garbled &g, std::ostream *os) { *os << g.name; }

class ResumeStoreGarbled : public ::testing::TestWithParam<Garbled> {};

// A slot that does not parse is an empty slot; the good one beside it is kept.
TEST_P(ResumeStoreGarbled, SlotReadsAsEmpty)
{
    TempIni ini;
    const QByteArray good = idOf(5).toLatin1() + ",3,1,1,4000,0,0,0,1";
    ini.put("[Resume]\nDisc1=" + GetParam().value + "\nDisc2=" + good + "\nVolume=" + GetParam().value + "\n");
    const ResumeStore store = reread(ini);
    EXPECT_EQ(store.discs(), std::vector<QString>{idOf(5)});
    EXPECT_EQ(store.volume(), ResumeStore::DefaultVolume);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResumeStoreGarbled,
    ::testing::Values(Garbled{"Empty", ""}, Garbled{"Words", "resume me please"},
                      Garbled{"ShortId", "0123abcd,1,1,1,1000,0,0,0,1"},
                      Garbled{"IdNotHex", "0123456789abcdef0123456789abcdeg,1,1,1,1000,0,0,0,1"},
                      Garbled{"FieldMissing", "0123456789abcdef0123456789abcdef,1,1,1,1000,0,0,0"},
                      Garbled{"FieldTooMany", "0123456789abcdef0123456789abcdef,1,1,1,1000,0,0,0,1,1"},
                      Garbled{"TitleZero", "0123456789abcdef0123456789abcdef,1,0,1,1000,0,0,0,1"},
                      Garbled{"TitleHundred", "0123456789abcdef0123456789abcdef,1,100,1,1000,0,0,0,1"},
                      Garbled{"NegativeTime", "0123456789abcdef0123456789abcdef,1,1,1,-5,0,0,0,1"},
                      Garbled{"AudioNine", "0123456789abcdef0123456789abcdef,1,1,1,1000,9,0,0,1"},
                      Garbled{"SubtitleOnTwo", "0123456789abcdef0123456789abcdef,1,1,1,1000,0,0,2,1"},
                      Garbled{"AngleZero", "0123456789abcdef0123456789abcdef,1,1,1,1000,0,0,0,0"},
                      Garbled{"TimeNotANumber", "0123456789abcdef0123456789abcdef,1,1,1,12abc,0,0,0,1"},
                      Garbled{"HugeNumber", "0123456789abcdef0123456789abcdef,99999999999999999999999,1,1,1000,0,0,0,1"},
                      Garbled{"Binary", QByteArray("\x01\x02\xff,\x80", 5)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResumeStore, AnIdHeldTwiceKeepsItsNewerPlace)
{
    TempIni ini;
    const QByteArray id = idOf(8).toLatin1();
    ini.put("[resume]\ndisc1=" + id + ",7,1,1,1000,0,0,0,1\nDISC2=" + id.toUpper() + ",9,2,1,2000,0,0,0,1\n");
    ResumeStore store = reread(ini);
    ASSERT_EQ(store.discs(), std::vector<QString>{idOf(8)});
    EXPECT_EQ(store.place(idOf(8))->title, 2);
    IniFile file(ini.path());
    store.writeTo(file);
    // The older copy's slot is emptied, so that forgetting the disc forgets it for good.
    ResumeStore next = reread(ini);
    next.forget(idOf(8));
    next.writeTo(file);
    EXPECT_TRUE(reread(ini).discs().empty()) << printable(ini.bytes());
}

TEST(ResumeStore, VolumeIsKeptWithinItsRange)
{
    const struct {
        const char *text;
        int volume;
    } cases[] = {{"40", 40}, {"0", 0}, {"150", 100}, {"-3", 0}, {"$20", 32}, {"loud", ResumeStore::DefaultVolume}};
    for (const auto &c : cases) {
        TempIni ini;
        ini.put(QByteArray("[Resume]\nVolume=") + c.text + "\n");
        EXPECT_EQ(reread(ini).volume(), c.volume) << c.text;
    }
}

TEST(ResumeStore, WhatCannotBeAnIdIsNotRemembered)
{
    ResumeStore store;
    store.remember(QString(), placeAt(1, 5));
    store.remember(QStringLiteral("../../etc"), placeAt(1, 5));
    EXPECT_TRUE(store.discs().empty());
    // Upper-case digits are the same id.
    store.remember(idOf(1).toUpper(), placeAt(1, 5));
    EXPECT_EQ(store.place(idOf(1)), placeAt(1, 5));
}

// Whether the settings can be written back is known at the start: the store is not used otherwise.
TEST(IniWritable, DanglingLinkAndMissingFolderAreNotWritable)
{
    TempIni ini;
    ASSERT_TRUE(QFile::link(ini.scratch(QStringLiteral("gone/Cordalune.ini")), ini.path()));
    EXPECT_TRUE(IniFile(ini.path()).unwritableReason().has_value());
    EXPECT_TRUE(IniFile(ini.scratch(QStringLiteral("no/such/folder/Cordalune.ini"))).unwritableReason().has_value());
    TempIni fresh;
    EXPECT_EQ(IniFile(fresh.path()).unwritableReason(), std::nullopt); // not there yet: it can be made
    fresh.put("[Form]\n");
    EXPECT_EQ(IniFile(fresh.path()).unwritableReason(), std::nullopt);
}

TEST(IniWritable, ReadOnlyFileOrFolderIsNotWritable)
{
    TempIni ini;
    ini.put("[Form]\n");
    {
        const ReadOnly file(ini.path());
        if (!file.applied())
            GTEST_SKIP() << "no way to make a file read-only for this process here";
        EXPECT_TRUE(IniFile(ini.path()).unwritableReason().has_value());
    }
    EXPECT_EQ(IniFile(ini.path()).unwritableReason(), std::nullopt);
    const ReadOnly folder(ini.directory());
    ASSERT_TRUE(folder.applied());
    EXPECT_TRUE(IniFile(ini.path()).unwritableReason().has_value());
}
