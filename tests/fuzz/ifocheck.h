#pragma once
// The disc's information files read the way the disc reader reads them as it opens a disc
// (dvd/engine/discinfo.h: libdvdread's ifoOpen of every IFO, our title-time walk, the stream,
// menu and VOBU tables, the disc id), on IFO bytes from outside; checked by the IFO fuzz target
// and by the test that replays what the fuzzer found.
//
// An input is a VIDEO_TS.IFO and a VTS_01_0.IFO: four bytes (big-endian) giving the first one's
// length, the first one, then the second (tests/fuzz/ifo_seeds.py makes them from folders).
// Any input may be refused as a disc (a DvdError); reading it must not crash, and what it gives
// keeps these rules: one stream, menu and VOBU table per title set, VOBU starts ascending,
// chapter starts ascending and inside the title, no title in a title set the disc does not have.

#include <cstdint>
#include <span>
#include <string>

#include <QString>

namespace ifocheck {

// Writes the input's two files into `folder` (made when missing; what else it holds stays) and
// opens it as a disc. Empty when every rule held; otherwise the first one broken, in words.
std::string loadAndCheck(std::span<const std::uint8_t> input, const QString &folder);

// Opens `folder` (a VIDEO_TS folder with any of its files) as a disc and checks the same rules.
std::string checkFolder(const QString &folder);

// The input for a folder's VIDEO_TS.IFO and VTS_01_0.IFO (a missing one counts as empty).
std::string inputOf(const QString &videoTsFolder);

} // namespace ifocheck
