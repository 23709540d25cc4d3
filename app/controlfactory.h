#pragma once
// Which DVD control the program hosts.

#include "dvd/dvdcontrol.h"
#include "dvd/dvdenginecontrol.h"

#include <QString>

// `settingsPath`: the settings file whose [Playback] section each Play reads (none: defaults).
DvdControlFactory makeDvdControlFactory(const QString &settingsPath = QString());

// The options of the program's control (the window benchmark's program starts from them too).
DvdEngineControl::Options programControlOptions(const QString &settingsPath);
