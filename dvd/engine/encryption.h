#pragma once
// Whether a disc's video comes out of libdvdread still CSS-scrambled, and what to tell the user.
//
// libdvdread descrambles by itself when the system's libdvdcss is installed (it loads the library
// at DVDOpen): on a mounted disc it authenticates the drive, on a folder copy it recovers the
// title keys. So the only sound test is what libdvdread delivers: a disc that plays through it is
// fine whatever its files look like when read directly, and a mounted CSS disc, whose scrambled
// sectors fail to read until the drive is authenticated, must not be judged from its files.
// Called on whichever thread opens the disc; blocks on the disc reads.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" {
#include <dvdread/dvd_reader.h>
}

namespace engine {

// True when a PES packet of video or audio in one of the 2048-byte packs of `data` has its
// scrambling-control bits set.
bool looksScrambled(const std::uint8_t *data, std::size_t size);

// What libdvdread gave for the first blocks of the disc's video.
enum class VideoReadResult { Plain, Scrambled, ReadFailed, NothingToRead };

// The message for the viewer, or nothing when the disc can be played (or its trouble is not
// encryption). `onOpticalDisc`: the folder lies on a disc's file system (UDF, ISO 9660), or the
// disc is read from its drive, where a read that fails before the drive is authenticated is the
// mark of CSS.
std::optional<QString> encryptionProblem(VideoReadResult video, bool libdvdcssLoaded, bool onOpticalDisc);

// Reads the first blocks of the menus and the first title set through `reader` and decides as
// above; `videoTsPath` is what the reader was opened on (a folder, an image, a drive).
std::optional<QString> encryptionProblem(dvd_reader_t *reader, const QString &videoTsPath);

} // namespace engine
