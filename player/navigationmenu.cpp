#include "player/navigationmenu.h"

#include <QMenu>

NavigationMenu::NavigationMenu(QWidget *owner, DvdControl &control) : QObject(owner), control_(control)
{
    PopupMenu1 = new QMenu(owner);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
}

void NavigationMenu::popupAt(const QPoint &globalPoint)
{
    PopupMenu1->popup(globalPoint);
}
