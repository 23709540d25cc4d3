// The program's main window with the real DVD control on a real X server (Xvfb, started by
// whole_program_under_xvfb.sh), driven by real pointer events from xdotool: Play, the disc's
// menu, a click on its first button, the title plays, a right click opens the navigation
// popup with the disc's titles, chapters, audio languages and subtitles, the current ones
// checked. And a place left at Close offered at the next start, answered with a real Enter.

#include "app/controlfactory.h"
#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/engine.h"
#include "dvd/disc/videogeometry.h"
#include "fixtures.h"
#include "player/navigationmenu.h"
#include "player/player.h"
#include "settings/resumestore.h"
#include "tests/support/eventually.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A real pointer event through the X server.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(5000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void clickAt(QPoint global, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    xdotool({QStringLiteral("click"), QString::number(button)});
}

bool near(QRgb pixel, fixtures::Rgb want)
{
    return std::abs(qRed(pixel) - want.r) <= 40 && std::abs(qGreen(pixel) - want.g) <= 40 && std::abs(qBlue(pixel) - want.b) <= 40;
}

QStringList checkedItems(const QMenu *menu)
{
    QStringList checked;
    for (const QAction *a : menu->actions())
        if (a->isCheckable() && a->isChecked())
            checked << a->text();
    return checked;
}

QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

TEST(WholeProgram, PlayMenuButtonTitleAndTheNavigationPopup)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString disc = fixtures::fixtureDir("basic") + QLatin1Char('/');
    {
        QFile ini(program.filePath(QStringLiteral("Cordalune.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Form]\r\nFormTop=40\r\nFormLeft=40\r\nFormWidth=820\r\nFormHeight=660\r\n[Option]\r\nDVDDirectory=%1\r\n")
                      .arg(disc)
                      .toUtf8());
    }
    RecordingDialogs dialogs; // the Play message box with the folder, answered at once
    TForm1 form(makeDvdControlFactory(), program.filePath(QStringLiteral("Cordalune.ini")), program.path() + QLatin1Char('/'));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    DvdControl &control = *form.MSWebDVD1;

    const auto videoPoint = [&](QPoint video) {
        const QRectF display = QRectF(dvd::letterboxRect(control.size(), QSize(4, 3)));
        const QPoint local = dvd::videoToWidget(QRect(video, QSize(1, 1)), display, QSize(720, 576)).center().toPoint();
        return local;
    };
    const auto shows = [&](QPoint video, fixtures::Rgb colour) {
        return near(control.grab().toImage().pixel(videoPoint(video)), colour);
    };
    const auto playing = [&](int title) {
        try {
            return control.CurrentTitle() == title;
        } catch (const DvdError &) {
            return false;
        }
    };

    clickAt(form.SBtnPlay->mapToGlobal(form.SBtnPlay->rect().center()));
    ASSERT_TRUE(eventually([&] { return form.IsPlaying; })) << "Play was clicked";
    EXPECT_EQ(dialogs.messages().value(0), disc);
    ASSERT_TRUE(eventually([&] { return shows(QPoint(30, 30), fixtures::kMenuGrey); })) << "the disc's menu shows";

    // The pointer over button 2 moves the highlight there, back over button 1 and a click.
    const auto centreOf = [](const fixtures::Rect &r) { return QPoint((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2); };
    const QPoint onButton = centreOf(fixtures::basic::titleMenuButtons[0].rect);
    const QPoint onOther = centreOf(fixtures::basic::titleMenuButtons[1].rect);
    constexpr fixtures::Rgb selected{0, 200, 255};
    const QPoint there = control.mapToGlobal(videoPoint(onOther));
    xdotool({QStringLiteral("mousemove"), QString::number(there.x()), QString::number(there.y())});
    EXPECT_TRUE(eventually([&] { return shows(onOther, selected) && !shows(onButton, selected); })) << "button 2 highlighted";
    clickAt(control.mapToGlobal(videoPoint(onButton)));
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(QPoint(360, 288), fixtures::kRed); })) << "title 1 plays";

    clickAt(control.mapToGlobal(videoPoint(QPoint(360, 288))), 3);
    NavigationMenu &navigation = form.navigationMenu();
    ASSERT_TRUE(eventually([&] { return navigation.PopupMenu1->isVisible(); })) << "the popup opens";

    EXPECT_EQ(itemTexts(navigation.Title), (QStringList{QStringLiteral("Title 1"), QStringLiteral("Title 2")}));
    EXPECT_EQ(checkedItems(navigation.Title), QStringList{QStringLiteral("Title 1")});
    EXPECT_EQ(navigation.Chapter->actions().size(), int(fixtures::basic::title1Chapters.size()));
    EXPECT_EQ(checkedItems(navigation.Chapter), QStringList{QStringLiteral("Chapter1")});
    EXPECT_EQ(navigation.AudioLang->actions().size(), int(fixtures::basic::title1Audio.size()));
    ASSERT_EQ(checkedItems(navigation.AudioLang).size(), 1);
    EXPECT_TRUE(checkedItems(navigation.AudioLang)[0].startsWith(QStringLiteral("English"))) << checkedItems(navigation.AudioLang)[0].toStdString();
    // The display switch, then one item per stream; the current stream is checked.
    const QStringList subtitles = itemTexts(navigation.Subtitles).mid(1);
    EXPECT_EQ(subtitles, (QStringList{QStringLiteral("English"), QStringLiteral("German")}));
    QStringList checkedStreams = checkedItems(navigation.Subtitles);
    checkedStreams.removeAll(QStringLiteral("Display Subtitles"));
    EXPECT_EQ(checkedStreams, QStringList{control.SubpictureLanguage(control.CurrentSubpictureStream())});

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(eventually([&] { return !navigation.PopupMenu1->isVisible(); }));
    form.SBtnStop->click();
}

// Two runs of the window over one settings file: the disc stopped by Close in chapter 2 is
// offered at the next start, and Enter on the keyboard goes back there.
TEST(WholeProgram, ThePlaceLeftAtCloseIsOfferedAtTheNextStart)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString iniPath = program.filePath(QStringLiteral("Cordalune.ini"));
    {
        QFile ini(iniPath);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Form]\nFormTop=40\nFormLeft=40\nFormWidth=820\nFormHeight=660\n[Option]\nDVDDirectory=%1\n")
                      .arg(fixtures::fixtureDir("basic") + QLatin1Char('/'))
                      .toUtf8());
    }
    RecordingDialogs dialogs;
    const auto chapterOf = [](DvdControl &control) {
        try {
            return control.CurrentTitle() == 1 ? control.CurrentChapter() : 0;
        } catch (const DvdError &) {
            return 0;
        }
    };
    {
        TForm1 form(makeDvdControlFactory(), iniPath, program.path() + QLatin1Char('/'));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto &control = dynamic_cast<DvdEngineControl &>(*form.MSWebDVD1);
        form.SBtnPlay->click();
        ASSERT_TRUE(eventually([&] { return form.IsPlaying && !control.opening(); }));
        ASSERT_TRUE(eventually([&] {
            try {
                control.PlayChapterInTitle(1, 2);
                return true;
            } catch (const DvdError &) {
                return false;
            }
        }));
        ASSERT_TRUE(eventually([&] { return chapterOf(control) == 2 && control.engine()->snapshot().titleTime.count() >= 4 * 90000; }));
        form.close();
        EXPECT_FALSE(form.IsPlaying);
    }
    const ResumeStore stored = ResumeStore::readFrom(IniFile(iniPath));
    ASSERT_EQ(stored.discs().size(), 1u);
    const ResumePlace left = stored.place(stored.discs().front()).value();
    EXPECT_EQ(left.chapter, 2);
    {
        TForm1 form(makeDvdControlFactory(), iniPath, program.path() + QLatin1Char('/'));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto &control = dynamic_cast<DvdEngineControl &>(*form.MSWebDVD1);
        form.SBtnPlay->click();
        ASSERT_TRUE(eventually([&] { return form.IsPlaying && !control.opening(); }));
        EXPECT_TRUE(control.resumeOfferLine().startsWith(QStringLiteral("Resume at 0:00:0"))) << control.resumeOfferLine().toStdString();
        // The pointer over the picture, between the menu's buttons: X gives it the keys.
        clickAt(control.mapToGlobal(control.rect().center()));
        ASSERT_TRUE(eventually([&] { return control.hasFocus(); }));
        ASSERT_FALSE(control.resumeOfferLine().isEmpty()) << "a click is no answer";
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(eventually([&] { return chapterOf(control) == 2; })) << "resumed in chapter 2";
        // At the start of the VOBU holding the place left (the fixtures' VOBUs are 0.6 s); until
        // its first picture shows the state is the reader's, ahead: the earliest time seen counts.
        // Before the title's first navigation pack its time is not known (zero).
        std::optional<engine::Ticks90k> earliest;
        ASSERT_TRUE(eventually([&] {
            const engine::NavSnapshot state = control.engine()->snapshot();
            if (state.domain != engine::NavDomain::Title || state.titleTime <= engine::Ticks90k(0))
                return false;
            earliest = std::min(earliest.value_or(state.titleTime), state.titleTime);
            return state.titleTime > *earliest + engine::Ticks90k(90000);
        }));
        const std::int64_t early = left.timeMs * 90 - earliest->count();
        EXPECT_GE(early, -3600);
        EXPECT_LE(early, 54000);
        form.close();
    }
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

} // namespace
