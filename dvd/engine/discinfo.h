#pragma once
// DiscInfo: the static facts of a DVD-Video disc (a folder, an image file or a drive), read once
// from its IFO files with libdvdread (libdvdnav 6.1.1 has no getter for stream counts): titles
// and their chapters, and the audio and subpicture attribute tables of every domain. Also the
// checks that turn an unplayable disc into a short, clear error before navigation starts.
//
// Built on the thread that calls load(); immutable afterwards, so any thread may read it.

#include "dvd/disc/menuavailability.h"
#include "dvd/engine/titletimes.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {

enum class AudioCoding { Ac3, Mpeg1, Mpeg2, Lpcm, Dts, Sdds, Other };

struct AudioAttributes {
    AudioCoding coding = AudioCoding::Other;
    int channels = 0;
    QString languageCode; // two letters, empty when the disc sets none
};

struct SubpictureAttributes {
    QString languageCode;
};

struct StreamTable {
    std::vector<AudioAttributes> audio;            // by logical stream number
    std::vector<SubpictureAttributes> subpictures; // by logical stream number
};

struct TitleFacts {
    int chapters = 0;
    int angles = 1;
    int titleSet = 0;
    TitleTimes times; // from the title set's IFO; no starts when it cannot be followed
};

// Where each VOBU of a domain starts, in sectors from the start of its VOBs, ascending (the IFOs'
// VOBU address maps): the places reading can resume past an unreadable sector. Empty when the
// IFO has no map.
using VobuStarts = std::vector<std::uint32_t>;

struct VobuMaps {
    VobuStarts videoManagerMenus;
    std::vector<VobuStarts> titleSetMenus; // title set n at [n - 1]
    std::vector<VobuStarts> titleSets;     // title set n at [n - 1]
};

struct DiscInfo {
    QString navigationPath;         // what libdvdnav and libdvdread are given
    std::vector<TitleFacts> titles; // title n at [n - 1]
    StreamTable vmgMenu;
    std::vector<StreamTable> titleSetMenus; // title set n at [n - 1]
    std::vector<StreamTable> titleSets;     // title set n at [n - 1]
    dvd::DiscMenus menus;                   // the menu tables, from the same IFO reads
    // The regions the disc refuses to play in (the video manager's category: bit n - 1 for
    // region n; a cleared bit is a region the disc is for).
    std::uint8_t refusedRegions = 0;
    VobuMaps vobus;
    // The MD5 of the IFOs (dvd/engine/discid.h): what the player remembers the disc by. Empty
    // when it cannot be read.
    QString discId;
    // The disc's volume name (UDF, else ISO 9660) as it is written there; empty for a folder
    // (its files have none) or a disc without one.
    QString volumeName;

    // Reads the folder, image or drive (an image or a drive through libdvdread alone; a folder's
    // files are checked one by one first); throws DvdError with the text to show
    // ("Not a DVD-Video folder: ...",
    // "Encrypted disc: libdvdcss is not installed", "Cannot read VTS_01_1.VOB: permission denied").
    // `ifoBeingRead`, when given, holds the IFO being opened (0 VIDEO_TS.IFO, n VTS_nn_0.IFO) while
    // libdvdread parses it, -1 before and after: what a crash inside libdvdread was reading.
    static DiscInfo load(const QString &directory, std::atomic<int> *ifoBeingRead = nullptr);
};

} // namespace engine
