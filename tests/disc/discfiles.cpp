/*
 * Opens authored DVD folders through libdvdread and libdvdnav, and walks a VOB file's sectors
 * directly. openIfos and openNav return owned handles and throw when the folder cannot be opened.
 * scanVob goes through the packs in file order, collects the PCI packets and feeds subpicture data
 * to one assembler per sub-stream, so that a unit may span packs.
 */
#include "discfiles.h"

#include <dvdread/nav_read.h>

#include <QFile>

#include <stdexcept>

namespace disctest {

DiscIfos openIfos(const QString &videoTs)
{
    DiscIfos d;
    d.reader.reset(DVDOpen(videoTs.toLocal8Bit().constData()));
    if (!d.reader)
        throw std::runtime_error("DVDOpen failed");
    d.vmg.reset(ifoOpen(d.reader.get(), 0));
    if (!d.vmg)
        throw std::runtime_error("VIDEO_TS.IFO failed");
    // One extra entry lets title set n sit at index n; two title sets give a size of 3.
    d.vts.resize(std::size_t(d.vmg->vmgi_mat->vmg_nr_of_title_sets) + 1);
    for (std::size_t n = 1; n < d.vts.size(); ++n)
        d.vts[n].reset(ifoOpen(d.reader.get(), int(n)));
    return d;
}

DvdnavPtr openNav(const QString &videoTs)
{
    dvdnav_t *nav = nullptr;
    if (dvdnav_open(&nav, videoTs.toLocal8Bit().constData()) != DVDNAV_STATUS_OK)
        throw std::runtime_error("dvdnav_open failed");
    DvdnavPtr owned(nav);
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    return owned;
}

VobContents scanVob(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open VOB");
    const QByteArray all = file.readAll();
    const auto *data = reinterpret_cast<const std::uint8_t *>(all.constData());
    VobContents contents;
    std::map<int, dvd::SubpictureAssembler> assemblers;
    constexpr std::size_t kSector = 2048;
    for (std::size_t s = 0; s + kSector <= std::size_t(all.size()); s += kSector) {
        const std::uint8_t *p = data + s;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
            continue;
        // A pack header is 14 bytes plus 0 to 7 stuffing bytes, whose count is in the low three
        // bits of byte 13.
        std::size_t pos = 14 + (p[13] & 0x07);
        while (pos + 6 <= kSector && p[pos] == 0 && p[pos + 1] == 0 && p[pos + 2] == 1) {
            const int id = p[pos + 3];
            const std::size_t length = (std::size_t(p[pos + 4]) << 8) | p[pos + 5];
            const std::size_t body = pos + 6;
            if (body + length > kSector)
                break;
            if (id == 0xBF && length > 0 && p[body] == 0x00) {
                pci_t pci{};
                navRead_PCI(&pci, const_cast<unsigned char *>(p + body + 1));
                contents.pcis.push_back(pci);
            } else if (id == 0xBD && length > 3) {
                // With 5 bytes of header data this is 8: the sub-stream id is at body + 8 and its
                // payload starts at body + 9.
                const std::size_t header = 3 + p[body + 2];
                std::optional<std::int64_t> pts;
                if (p[body + 1] & 0x80) {
                    const std::uint8_t *t = p + body + 3;
                    pts = (std::int64_t(t[0] & 0x0E) << 29) | (std::int64_t(t[1]) << 22)
                          | (std::int64_t(t[2] & 0xFE) << 14) | (std::int64_t(t[3]) << 7) | (t[4] >> 1);
                }
                if (header < length) {
                    const int sub = p[body + header];
                    if (sub >= 0x20 && sub < 0x40) {
                        auto unit = assemblers[sub].push(p + body + header + 1, length - header - 1, pts);
                        if (unit)
                            contents.subpictures[sub].push_back(std::move(*unit));
                    }
                }
            }
            pos = body + length;
        }
    }
    return contents;
}

} // namespace disctest
