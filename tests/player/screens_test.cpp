// Where the main window, the directory dialog and a message box open on desktops of several
// screens, the primary one not always at (0,0). The offscreen platform takes its screens from a
// file when it starts, so each layout runs this executable again, as a probe, on a platform
// configured with that layout; the probe reports what opened where.

#include "dir/dirdialog.h"
#include "platform/messagebox.h"
#include "player/player.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char ProbeSettings[] = "CORDALUNE_SCREENS_PROBE_SETTINGS";
const char ProbeReport[] = "CORDALUNE_SCREENS_PROBE_REPORT";

QString rectText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect rectFrom(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 4)
        return {};
    return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

QPoint centredOn(const QRect &area, QSize outer)
{
    return {area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2};
}

struct Report {
    QRect window, dialog, box;
};

// Runs the probe on the offscreen platform with `screens` (the first is the primary one) and
// the settings file `ini` (none when empty).
Report probe(const QList<QRect> &screens, const QByteArray &ini)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QJsonArray list;
    int n = 0;
    for (const QRect &s : screens)
        list.append(QJsonObject{{"name", QStringLiteral("screen%1").arg(n++)},
                                {"x", s.x()}, {"y", s.y()}, {"width", s.width()}, {"height", s.height()}});
    const QString layout = dir.filePath(QStringLiteral("screens.json"));
    QFile layoutFile(layout);
    EXPECT_TRUE(layoutFile.open(QIODevice::WriteOnly));
    layoutFile.write(QJsonDocument(QJsonObject{{"screens", list}}).toJson());
    layoutFile.close();
    const QString settings = dir.filePath(QStringLiteral("Cordalune.ini"));
    if (!ini.isEmpty()) {
        QFile file(settings);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    const QString report = dir.filePath(QStringLiteral("report.txt"));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + layout);
    env.insert(QString::fromLatin1(ProbeSettings), settings);
    env.insert(QString::fromLatin1(ProbeReport), report);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScreensProbe.*")});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();

    Report out;
    QFile file(report);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the probe wrote no report";
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString what = line.section(QLatin1Char(' '), 0, 0);
        const QRect rect = rectFrom(line.section(QLatin1Char(' '), 1));
        if (what == QLatin1String("window"))
            out.window = rect;
        else if (what == QLatin1String("dialog"))
            out.dialog = rect;
        else if (what == QLatin1String("box"))
            out.box = rect;
    }
    return out;
}

} // namespace

// Runs only as the probe: opens the main window, the directory dialog and a message box as the
// program does and reports their outer rectangles once shown.
TEST(ScreensProbe, ReportsWhereTheWindowsOpen)
{
    const QString settings = qEnvironmentVariable(ProbeSettings);
    const QString reportPath = qEnvironmentVariable(ProbeReport);
    if (settings.isEmpty() || reportPath.isEmpty())
        GTEST_SKIP() << "runs only as the screen layouts' probe";
    RecordingDialogs dialogs;
    QString lines;

    TForm1 form([](QWidget *parent) { return new ScriptedControl(parent); }, settings, QStringLiteral("/"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    lines += QStringLiteral("window ") + rectText(form.frameGeometry()) + QLatin1Char('\n');

    QString dvdDir;
    TForm2 dialog(dvdDir);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
    lines += QStringLiteral("dialog ") + rectText(dialog.frameGeometry()) + QLatin1Char('\n');
    dialog.close();

    platform::MessageBox box(platform::MessageBox::Kind::Message, QStringLiteral("cordalune"),
                             QStringLiteral("/media/disc/VIDEO_TS/"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QCoreApplication::processEvents();
    lines += QStringLiteral("box ") + rectText(box.frameGeometry()) + QLatin1Char('\n');
    box.close();

    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('|')).toStdString();
    QFile out(reportPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.toUtf8());
}

TEST(ScreenLayouts, WindowsOpenOnThePrimaryScreenWhereverItIs)
{
    const QRect origin(0, 0, 1280, 1024);
    const QRect rightOfOrigin(1280, 0, 1920, 1080);
    const QRect offsetPrimary(1920, 300, 1280, 1024);
    // Below another screen. (The offscreen platform moves a window at a negative x or y by its
    // frame after showing it, so no case here opens a window left of or above the origin.)
    const QRect belowAnother(0, 1080, 1280, 1024);
    const QRect wide(0, 0, 1920, 1080);
    struct Case {
        const char *name;
        QList<QRect> screens;  // the first is the primary screen
        QByteArray ini;
        QRect window;          // outer rectangle, frame included
    };
    const Case cases[] = {
        {"one screen, first start", {origin}, {}, {190, 174, 900, 675}},
        {"primary screen right of another, first start", {offsetPrimary, wide}, {}, {2110, 474, 900, 675}},
        {"primary screen below another, first start", {belowAnother, wide}, {}, {190, 1080 + 174, 900, 675}},
        {"primary screen at an offset, -1/-1", {offsetPrimary, wide},
         "[Form]\nFormTop=-1\nFormLeft=-1\nFormWidth=701\nFormHeight=501\n", {1920 + 289, 300 + 261, 701, 501}},
        {"stored on the second screen: as stored", {origin, rightOfOrigin},
         "[Form]\nFormTop=100\nFormLeft=2500\nFormWidth=800\nFormHeight=600\n", {2500, 100, 800, 600}},
        {"stored right of the only screen: centred", {origin},
         "[Form]\nFormTop=100\nFormLeft=2500\nFormWidth=800\nFormHeight=600\n", {240, 212, 800, 600}},
        {"stored left of the only screen: centred", {origin},
         "[Form]\nFormTop=100\nFormLeft=-2000\nFormWidth=800\nFormHeight=600\n", {240, 212, 800, 600}},
        {"stored below both screens: centred on the offset primary", {offsetPrimary, wide},
         "[Form]\nFormTop=1400\nFormLeft=100\nFormWidth=800\nFormHeight=600\n", {1920 + 240, 300 + 212, 800, 600}},
        {"a corner on the screen is enough: as stored", {origin},
         "[Form]\nFormTop=1000\nFormLeft=1270\nFormWidth=800\nFormHeight=600\n", {1270, 1000, 800, 600}},
        {"ending one pixel short of the screen: centred", {origin},
         "[Form]\nFormTop=100\nFormLeft=-800\nFormWidth=800\nFormHeight=600\n", {240, 212, 800, 600}},
        {"stored on the screen left of the primary: as stored", {offsetPrimary, wide},
         "[Form]\nFormLeft=33\nFormTop=5\n", {33, 5, 900, 675}},
    };
    for (const Case &c : cases) {
        const Report report = probe(c.screens, c.ini);
        const QRect primary = c.screens.first();
        EXPECT_EQ(report.window, c.window) << c.name;
        // The dialog and the box are centred on the primary screen by their outer size.
        ASSERT_FALSE(report.dialog.isEmpty()) << c.name;
        EXPECT_EQ(report.dialog.topLeft(), centredOn(primary, report.dialog.size())) << c.name;
        EXPECT_TRUE(primary.contains(report.dialog)) << c.name;
        ASSERT_FALSE(report.box.isEmpty()) << c.name;
        EXPECT_EQ(report.box.topLeft(), centredOn(primary, report.box.size())) << c.name;
        EXPECT_TRUE(primary.contains(report.box)) << c.name;
    }
}
