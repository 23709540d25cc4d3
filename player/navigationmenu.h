#pragma once
// The navigation popup menu (PopupMenu1) of the main window.

#include "dvd/dvdcontrol.h"

#include <QObject>
#include <QPoint>

class QMenu;

class NavigationMenu : public QObject {
    Q_OBJECT
public:
    NavigationMenu(QWidget *owner, DvdControl &control);

    // Opens the menu centred horizontally on `globalPoint`, its top edge there.
    void popupAt(const QPoint &globalPoint);

    QMenu *PopupMenu1 = nullptr;

private:
    DvdControl &control_;
};
