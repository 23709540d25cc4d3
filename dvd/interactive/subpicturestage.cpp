#include "dvd/interactive/subpicturestage.h"

#include "dvd/disc/buttons.h"

namespace interactive {

SubpictureChoice choiceFor(const engine::NavSnapshot &state)
{
    SubpictureChoice choice;
    if (state.hasClut)
        choice.clut = state.clut;
    switch (state.domain) {
    case engine::NavDomain::Title: {
        const int logical = state.subpictureStream;
        if (logical >= 0 && logical < 32)
            choice.physical = state.subpicturePhysical[std::size_t(logical)];
        choice.displayOn = state.subpictureOn;
        break;
    }
    case engine::NavDomain::VmgMenu:
    case engine::NavDomain::VtsMenu:
    case engine::NavDomain::FirstPlay:
        // The menu's stream 0, as its program chain maps it (a wide menu may carry its buttons
        // in another sub-stream); sub-stream 0 when the chain maps none.
        choice.physical = state.subpicturePhysical[0] >= 0 ? state.subpicturePhysical[0] : 0;
        choice.displayOn = true;
        break;
    default:
        return choice;
    }
    if (state.hasPci) {
        const dvd::ButtonTable buttons(state.pci);
        if (buttons.hasButtons())
            choice.highlight = buttons.highlight(state.button, false);
    }
    return choice;
}

void SubpictureStage::onSubpicturePacket(const engine::QueuedPacket &packet)
{
    if (packet.index < 0 || packet.index >= int(m_streams.size()) || packet.data.empty())
        return;
    std::lock_guard lock(m_mutex);
    if (packet.serial < m_flushSerial)
        return;
    Stream &stream = m_streams[std::size_t(packet.index)];
    if (stream.serial != packet.serial) {
        // A new timeline: what was collected belongs to pictures that are gone or going.
        stream.track.clear();
        stream.serial = packet.serial;
    }
    std::optional<std::int64_t> pts;
    if (packet.pts)
        pts = packet.pts->count();
    stream.track.pushFragment(packet.data.data(), packet.data.size(), pts);
    ++m_packets;
}

void SubpictureStage::onFlush(int serial)
{
    std::lock_guard lock(m_mutex);
    m_flushSerial = serial;
    ++m_flushes;
    for (Stream &stream : m_streams) {
        stream.track.clear();
        stream.serial = -1;
    }
}

std::optional<dvd::SubpictureTrack::Overlay> SubpictureStage::overlayAt(engine::Ticks90k pts, int serial, const SubpictureChoice &choice)
{
    std::lock_guard lock(m_mutex);
    std::optional<dvd::SubpictureTrack::Overlay> result;
    for (std::size_t s = 0; s < m_streams.size(); ++s) {
        Stream &stream = m_streams[s];
        if (stream.serial != serial)
            continue;
        if (int(s) == choice.physical) {
            if (choice.clut)
                stream.track.setClut(*choice.clut);
            result = stream.track.overlayAt(pts.count(), choice.displayOn, choice.highlight);
        } else {
            // Unchosen streams move on with the picture too, so their queues hold only what
            // is still to come.
            stream.track.visibleAt(pts.count(), true);
        }
    }
    return result;
}

std::uint64_t SubpictureStage::packets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

std::uint64_t SubpictureStage::version() const
{
    std::lock_guard lock(m_mutex);
    return m_packets + m_flushes;
}

} // namespace interactive
