#pragma once
// The log category of the window's off-thread work.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOffThread)
