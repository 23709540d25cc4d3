#pragma once
// The [Playback] section of the settings file: what the player tells a disc about itself, and how
// it scales the picture to the video area. Every key may be missing or empty, which means "from
// the disc" (the region), "from the locale" (the languages, the country) or the default; a value
// that makes no sense reads as missing.
//
//   [Playback]
//   Region=0            1..8 fixes the player's region; 0: the first region the disc is for
//   MenuLanguage=       two letters (ISO 639-1), e.g. ja
//   AudioLanguage=
//   SubtitleLanguage=
//   ParentalLevel=0     1..8 (1 the strictest); 0: no restriction
//   Country=            two letters (ISO 3166), e.g. DE
//   Display=16:9        or 4:3 letterbox, 4:3 pan-scan
//   Scaler=bicubic      or bilinear (softer, a few per cent less work)

#include "dvd/engine/playerregisters.h"
#include "dvd/engine/yuvtorgbscaler.h"

class IniFile;

engine::PlayerSettings readPlaybackSettings(const IniFile &file);

// The filter a picture is scaled to the video area with. Bicubic: the sharper picture, and its
// window job measured well under the other players' default jobs (bench/README.md).
constexpr engine::YuvToRgbScaler::Filter DefaultPictureScaler = engine::YuvToRgbScaler::Filter::Bicubic;
engine::YuvToRgbScaler::Filter readPictureScaler(const IniFile &file);
