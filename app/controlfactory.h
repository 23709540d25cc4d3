#pragma once
// Which DVD control the program hosts.

#include "dvd/dvdcontrol.h"

#include <QString>

// `settingsPath`: the settings file whose [Playback] section each Play reads (none: defaults).
DvdControlFactory makeDvdControlFactory(const QString &settingsPath = QString());
