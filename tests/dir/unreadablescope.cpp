/*
 * Keeps a directory unreadable for one scope: the constructor strips its permissions and, for
 * root, switches to an unprivileged user; the destructor undoes both. Setup problems end up as
 * text in failure.
 */
#include "tests/dir/dirfixture.h"

#include <QFileInfo>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

UnreadableScope::UnreadableScope(const QString &path) : path_(path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, {})) {
        failure = QStringLiteral("cannot make %1 without permissions").arg(path);
        return;
    }
#ifdef Q_OS_UNIX
    // Root reads past permission bits, so it must give up its ids; the saved ids stay 0 to allow
    // the way back.
    if (geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        constexpr gid_t nogroup = 65534;
        // Group before user, as an unprivileged user could not make this change.
        if (setresgid(nogroup, nogroup, 0) != 0) {
            failure = QStringLiteral("cannot act as group nogroup");
            return;
        }
        if (setresuid(nobody, nobody, 0) != 0) {
            setresgid(0, 0, 0);
            failure = QStringLiteral("cannot act as user nobody");
            return;
        }
        droppedIds_ = true;
    }
#endif
    // An unreachable parent would also make path unreadable, but for the wrong reason.
    if (!QFileInfo(QFileInfo(path).path()).isReadable())
        failure = QStringLiteral("the scratch directory is out of this user's reach");
    else if (QFileInfo(path).isReadable())
        failure = QStringLiteral("%1 is still readable").arg(path);
}

UnreadableScope::~UnreadableScope()
{
#ifdef Q_OS_UNIX
    if (droppedIds_) {
        // The user id first: only root may change the group ids back.
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0)
            std::abort();  // the rest of the run would act as the wrong user
    }
#endif
    // Runs after the ids are back, since only the owner or root may change the mode.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
