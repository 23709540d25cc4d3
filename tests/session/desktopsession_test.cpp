// The player in a desktop session, with the real DVD control on a real X server and a private
// session bus (session_under_xvfb.sh starts both, and what the mode puts on the bus):
//
// - ScreenKeptOn: playing a title holds the screen on and pausing, a menu waiting at its still,
//   Stop and Close let it go - through whichever of the portal, org.freedesktop.ScreenSaver or
//   the X server the session offers, as recorded by the stand-in service or the preloaded X
//   logger.
// - Mpris: the real playerctl finds the player and drives it; what the disc prohibits is
//   refused through the bus as it is on the keys.

#include "app/controlfactory.h"
#include "dvd/dvdenginecontrol.h"
#include "fixtures.h"
#include "player/desktop/desktopsession.h"
#include "player/player.h"
#include "tests/support/eventually.h"
#include "tests/support/recordingdialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using session::ScreenSaverInhibitor;

struct Run {
    int status = -1;
    QString out;
};

// A client program, run while the event loop goes on: it calls this very process on the bus.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(5000) || !eventually([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30)))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return result;
}

QString playerctl(const QStringList &arguments)
{
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=cordalune")} + arguments).out;
}

// A call straight on the bus, past playerctl's own checks of the Can* properties.
Run busCall(const QString &member, const QStringList &arguments = {})
{
    return run(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                        QStringLiteral("--dest=") + DesktopSession::ServiceName,
                                                        QStringLiteral("/org/mpris/MediaPlayer2"), member}
                                                + arguments);
}

QString property(const QString &name)
{
    return busCall(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                   {QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:") + name})
        .out;
}

QString sessionMode() { return qEnvironmentVariable("CORDALUNE_SESSION_MODE"); }

// The program with its settings in a folder of its own, on the disc `fixture`.
struct Player {
    explicit Player(const char *fixture) : disc(fixtures::fixtureDir(fixture) + QLatin1Char('/'))
    {
        QFile ini(program.filePath(QStringLiteral("Cordalune.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Form]\r\nFormTop=40\r\nFormLeft=40\r\nFormWidth=640\r\nFormHeight=520\r\n[Option]\r\nDVDDirectory=%1\r\n")
                      .arg(disc)
                      .toUtf8());
        ini.close();
        form = std::make_unique<TForm1>(makeDvdControlFactory(), program.filePath(QStringLiteral("Cordalune.ini")), program.path() + QLatin1Char('/'));
        control = dynamic_cast<DvdEngineControl *>(form->MSWebDVD1);
        desktop = std::make_unique<DesktopSession>(*form);
        QSignalSpy ready(desktop.get(), &DesktopSession::ready);
        form->show();
        EXPECT_TRUE(ready.count() > 0 || ready.wait(10000)) << "the session bus is settled";
    }
    ~Player()
    {
        desktop.reset();
        form.reset();
    }

    int title() const
    {
        try {
            return control->CurrentTitle();
        } catch (const DvdError &) {
            return -1;
        }
    }
    int chapter() const
    {
        try {
            return control->CurrentChapter();
        } catch (const DvdError &) {
            return -1;
        }
    }
    TransportFacts facts() const { return control->transportFacts(); }
    bool shows(const QString &line) const { return control->osdFrame().lines.contains(line); }

    RecordingDialogs dialogs; // Play's box with the folder, answered at once
    QTemporaryDir program;
    QString disc;
    std::unique_ptr<TForm1> form;
    DvdEngineControl *control = nullptr;
    std::unique_ptr<DesktopSession> desktop;
};

// What the session offers in this run, and how its record shows a hold and its end.
struct Offered {
    ScreenSaverInhibitor::Mechanism mechanism;
    QString record; // the file
    QString hold;   // a line that starts a hold
    QString release;
};

Offered offered()
{
    const QString mode = sessionMode();
    const QString session = qEnvironmentVariable("CORDALUNE_SESSION_RECORD");
    const QString x11 = qEnvironmentVariable("CORDALUNE_X11_RECORD");
    if (mode == QLatin1String("portal"))
        return {ScreenSaverInhibitor::Mechanism::Portal, session, QStringLiteral("Inhibit flags=8 "), QStringLiteral("Close ")};
    if (mode == QLatin1String("screensaver"))
        return {ScreenSaverInhibitor::Mechanism::ScreenSaver, session, QStringLiteral("Inhibit Cordalune"), QStringLiteral("UnInhibit ")};
    return {ScreenSaverInhibitor::Mechanism::X11, x11, QStringLiteral("XScreenSaverSuspend 1"), QStringLiteral("XScreenSaverSuspend 0")};
}

QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Holds and releases as recorded: held while the last of them is a hold; never two holds in a
// row, never a release without its hold.
struct Holds {
    int holds = 0;
    bool held = false;
    bool consistent = true;
};

Holds holdsIn(const Offered &offer)
{
    Holds h;
    for (const QString &line : lines(offer.record)) {
        if (line.startsWith(offer.hold)) {
            h.consistent = h.consistent && !h.held;
            h.held = true;
            ++h.holds;
        } else if (line.startsWith(offer.release)) {
            h.consistent = h.consistent && h.held;
            h.held = false;
        }
    }
    return h;
}

TEST(ScreenKeptOn, WhileATitlePlaysAndLetGoOtherwise)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    ASSERT_FALSE(sessionMode().isEmpty()) << "run by session_under_xvfb.sh";
    const Offered offer = offered();
    Player player("basic");
    ScreenSaverInhibitor &inhibitor = player.desktop->inhibitor();
    const auto held = [&] { return holdsIn(offer).held && inhibitor.holding() == offer.mechanism; };
    const auto letGo = [&] { return !holdsIn(offer).held && inhibitor.holding() == ScreenSaverInhibitor::Mechanism::None; };

    player.form->SBtnPlay->click();
    ASSERT_TRUE(eventually([&] { return player.title() == 0 && !player.facts().moving; })) << "the title menu waits at its still";
    EXPECT_TRUE(eventually(letGo)) << "nothing moves at a menu's still";

    player.control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return player.title() == 1; }));
    EXPECT_TRUE(eventually(held)) << "a title plays";
    const int holdsPlaying = holdsIn(offer).holds;

    ASSERT_TRUE(player.control->runTransport(TransportCommand::Pause));
    EXPECT_TRUE(eventually(letGo)) << "paused";
    ASSERT_TRUE(player.control->runTransport(TransportCommand::Resume));
    EXPECT_TRUE(eventually(held)) << "playing again";
    EXPECT_GT(holdsIn(offer).holds, holdsPlaying) << "held anew";

    // A jump to chapter 2 keeps the screen held; the disc then moves on into chapter 3 itself.
    player.control->PlayChapterInTitle(1, 2);
    ASSERT_TRUE(eventually([&] { return player.chapter() == 2; }));
    EXPECT_TRUE(eventually(held)) << "after a chapter jump";
    ASSERT_TRUE(eventually([&] { return player.chapter() == 3; }, std::chrono::seconds(30)));
    EXPECT_TRUE(held()) << "into the last chapter";

    // Title 1 ends in the title menu, a still that waits for the viewer.
    ASSERT_TRUE(eventually([&] { return player.title() == 0; }, std::chrono::seconds(30))) << "back in the menu";
    EXPECT_TRUE(eventually(letGo)) << "at the menu's still";

    player.control->PlayTitle(1);
    EXPECT_TRUE(eventually(held));
    player.form->SBtnStop->click();
    EXPECT_TRUE(eventually(letGo)) << "stopped";

    player.form->SBtnPlay->click(); // resumes in the title
    EXPECT_TRUE(eventually(held));
    player.form->SBtnCkose->click();
    EXPECT_FALSE(player.form->isVisible());
    EXPECT_TRUE(eventually(letGo)) << "closed";

    const Holds all = holdsIn(offer);
    EXPECT_TRUE(all.consistent) << lines(offer.record).join(QLatin1Char('\n')).toStdString();
    if (offer.mechanism != ScreenSaverInhibitor::Mechanism::X11) {
        EXPECT_EQ(lines(qEnvironmentVariable("CORDALUNE_X11_RECORD")), QStringList()) << "the bus service answered: the X server is not asked";
    }
    EXPECT_EQ(player.dialogs.errors(), QStringList());
    if (sessionMode() == QLatin1String("nobus")) {
        EXPECT_EQ(player.desktop->serviceName(), QString()) << "no bus, no name, no error";
    }
}

TEST(Mpris, PlayerctlFindsThePlayerAndDrivesIt)
{
    if (sessionMode() == QLatin1String("nobus") || sessionMode().isEmpty())
        GTEST_SKIP() << "needs a session bus";
    Player player("plain");
    ASSERT_EQ(player.desktop->serviceName(), DesktopSession::ServiceName);
    EXPECT_TRUE(run(QStringLiteral("playerctl"), {QStringLiteral("--list-all")}).out.split(QLatin1Char('\n')).contains(QStringLiteral("cordalune")));
    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"));

    // Status changes as they are announced (PropertiesChanged), not as asked for.
    QProcess follow;
    follow.start(QStringLiteral("playerctl"), {QStringLiteral("--player=cordalune"), QStringLiteral("--follow"), QStringLiteral("status")});
    ASSERT_TRUE(follow.waitForStarted(5000));
    QString followed;
    const auto announced = [&](const QString &status) {
        return eventually([&] {
            followed += QString::fromUtf8(follow.readAllStandardOutput());
            return followed.split(QLatin1Char('\n')).contains(status);
        });
    };
    EXPECT_TRUE(announced(QStringLiteral("Stopped")));

    playerctl({QStringLiteral("play")});
    ASSERT_TRUE(eventually([&] { return player.title() == 1; })) << "Play is the Play button";
    EXPECT_EQ(player.dialogs.messages(), QStringList{player.disc}) << "with its box";
    EXPECT_TRUE(announced(QStringLiteral("Playing")));

    // Paused, nothing moves on of itself: the chapter keys' moves are the only ones.
    playerctl({QStringLiteral("pause")});
    EXPECT_TRUE(announced(QStringLiteral("Paused")));
    EXPECT_EQ(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    playerctl({QStringLiteral("previous")});
    ASSERT_TRUE(eventually([&] { return player.chapter() == 1 && player.facts().position < std::chrono::seconds(1); }));
    playerctl({QStringLiteral("next")});
    ASSERT_TRUE(eventually([&] { return player.chapter() == 2; })) << "Next is the next chapter";
    const double position = playerctl({QStringLiteral("position")}).toDouble();
    const double chapterStart = fixtures::plain::chapters[0].durationMs / 1000.0;
    EXPECT_GE(position, chapterStart - 0.5);
    EXPECT_LT(position, chapterStart + 1.0);
    EXPECT_EQ(property(QStringLiteral("CanGoNext")).contains(QStringLiteral("boolean false")), true) << "the last chapter";

    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Title 1"));
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:album")}), QStringLiteral("plain"));
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:trackid")}), QStringLiteral("'/cordalune/title/1'"))
        << "playerctl quotes an object path";
    const qint64 length = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toLongLong();
    qint64 titleMs = 0;
    for (const fixtures::Chapter &c : fixtures::plain::chapters)
        titleMs += c.durationMs;
    EXPECT_NEAR(double(length), titleMs * 1000.0, 500000.0);

    // A place in the title: Seeked tells where playback goes on.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--session"), QStringLiteral("type='signal',member='Seeked'")});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    QString monitored;
    EXPECT_TRUE(eventually([&] { return !(monitored += QString::fromUtf8(monitor.readAllStandardOutput())).isEmpty(); }))
        << "the monitor is listening";
    playerctl({QStringLiteral("position"), QStringLiteral("1")});
    EXPECT_TRUE(eventually([&] { return player.chapter() == 1; })) << "SetPosition in the title";
    EXPECT_TRUE(eventually([&] {
        monitored += QString::fromUtf8(monitor.readAllStandardOutput());
        return monitored.contains(QStringLiteral("member=Seeked")) && monitored.contains(QStringLiteral("int64 1000000"));
    })) << monitored.toStdString();
    monitor.kill();
    monitor.waitForFinished();

    playerctl({QStringLiteral("volume"), QStringLiteral("0.4")});
    EXPECT_EQ(player.control->volumePercent(), 40) << "the player's own volume";
    EXPECT_EQ(playerctl({QStringLiteral("volume")}).toDouble(), 0.4);

    playerctl({QStringLiteral("play-pause")});
    EXPECT_TRUE(eventually([&] { return player.facts().status == TransportFacts::Status::Playing; }));
    playerctl({QStringLiteral("stop")});
    EXPECT_TRUE(eventually([&] { return !player.form->IsPlaying; })) << "Stop is the Stop button";
    EXPECT_TRUE(announced(QStringLiteral("Stopped")));
    follow.kill();
    follow.waitForFinished();

    EXPECT_EQ(busCall(QStringLiteral("org.mpris.MediaPlayer2.Quit")).status, 0);
    EXPECT_TRUE(eventually([&] { return !player.form->isVisible(); })) << "Quit is Close";
}

TEST(Mpris, WhatTheDiscProhibitsIsRefused)
{
    if (sessionMode() == QLatin1String("nobus") || sessionMode().isEmpty())
        GTEST_SKIP() << "needs a session bus";
    // Title 1 of `prohibited` forbids time and chapter search.
    Player player("prohibited");
    playerctl({QStringLiteral("play")});
    ASSERT_TRUE(eventually([&] { return player.title() == 1; }));
    playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(eventually([&] { return player.facts().status == TransportFacts::Status::Paused; }));
    ASSERT_EQ(player.chapter(), 1);
    EXPECT_TRUE(property(QStringLiteral("CanGoNext")).contains(QStringLiteral("boolean false")));
    EXPECT_TRUE(property(QStringLiteral("CanSeek")).contains(QStringLiteral("boolean false")));
    EXPECT_TRUE(property(QStringLiteral("CanPause")).contains(QStringLiteral("boolean true"))) << "pausing is allowed";

    // Past playerctl, straight to the player: refused there, as the key is.
    ASSERT_EQ(busCall(QStringLiteral("org.mpris.MediaPlayer2.Player.Next")).status, 0);
    EXPECT_TRUE(player.shows(QStringLiteral("Not allowed here")));
    EXPECT_EQ(player.chapter(), 1);
    int seeks = 0;
    QObject::connect(&player.control->transportSignals(), &TransportSignals::seeked, player.form.get(), [&] { ++seeks; });
    for (const QString &call : {QStringLiteral("Seek"), QStringLiteral("SetPosition")}) {
        QStringList arguments{QStringLiteral("int64:2000000")};
        if (call == QLatin1String("SetPosition"))
            arguments.prepend(QStringLiteral("objpath:/cordalune/title/1"));
        ASSERT_EQ(busCall(QStringLiteral("org.mpris.MediaPlayer2.Player.") + call, arguments).status, 0) << call.toStdString();
    }
    EXPECT_EQ(seeks, 0) << "no seek ran";
    EXPECT_EQ(player.chapter(), 1);
    // The same disc with a permitted request still works: the refusal is the disc's.
    playerctl({QStringLiteral("play-pause")});
    EXPECT_TRUE(eventually([&] { return player.facts().status == TransportFacts::Status::Playing; }));
}

TEST(Mpris, AlbumIsTheDiscsFolder)
{
    struct Case {
        const char *directory;
        const char *album;
    };
    const Case cases[] = {
        {"/media/films/MY_FILM/VIDEO_TS/", "MY_FILM"},
        {"/media/films/MY_FILM/video_ts", "MY_FILM"}, // any letter case
        {"/media/films/MY_FILM/", "MY_FILM"},         // a disc's root
        {"/VIDEO_TS/", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DvdEngineControl::discNameOf(QString::fromUtf8(c.directory)), QString::fromUtf8(c.album)) << c.directory;
}

} // namespace
