// The composition root: the application object, the main window with its DVD control, the hidden
// start-up directory dialog, the event loop.

#include "app/controlfactory.h"
#include "dir/dirdialog.h"
#include "platform/errorreport.h"
#include "platform/fonts.h"
#include "platform/guard.h"
#include "player/player.h"

#include <QApplication>
#include <QDir>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::registerFontSubstitutes();

    const QString executableDirectory = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const QString settingsPath = executableDirectory + QStringLiteral("Cordalune.ini");

    std::unique_ptr<TForm1> form1;
    try {
        form1 = std::make_unique<TForm1>(makeDvdControlFactory(), settingsPath, executableDirectory);
    } catch (const std::exception &error) {
        platform::showErrorReport(error);
        return 1;
    }

    // The start-up instance of the directory dialog: created hidden, never shown, kept until the end.
    auto startupDialog = std::make_unique<TForm2>(form1->DVDDir);
    form1->Form2 = startupDialog.get();

    form1->show();
    int result = 0;
    platform::reportingGuard([&] { result = app.exec(); });

    form1.reset();        // FormDestroy runs here
    startupDialog.reset();
    return result;
}
