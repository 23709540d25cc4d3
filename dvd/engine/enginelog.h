#pragma once
// The engine's log categories. libdvdnav's own messages go to dvd.nav.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNav)
Q_DECLARE_LOGGING_CATEGORY(lcDemux)
Q_DECLARE_LOGGING_CATEGORY(lcVideo)
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
