/*
 * Derives the title from the running executable's file name; the text rule is a separate function
 * that takes any name.
 */
#include "platform/apptitle.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

QString applicationTitleFor(const QString &executableFileName)
{
    QString name = executableFileName;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // "a.b.exe" gives "a", and a name that starts with a full stop gives an empty title.
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return applicationTitleFor(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

} // namespace platform
