#pragma once
// The disc's identity for what is remembered about it between runs: libdvdread's DVDDiscID, the
// MD5 of the disc's IFO files, as 32 lower-case hexadecimal digits. A copy of a disc has its
// disc's id; a disc whose IFOs differ by one byte has another. Reads every IFO: the reader
// thread's (or process's) work, never the UI thread's.

#include <QString>

extern "C" {
#include <dvdread/dvd_reader.h>
}

namespace engine {

// Empty when libdvdread cannot read the IFOs to hash them.
QString discIdOf(dvd_reader_t *reader);

} // namespace engine
