#pragma once
// What a pointer or key event in the video area does to the disc's menu, decided on the UI
// thread from the navigation state that goes with the picture on screen (its copied PCI, the
// selected button, the restrictions). Where the disc shows no buttons every answer is None and
// the event leaves the disc alone.

#include "dvd/disc/buttons.h"
#include "dvd/engine/navreader.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

#include <optional>

namespace interactive {

// The disc's video coordinates of the picture (720 x 576 or 720 x 480) from the height of the
// decoded picture (any MPEG size).
QSize videoSizeFor(int pictureHeight);

class ButtonInput {
public:
    explicit ButtonInput(const engine::NavSnapshot &state);

    bool showsButtons() const { return m_table.hasButtons(); }
    const dvd::ButtonTable &table() const { return m_table; }

    dvd::ButtonAction mouseMove(const std::optional<QPoint> &video) const;
    dvd::ButtonAction click(const std::optional<QPoint> &video) const;
    dvd::ButtonAction arrow(dvd::ArrowKey key) const;
    dvd::ButtonAction enter() const;

private:
    dvd::ButtonTable m_table;
    int m_button = 0;
    user_ops_t m_restrictions{};
};

} // namespace interactive
