#include "app/controlfactory.h"

#include "dvd/nodisccontrol.h"

DvdControlFactory makeDvdControlFactory()
{
    return [](QWidget *parent) -> DvdControl * { return new NoDiscControl(parent); };
}
