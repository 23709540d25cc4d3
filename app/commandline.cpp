#include "app/commandline.h"

#include "dvd/engine/pathcall.h"
#include "player/discfolder.h"

#include <QUrl>

namespace {

const QString Usage = QStringLiteral(
    "usage: cordalune [FOLDER]\n"
    "  FOLDER: a disc's VIDEO_TS folder, or the disc's root or mount point that holds it");

CommandLine refused(const QString &why)
{
    return {std::nullopt, why + QLatin1Char('\n') + Usage, std::nullopt};
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    QStringList paths;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return refused(QStringLiteral("cordalune: unknown option %1").arg(argument));
        } else {
            paths << argument;
        }
    }
    if (paths.isEmpty())
        return {};
    if (paths.size() > 1)
        return refused(QStringLiteral("cordalune: one folder at most, not %1").arg(paths.size()));

    QString path = paths.front();
    if (path.isEmpty())
        return refused(QStringLiteral("cordalune: the folder name is empty"));
    // Some launchers hand over a URL where the desktop entry asks for a path.
    if (const QUrl url(path); url.isLocalFile())
        path = url.toLocalFile();
    std::optional<DiscFolderChoice> answer;
    engine::PathCall check;
    check.start([path] { return chooseDiscFolder(path); }, [&answer](DiscFolderChoice choice) { answer = std::move(choice); });
    if (!answer)
        return {std::nullopt, std::nullopt, path};
    const DiscFolderChoice &choice = *answer;
    if (choice.kind != DiscFolderChoice::Kind::Folder)
        return {std::nullopt, QStringLiteral("cordalune: ") + discFolderRefusal(path, choice), std::nullopt};
    return {choice.dvdDir, std::nullopt, std::nullopt};
}
