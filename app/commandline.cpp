/*
 * Sorts the process's arguments into a text to print, a refusal or a disc to play.
 * informationAsked scans the raw arguments and stops at the first that settles the matter;
 * readCommandLine gets what Qt has left, so an option it still finds is unknown. A named path is
 * then checked off the calling thread, and the outcome fills at most one of CommandLine's three
 * fields.
 */
#include "app/commandline.h"

#include "platform/offthread/pathcall.h"
#include "player/discfolder.h"

#include <QUrl>

namespace {

const QString Usage = QStringLiteral(
    "usage: cordalune [DISC]\n"
    "       cordalune --help | --version\n"
    "  DISC: a disc's VIDEO_TS folder, the disc's root or mount point that holds it,\n"
    "        a disc image (ISO 9660/UDF, such as film.iso) or a drive's device (/dev/sr0)");

const QString Help = Usage + QStringLiteral(
    "\n\n"
    "Plays a DVD-Video disc with its menus. Without DISC the window opens on the disc\n"
    "chosen last; DirectorySet chooses a folder, Play plays it.\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the program's name and version and end\n"
    "  --             what follows is DISC, even when it starts with a dash\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken as well.\n"
    "See cordalune(1) for the keys, the files and the environment.");

CommandLine refused(const QString &why)
{
    return {std::nullopt, why + QLatin1Char('\n') + Usage, std::nullopt};
}

} // namespace

std::optional<QString> informationAsked(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // After "--" even "--help" names a disc.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Help;
        if (argument == QLatin1String("--version"))
            return QStringLiteral("Cordalune " CORDALUNE_VERSION);
    }
    return std::nullopt;
}

CommandLine readCommandLine(const QStringList &arguments)
{
    QStringList paths;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            // The first "--" is swallowed; a second one counts as a path. A lone "-" does too,
            // because an option needs more than one character.
            optionsEnded = true;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return refused(QStringLiteral("cordalune: unknown option %1").arg(argument));
        } else {
            paths << argument;
        }
    }
    // All three fields stay empty: neither a disc nor a refusal.
    if (paths.isEmpty())
        return {};
    if (paths.size() > 1)
        return refused(QStringLiteral("cordalune: one disc at most, not %1").arg(paths.size()));

    QString path = paths.front();
    if (path.isEmpty())
        return refused(QStringLiteral("cordalune: the disc's name is empty"));
    // Some launchers hand over a URL where the desktop entry asks for a path.
    if (const QUrl url(path); url.isLocalFile())
        path = url.toLocalFile();
    std::optional<DiscFolderChoice> answer;
    // Declared after answer, so destroyed before it: the callback writes there by reference. The
    // work holds its own copy of path and needs nothing from this frame.
    offthread::PathCall check;
    check.start([path] { return chooseDiscFolder(path); }, [&answer](DiscFolderChoice choice) { answer = std::move(choice); });
    if (!answer)
        return {std::nullopt, std::nullopt, path};
    const DiscFolderChoice &choice = *answer;
    if (choice.kind != DiscFolderChoice::Kind::Folder && choice.kind != DiscFolderChoice::Kind::Image)
        return {std::nullopt, QStringLiteral("cordalune: ") + discFolderRefusal(path, choice), std::nullopt};
    // The folder or image the check settled on, which need not be the path typed.
    return {choice.dvdDir, std::nullopt, std::nullopt};
}
