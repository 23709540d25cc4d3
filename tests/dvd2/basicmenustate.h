#pragma once
// The navigation state of the basic fixture's title menu with `button` selected, its PCI read
// from the menu VOB as the disc delivers it (sub-stream byte 0, then the PCI as libdvdread reads it).

#include "dvd/engine/navreader.h"
#include "dvd/engine/psdemuxer.h"
#include "fixtures.h"

#include <dvdread/nav_read.h>

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <vector>

inline engine::NavSnapshot basicTitleMenu(int button)
{
    engine::NavSnapshot state;
    state.domain = engine::NavDomain::VmgMenu;
    state.button = button;
    QFile vob(fixtures::fixtureDir("basic") + QStringLiteral("/VIDEO_TS.VOB"));
    if (!vob.open(QIODevice::ReadOnly))
        return ADD_FAILURE() << "no menu VOB", state;
    const QByteArray bytes = vob.readAll();
    engine::PsDemuxer demuxer([&](const engine::EsPacket &packet) {
        if (packet.kind == engine::EsKind::Nav && !state.hasPci && packet.payload.size() > 1 && packet.payload[0] == 0) {
            std::vector<unsigned char> copy(packet.payload.begin() + 1, packet.payload.end());
            copy.resize(std::max<std::size_t>(copy.size(), 0x3d4));
            navRead_PCI(&state.pci, copy.data());
            state.hasPci = true;
        }
    });
    demuxer.feed(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    return state;
}
