/*
 * Ties the control's options to the settings file through callbacks, so the file is read when they
 * are called, not when the options are built.
 */
#include "app/controlfactory.h"

#include "app/playbacksettings.h"
#include "settings/inifile.h"

DvdEngineControl::Options programControlOptions(const QString &settingsPath)
{
    DvdEngineControl::Options options;
    if (!settingsPath.isEmpty()) {
        options.playerSettings = [settingsPath] { return readPlaybackSettings(IniFile(settingsPath)); };
        options.pictureScaler = [settingsPath] { return readPictureScaler(IniFile(settingsPath)); };
    } else {
        // No file to read: playerSettings keeps the default from Options.
        options.pictureScaler = [] { return DefaultPictureScaler; };
    }
    return options;
}
