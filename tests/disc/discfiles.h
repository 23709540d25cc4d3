#pragma once
// Test helpers over authored VIDEO_TS folders: owned libdvdread and libdvdnav handles, and a scan
// of a VOB file's packs for NAV packets and subpicture units (a minimal program-stream walk,
// enough for dvdauthor's and spumux's output).

#include "dvd/disc/spuassembler.h"
#include "dvd/engine/dvdreadptr.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_types.h>

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace disctest {

using engine::DvdnavPtr;
using engine::DvdReaderPtr;
using engine::IfoPtr;

// VIDEO_TS.IFO (title set 0) and every VTS IFO of a folder.
struct DiscIfos {
    DvdReaderPtr reader;
    IfoPtr vmg;
    std::vector<IfoPtr> vts; // vts[n] for title set n; vts[0] empty
    const ifo_handle_t *titleSet(int n) const { return n > 0 && n < int(vts.size()) ? vts[n].get() : nullptr; }
};
DiscIfos openIfos(const QString &videoTs);

// A libdvdnav handle on the folder, VM not started.
DvdnavPtr openNav(const QString &videoTs);

// Reads blocks until pred(event) is true after an event; false when maxBlocks pass first or the
// stream stops. Stills and waits are skipped so the VM keeps moving.
template <typename Pred> bool runUntil(dvdnav_t *nav, Pred pred, int maxBlocks = 20000)
{
    std::vector<std::uint8_t> block(DVD_VIDEO_LB_LEN);
    for (int i = 0; i < maxBlocks; ++i) {
        int event = 0, len = 0;
        if (dvdnav_get_next_block(nav, block.data(), &event, &len) != DVDNAV_STATUS_OK)
            return false;
        if (pred(event, block.data(), len))
            return true;
        if (event == DVDNAV_STILL_FRAME)
            dvdnav_still_skip(nav);
        else if (event == DVDNAV_WAIT)
            dvdnav_wait_skip(nav);
        else if (event == DVDNAV_STOP)
            return false;
    }
    return false;
}

// What a VOB file holds: each NAV pack's PCI and the subpicture units per sub-stream id.
struct VobContents {
    std::vector<pci_t> pcis;
    std::map<int, std::vector<dvd::SubpictureUnit>> subpictures; // key 0x20 + n

    // The first NAV packet whose highlight is in use (a menu's buttons), or nullptr.
    const pci_t *firstMenuPci() const
    {
        for (const pci_t &pci : pcis)
            if (pci.hli.hl_gi.hli_ss & 3)
                return &pci;
        return nullptr;
    }
};
VobContents scanVob(const QString &path);

} // namespace disctest
