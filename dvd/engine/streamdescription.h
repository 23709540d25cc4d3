#pragma once
// The caption of an audio stream: its language, optionally with the coding and channel layout,
// for example "English (AC-3 5.1)", "French (MPEG 2.0)", "Japanese (LPCM 2.0)".

#include "dvd/engine/discinfo.h"

#include <QString>

namespace engine {

QString audioCodingName(AudioCoding coding);
QString channelLayoutName(int channels);
QString describeAudio(const AudioAttributes &attributes, bool withFormat);

} // namespace engine
