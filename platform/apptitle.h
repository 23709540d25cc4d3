#pragma once
// The application title: the executable's file name cut at its first full stop, every character
// after the first in lower case ("MyPlayer.exe" gives "Myplayer"). Used as the caption of every
// message box; the program sets no other title.

#include <QString>

namespace platform {

QString applicationTitleFor(const QString &executableFileName);

// The title of the running executable.
QString applicationTitle();

} // namespace platform
