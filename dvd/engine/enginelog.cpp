/*
 * Defines the categories; dvd.demux alone starts at warnings, dropping its info messages.
 */
#include "dvd/engine/enginelog.h"

Q_LOGGING_CATEGORY(lcNav, "dvd.nav", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDemux, "dvd.demux", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVideo, "dvd.video", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudio, "dvd.audio", QtInfoMsg)
