/*
 * Defines the category that stuck and failed calls warn through.
 */
#include "platform/offthread/offthreadlog.h"

// Debug messages stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcOffThread, "offthread", QtInfoMsg)
