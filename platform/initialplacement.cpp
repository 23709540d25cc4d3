/*
 * Turns a target outer rectangle into a client size and a frame position, using the frame margins
 * measured at that moment. The constructor applies it once and the first Show event applies it
 * again. Later Move and Resize events either end the placement, when the margins equal those last
 * used, or queue another pass.
 */
#include "platform/initialplacement.h"

#include "platform/screens.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {

InitialPlacement::InitialPlacement(QWidget &window, Target target)
    : QObject(&window), window_(window), target_(std::move(target))
{
    window_.installEventFilter(this);
    apply();
}

InitialPlacement::Target InitialPlacement::fixed(QRect outer)
{
    return [outer](const QMargins &) { return outer; };
}

InitialPlacement::Target InitialPlacement::centred(QSize client, QRect area, QRect keepIn)
{
    return [client, area, keepIn](const QMargins &frame) {
        const QSize outer = client.grownBy(frame);
        return QRect(keptOn(keepIn, QRect(centredOn(area, outer), outer)), outer);
    };
}

QMargins InitialPlacement::frame() const
{
    const QRect outer = window_.frameGeometry();
    const QRect client = window_.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

void InitialPlacement::apply()
{
    // resize() and move() can send their events back into eventFilter() before they return; the
    // flag keeps those from counting as outside changes and ending the placement.
    applying_ = true;
    frameUsed_ = frame();
    const QRect outer = target_(frameUsed_);
    const QSize client = outer.size().shrunkBy(frameUsed_);
    // An outer size of 400x300 with margins of 8, 32, 8 and 8 leaves a client of 384x260.
    window_.resize(std::max(1, client.width()), std::max(1, client.height()));
    // A top-level window's position is its frame's.
    window_.move(outer.topLeft());
    applying_ = false;
}

void InitialPlacement::geometryChanged()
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

bool InitialPlacement::eventFilter(QObject *watched, QEvent *event)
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
    // The filter only observes: false lets the window still receive the event.
    return false;
}

} // namespace platform
