#pragma once
// Which DVD control the program hosts.

#include "dvd/dvdcontrol.h"

DvdControlFactory makeDvdControlFactory();
