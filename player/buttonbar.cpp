#include "player/buttonbar.h"

void ButtonBar::dockRight(QWidget *child, int width)
{
    docked_ = child;
    dockedWidth_ = width;
    placeDocked();
}

void ButtonBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeDocked();
}

void ButtonBar::placeDocked()
{
    if (!docked_)
        return;
    // Docking keeps inside the bar's bevel.
    const QRect inside = contentsRect();
    docked_->setGeometry(inside.right() + 1 - dockedWidth_, inside.top(), dockedWidth_, inside.height());
}
