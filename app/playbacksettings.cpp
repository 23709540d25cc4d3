/*
 * Translates the [Playback] section into the engine's settings and picture filter. Both functions
 * keep nothing between calls and fall back to a default for text they do not recognise.
 */
#include "app/playbacksettings.h"

#include "settings/inifile.h"

engine::PlayerSettings readPlaybackSettings(const IniFile &file)
{
    const QString section = QStringLiteral("Playback");
    engine::PlayerSettings settings;
    // Numbers and language codes pass through as read; no range is checked here.
    settings.region = file.readInteger(section, QStringLiteral("Region"), 0);
    settings.menuLanguage = file.readString(section, QStringLiteral("MenuLanguage"), QString());
    settings.audioLanguage = file.readString(section, QStringLiteral("AudioLanguage"), QString());
    settings.subtitleLanguage = file.readString(section, QStringLiteral("SubtitleLanguage"), QString());
    settings.parentalLevel = file.readInteger(section, QStringLiteral("ParentalLevel"), 0);
    settings.country = file.readString(section, QStringLiteral("Country"), QString());

    // Spaces and letter case as a person types them: "4:3 Letterbox", "4:3 pan-scan".
    QString display = file.readString(section, QStringLiteral("Display"), QString()).simplified().toLower();
    // Dropping hyphens lets two spellings meet: "4:3  Pan-Scan" becomes "4:3 pan-scan", then "4:3
    // panscan". Any other text, "16:9" included, leaves the display at its default.
    display.remove(QLatin1Char('-'));
    if (display == QLatin1String("4:3 letterbox"))
        settings.display = engine::DisplayPreference::Letterbox;
    else if (display == QLatin1String("4:3 panscan"))
        settings.display = engine::DisplayPreference::PanScan;
    return settings;
}

engine::YuvToRgbScaler::Filter readPictureScaler(const IniFile &file)
{
    const QString name = file.readString(QStringLiteral("Playback"), QStringLiteral("Scaler"), QString()).trimmed().toLower();
    if (name == QLatin1String("bilinear"))
        return engine::YuvToRgbScaler::Filter::Bilinear;
    if (name == QLatin1String("bicubic"))
        return engine::YuvToRgbScaler::Filter::Bicubic;
    // Reached for a missing or unknown name, and for a default that is spelled differently.
    return DefaultPictureScaler;
}
