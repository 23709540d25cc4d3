/*
 * Fills the widget with black through its palette and Qt's automatic background painting.
 */
#include "dvd/nodisccontrol.h"

NoDiscControl::NoDiscControl(QWidget *parent) : DvdControl(parent)
{
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}
