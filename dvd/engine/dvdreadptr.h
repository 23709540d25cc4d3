#pragma once
// One owner type per libdvdread and libdvdnav handle, as avptr.h has for FFmpeg's. No DVDClose,
// ifoClose, DVDCloseFile or dvdnav_close outside these deleters.

#include <memory>

extern "C" {
#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
}

namespace engine {

struct DvdReaderDeleter {
    void operator()(dvd_reader_t *reader) const { DVDClose(reader); }
};
struct IfoDeleter {
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};
struct DvdFileDeleter {
    void operator()(dvd_file_t *file) const { DVDCloseFile(file); }
};
struct DvdnavDeleter {
    void operator()(dvdnav_t *nav) const { dvdnav_close(nav); }
};

using DvdReaderPtr = std::unique_ptr<dvd_reader_t, DvdReaderDeleter>;
using IfoPtr = std::unique_ptr<ifo_handle_t, IfoDeleter>;
using DvdFilePtr = std::unique_ptr<dvd_file_t, DvdFileDeleter>;
using DvdnavPtr = std::unique_ptr<dvdnav_t, DvdnavDeleter>;

} // namespace engine
