#include "app/controlfactory.h"

#include "app/playbacksettings.h"
#include "settings/inifile.h"

DvdEngineControl::Options programControlOptions(const QString &settingsPath)
{
    DvdEngineControl::Options options;
    if (!settingsPath.isEmpty())
        options.playerSettings = [settingsPath] { return readPlaybackSettings(IniFile(settingsPath)); };
    return options;
}
