// The composition root: the application object, the main window with its DVD control, the hidden
// start-up directory dialog, the event loop.

#include "app/allocatorsettings.h"
#include "app/commandline.h"
#include "app/controlfactory.h"
#include "app/standardstreams.h"
#include "dir/dirdialog.h"
#include "platform/dialogs.h"
#include "platform/displaylost.h"
#include "platform/errorreport.h"
#include "platform/exithook.h"
#include "platform/fonts.h"
#include "platform/guard.h"
#include "platform/quitsignals.h"
#include "player/desktop/desktopsession.h"
#include "player/player.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QToolButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char *argv[])
{
    keepStandardStreamsOpen();
    ignoreBrokenPipes();
    keepLargeBlocksReturnable();
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object: it needs a display, which --help does not.
    if (const std::optional<QString> information = informationAsked(rawArguments)) {
        std::fputs(qPrintable(*information + QLatin1Char('\n')), stdout);
        return 0;
    }

    platform::watchForTheDisplayLost();
    QApplication app(argc, argv);
    // Qt has taken its own options out of the arguments by now.
    const CommandLine commandLine = readCommandLine(app.arguments().mid(1));
    if (commandLine.refusal) {
        std::fputs(qPrintable(*commandLine.refusal + QLatin1Char('\n')), stderr);
        // Started by the desktop ("Open With" on a file), with no terminal at either end, nobody
        // reads that: say it in a message box too, still before the main window. Never on a
        // platform without a screen, where no one could dismiss it.
        const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen")
                              && QGuiApplication::platformName() != QLatin1String("minimal");
        if (onScreen && !::isatty(STDIN_FILENO) && !::isatty(STDERR_FILENO))
            platform::guard([&] { platform::dialogs().message(*commandLine.refusal); });
        return 2;
    }
    platform::QuitSignals quitSignals;
    platform::registerFontSubstitutes();

    const QString executableDirectory = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const QString settingsPath = executableDirectory + QStringLiteral("Cordalune.ini");

    std::unique_ptr<TForm1> form1;
    try {
        form1 = std::make_unique<TForm1>(makeDvdControlFactory(settingsPath), settingsPath, executableDirectory);
    } catch (const std::exception &error) {
        platform::showErrorReport(error);
        return 1;
    }

    // The start-up instance of the directory dialog: created hidden, never shown, kept until the end.
    auto startupDialog = std::make_unique<TForm2>(form1->DVDDir);
    form1->Form2 = startupDialog.get();

    // A quit signal closes as the Close button does; a modal box or dialog open at that moment
    // must not keep the program alive, so every event loop is left once the window has closed.
    const auto closeAsClose = [&form1] {
        form1->SBtnCkoseClick(form1->SBtnCkose);
        if (!form1->isVisible())
            QCoreApplication::exit(0);
    };
    QObject::connect(&quitSignals, &platform::QuitSignals::quitRequested, form1.get(), closeAsClose);
    // The screen kept on while a disc plays; media keys and the desktop's media controls (whose
    // Quit is Close too).
    auto desktopSession = std::make_unique<DesktopSession>(*form1, closeAsClose);

    form1->show();
    if (commandLine.dvdDir)
        QTimer::singleShot(0, form1.get(), [&form1, &commandLine] { form1->playFolder(*commandLine.dvdDir); });
    else if (commandLine.unanswered)
        QTimer::singleShot(0, form1.get(), [&form1, &commandLine] { form1->playFolderFromOutside(*commandLine.unanswered); });
    int result = 0;
    {
        // The display connection breaking ends the program with exit() from inside the loop,
        // past FormDestroy: its settings write runs then. It still runs once only.
        const platform::ExitHook settingsAtExit([&form1] {
            if (form1)
                form1->writeSettings();
        });
        platform::reportingGuard([&] { result = app.exec(); });
        desktopSession.reset();
        form1.reset(); // FormDestroy runs here
    }
    startupDialog.reset();
    return result;
}
