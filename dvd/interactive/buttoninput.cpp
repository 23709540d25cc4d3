/*
 * Answers pointer and key events from the button, restrictions and table taken once from a
 * snapshot, so a newer navigation state needs a new object.
 */
#include "dvd/interactive/buttoninput.h"

namespace interactive {

// A 288-line picture gives 720 x 576, a 240-line one 720 x 480.
QSize videoSizeFor(int pictureHeight)
{
    // 480-line (and 240-line MPEG-1) pictures are NTSC; everything else is treated as PAL.
    return QSize(720, pictureHeight == 480 || pictureHeight == 240 ? 480 : 576);
}

ButtonInput::ButtonInput(const engine::NavSnapshot &state) : m_button(state.button), m_restrictions(state.restrictions)
{
    // Otherwise m_table stays default-constructed, and the methods below still pass it on.
    if (state.hasPci && state.domain != engine::NavDomain::Stopped && state.domain != engine::NavDomain::Starting)
        m_table = dvd::ButtonTable(state.pci);
}

dvd::ButtonAction ButtonInput::mouseMove(const std::optional<QPoint> &video) const
{
    return dvd::mouseMoveAction(m_table, m_button, video, m_restrictions);
}

dvd::ButtonAction ButtonInput::click(const std::optional<QPoint> &video) const
{
    // The selected button is not passed, so the answer cannot depend on it.
    return dvd::clickAction(m_table, video, m_restrictions);
}

dvd::ButtonAction ButtonInput::arrow(dvd::ArrowKey key) const
{
    return dvd::arrowAction(m_table, m_button, key, m_restrictions);
}

dvd::ButtonAction ButtonInput::enter() const { return dvd::enterAction(m_table, m_button, m_restrictions); }

} // namespace interactive
