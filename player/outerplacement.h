#pragma once
// Puts a top-level window at an outer rectangle (frame included) once, as it is first shown.
// Qt sizes and reports the client area, and the window manager's frame is known only after it
// has framed the shown window; so the rectangle is applied when the window is shown and again
// whenever the frame then appears or changes. The first change of the window that leaves the
// frame as it was (the user moving or resizing it, or the window manager settling it) ends the
// placement: from then on the window is the user's. Without a window manager, or with frames
// that have no side borders, the frame never "appears" in a way that could keep this going.
// UI thread only.

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

class OuterPlacement : public QObject {
    Q_OBJECT
public:
    // Watches `window` (which owns this object) and resizes and moves it to `outer` at once,
    // with the frame known so far (none before the window exists).
    OuterPlacement(QWidget &window, QRect outer);

    // Whether the placement still waits for the window to be shown or framed.
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void geometryChanged();
    QMargins frame() const;

    QWidget &window_;
    QRect outer_;
    QMargins frameUsed_;
    bool pending_ = true;
    bool shown_ = false;
    bool applying_ = false;
    bool reapplyQueued_ = false;
};
