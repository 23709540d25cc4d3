/*
 * Makes the control factory; the options are built afresh for every control.
 */
#include "app/controlfactory.h"

DvdControlFactory makeDvdControlFactory(const QString &settingsPath)
{
    return [settingsPath](QWidget *parent) -> DvdControl * { return new DvdEngineControl(parent, programControlOptions(settingsPath)); };
}
