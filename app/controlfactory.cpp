#include "app/controlfactory.h"

#include "app/playbacksettings.h"
#include "dvd/dvdenginecontrol.h"
#include "settings/inifile.h"

DvdControlFactory makeDvdControlFactory(const QString &settingsPath)
{
    return [settingsPath](QWidget *parent) -> DvdControl * {
        DvdEngineControl::Options options;
        if (!settingsPath.isEmpty())
            options.playerSettings = [settingsPath] { return readPlaybackSettings(IniFile(settingsPath)); };
        return new DvdEngineControl(parent, std::move(options));
    };
}
