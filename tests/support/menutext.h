#pragma once
// A menu as a user sees it, as text: items in order, "!" before a disabled item, "~" before a
// hidden one, "*" after a checked one; a submenu as Caption[child; child].

#include "tests/support/qtprinters.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

inline QString menuText(const QMenu *menu);

inline QString actionText(const QAction *action)
{
    QString text;
    if (!action->isVisible())
        text += QLatin1Char('~');
    if (!action->isEnabled())
        text += QLatin1Char('!');
    text += action->text();
    if (action->isChecked())
        text += QLatin1Char('*');
    if (action->menu())
        text += QLatin1Char('[') + menuText(action->menu()) + QLatin1Char(']');
    return text;
}

inline QString menuText(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions())
        items << actionText(action);
    return items.join(QStringLiteral("; "));
}
