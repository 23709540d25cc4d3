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
    // Docked inside the bar's right bevel, but over the bar's whole height: the docked child's
    // buttons then sit at the same offsets from the bar's top as the bar's own.
    const QRect inside = contentsRect();
    docked_->setGeometry(inside.right() + 1 - dockedWidth_, 0, dockedWidth_, height());
}
