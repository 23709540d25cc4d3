#include "app/controlfactory.h"

#include "dvd/dvdenginecontrol.h"

DvdControlFactory makeDvdControlFactory()
{
    return [](QWidget *parent) -> DvdControl * { return new DvdEngineControl(parent); };
}
