/*
 * Puts an audio stream's attributes into words: describeAudio looks up the language and, if asked,
 * adds the coding and channel names from the other two functions.
 */
#include "dvd/engine/streamdescription.h"

#include "dvd/engine/languagenames.h"

namespace engine {

QString audioCodingName(AudioCoding coding)
{
    switch (coding) {
    case AudioCoding::Ac3: return QStringLiteral("AC-3");
    case AudioCoding::Mpeg1:
    case AudioCoding::Mpeg2: return QStringLiteral("MPEG");
    case AudioCoding::Lpcm: return QStringLiteral("LPCM");
    case AudioCoding::Dts: return QStringLiteral("DTS");
    case AudioCoding::Sdds: return QStringLiteral("SDDS");
    case AudioCoding::Other: break;
    }
    // Other or a value outside the enum ends here; without a default case, compilers can warn of
    // an unhandled coding.
    return QStringLiteral("Unknown format");
}

QString channelLayoutName(int channels)
{
    // Six channels on a DVD are 5.1: five full-range channels and the low-frequency one.
    if (channels >= 6)
        return QStringLiteral("%1.1").arg(channels - 1);
    // Zero or a negative count reads as "1.0"; 5 gives "5.0".
    return QStringLiteral("%1.0").arg(std::max(channels, 1));
}

QString describeAudio(const AudioAttributes &attributes, bool withFormat)
{
    const QString language = languageName(attributes.languageCode);
    if (!withFormat)
        return language;
    // A single arg() call fills all three places in one pass, so a percent sign in a language name
    // stays text.
    return QStringLiteral("%1 (%2 %3)").arg(language, audioCodingName(attributes.coding), channelLayoutName(attributes.channels));
}

} // namespace engine
