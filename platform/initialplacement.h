#pragma once
// Puts a top-level window at its first outer rectangle (frame included) once, as it is shown.
// Qt sizes and reports the client area, and the window manager's frame is known only after it
// has framed the shown window; so the rectangle is applied when the window is shown and again
// whenever the frame then appears or changes. The first change of the window that leaves the
// frame as it was (the user moving or resizing it, or the window manager settling it) ends the
// placement: from then on the window is the user's. Without a window manager, or with frames
// without side borders, nothing keeps the placement going past the user's first move.
// UI thread only.

#include <QMargins>
#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

namespace platform {

class InitialPlacement : public QObject {
    Q_OBJECT
public:
    // Gives the outer rectangle for the frame known so far (none before the window manager has
    // framed the window).
    using Target = std::function<QRect(const QMargins &frame)>;

    // Watches `window` (which owns this object) and places it at once by `target`.
    InitialPlacement(QWidget &window, Target target);

    // The rectangle is stored, whatever the frame (a main window's stored outer geometry).
    static Target fixed(QRect outer);
    // A window of fixed client size centred on `area` and kept inside `keepIn`.
    static Target centred(QSize client, QRect area, QRect keepIn);

    // Whether the placement still waits for the window to be shown or framed.
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void geometryChanged();
    QMargins frame() const;

    QWidget &window_;
    Target target_;
    QMargins frameUsed_;
    bool pending_ = true;
    bool shown_ = false;
    bool applying_ = false;
    bool reapplyQueued_ = false;
};

} // namespace platform
