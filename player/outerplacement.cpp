#include "player/outerplacement.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

OuterPlacement::OuterPlacement(QWidget &window, QRect outer) : QObject(&window), window_(window), outer_(outer)
{
    window_.installEventFilter(this);
    apply();
}

QMargins OuterPlacement::frame() const
{
    const QRect outer = window_.frameGeometry();
    const QRect client = window_.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

void OuterPlacement::apply()
{
    applying_ = true;
    frameUsed_ = frame();
    const int horizontal = frameUsed_.left() + frameUsed_.right();
    const int vertical = frameUsed_.top() + frameUsed_.bottom();
    window_.resize(std::max(1, outer_.width() - horizontal), std::max(1, outer_.height() - vertical));
    // A top-level window's position is its frame's.
    window_.move(outer_.topLeft());
    applying_ = false;
}

void OuterPlacement::geometryChanged()
{
    if (!pending_ || !shown_ || applying_ || reapplyQueued_)
        return;
    if (frame() == frameUsed_) {
        pending_ = false;
        window_.removeEventFilter(this);
        return;
    }
    // The window manager has framed the window: its outer size is now known. Moving the window
    // from inside the window manager's own move is left to the event loop.
    reapplyQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        reapplyQueued_ = false;
        if (pending_)
            apply();
    });
}

bool OuterPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window_ || !pending_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (!shown_) {
            shown_ = true;
            apply();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        geometryChanged();
        break;
    default:
        break;
    }
    return false;
}
