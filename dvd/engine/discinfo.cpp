#include "dvd/engine/discinfo.h"

#include "dvd/engine/discid.h"
#include "dvd/error/dvderror.h"
#include "dvd/engine/dvdreadptr.h"
#include "dvd/engine/encryption.h"
#include "dvd/engine/enginelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
}

namespace engine {

namespace {

[[noreturn]] void fail(const QString &text) { throw DvdError(text.toStdString()); }

void logFromDvdread(void *, dvd_logger_level_t level, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (level == DVD_LOGGER_LEVEL_ERROR)
        qCWarning(lcNav) << "libdvdread:" << text;
    else
        qCDebug(lcNav) << "libdvdread:" << text;
}

const dvd_logger_cb Logger{&logFromDvdread};

QString languageOf(unsigned type, std::uint16_t code)
{
    if (type != 1 || code == 0 || code == 0xffff)
        return {};
    const char letters[2] = {char(code >> 8), char(code & 0xff)};
    return QString::fromLatin1(letters, 2).toLower();
}

AudioAttributes audioOf(const audio_attr_t &attr)
{
    AudioAttributes result;
    switch (attr.audio_format) {
    case 0: result.coding = AudioCoding::Ac3; break;
    case 2: result.coding = AudioCoding::Mpeg1; break;
    case 3: result.coding = AudioCoding::Mpeg2; break;
    case 4: result.coding = AudioCoding::Lpcm; break;
    case 6: result.coding = AudioCoding::Dts; break;
    case 7: result.coding = AudioCoding::Sdds; break;
    default: result.coding = AudioCoding::Other; break;
    }
    result.channels = attr.channels + 1;
    result.languageCode = languageOf(attr.lang_type, attr.lang_code);
    return result;
}

SubpictureAttributes subpictureOf(const subp_attr_t &attr)
{
    return {languageOf(attr.type, attr.lang_code)};
}

VobuStarts vobuStarts(const vobu_admap_t *map)
{
    VobuStarts starts;
    if (!map || !map->vobu_start_sectors || map->last_byte < VOBU_ADMAP_SIZE)
        return starts;
    const std::size_t count = (std::size_t(map->last_byte) + 1 - VOBU_ADMAP_SIZE) / 4;
    starts.assign(map->vobu_start_sectors, map->vobu_start_sectors + count);
    // A damaged map must not send the reader backwards.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The VIDEO_TS folder inside or at `directory`; empty when there is none.
QDir videoTsFolder(const QString &directory)
{
    QDir dir(directory);
    if (dir.dirName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        return dir;
    for (const QString &name : {QStringLiteral("VIDEO_TS"), QStringLiteral("video_ts")}) {
        if (QFileInfo(dir.filePath(name)).isDir())
            return QDir(dir.filePath(name));
    }
    return dir;
}

QString findFile(const QDir &folder, const QString &name)
{
    for (const QString &candidate : {name, name.toLower()}) {
        if (QFileInfo::exists(folder.filePath(candidate)))
            return folder.filePath(candidate);
    }
    return {};
}

// A FIFO or device in place of a disc file would block every reader that opens it.
bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void checkReadable(const QString &path)
{
    if (!isRegularFile(path))
        fail(QStringLiteral("Cannot read %1: not a regular file").arg(QFileInfo(path).fileName()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        const QString name = QFileInfo(path).fileName();
        if (error == EACCES || error == EPERM)
            fail(QStringLiteral("Cannot read %1: permission denied").arg(name));
        fail(QStringLiteral("Cannot read %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// A disc image or a drive: libdvdread opens either itself and finds VIDEO_TS in its file system,
// so there are no files of ours to check.
bool isWholeDisc(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

// The folder's own files: each IFO and VOB readable, which one is not said by name. Returns
// what libdvdread is to open.
QString checkFolder(const QString &directory)
{
    const QDir folder = videoTsFolder(directory);
    const QString vmgIfo = findFile(folder, QStringLiteral("VIDEO_TS.IFO"));
    if (vmgIfo.isEmpty())
        fail(QStringLiteral("Not a DVD-Video folder: VIDEO_TS.IFO is missing"));

    // Every IFO and VOB must be readable; say which one is not.
    const QStringList files = folder.entryList({QStringLiteral("*.IFO"), QStringLiteral("*.VOB"), QStringLiteral("*.BUP"),
                                                QStringLiteral("*.ifo"), QStringLiteral("*.vob"), QStringLiteral("*.bup")},
                                               QDir::Files | QDir::System, QDir::Name);
    for (const QString &name : files) {
        // Backups are read only when their IFO is damaged: they need not be readable, but must
        // not block whoever opens them.
        if (name.endsWith(QLatin1String(".BUP"), Qt::CaseInsensitive)) {
            if (!isRegularFile(folder.filePath(name)))
                fail(QStringLiteral("Cannot read %1: not a regular file").arg(name));
            continue;
        }
        checkReadable(folder.filePath(name));
    }
    return QDir::cleanPath(folder.absolutePath());
}

} // namespace

DiscInfo DiscInfo::load(const QString &directory, std::atomic<int> *ifoBeingRead)
{
    // Said before each parse, cleared on every way out.
    const auto reading = [ifoBeingRead](int ifo) {
        if (ifoBeingRead)
            ifoBeingRead->store(ifo, std::memory_order_release);
    };
    const auto done = qScopeGuard([&] { reading(-1); });
    DiscInfo info;
    const bool wholeDisc = isWholeDisc(directory);
    info.navigationPath = wholeDisc ? QDir::cleanPath(QFileInfo(directory).absoluteFilePath()) : checkFolder(directory);

    DvdReaderPtr reader(DVDOpen2(nullptr, &Logger, QFile::encodeName(info.navigationPath).constData()));
    if (!reader)
        fail(wholeDisc ? QStringLiteral("Not a DVD-Video disc: it cannot be opened")
                       : QStringLiteral("Not a DVD-Video folder: it cannot be opened"));
    // An image or a drive names itself (UDF, which every DVD-Video has; ISO 9660 for the rare
    // disc without); a folder's files do not, and libdvdread answers -1.
    for (const auto volumeInfo : {&DVDUDFVolumeInfo, &DVDISOVolumeInfo}) {
        char volume[33] = {};
        if (info.volumeName.isEmpty() && volumeInfo(reader.get(), volume, sizeof volume, nullptr, 0) == 0)
            info.volumeName = QString::fromLatin1(volume, qsizetype(qstrnlen(volume, sizeof volume))).trimmed();
    }
    reading(0); // until the first title set's: our reading of its tables below counts too
    IfoPtr vmg(ifoOpen(reader.get(), 0));
    if (!vmg || !vmg->tt_srpt || !vmg->vmgi_mat)
        fail(wholeDisc ? QStringLiteral("Not a DVD-Video disc: VIDEO_TS.IFO is missing or damaged")
                       : QStringLiteral("Not a DVD-Video folder: VIDEO_TS.IFO is damaged"));

    info.menus.videoManager = dvd::readMenuTable(vmg.get());
    info.vobus.videoManagerMenus = vobuStarts(vmg->menu_vobu_admap);
    for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
        const title_info_t &title = vmg->tt_srpt->title[i];
        info.titles.push_back({int(title.nr_of_ptts), std::max(1, int(title.nr_of_angles)), int(title.title_set_nr), {}});
    }
    const vmgi_mat_t &vmgMat = *vmg->vmgi_mat;
    info.refusedRegions = std::uint8_t((vmgMat.vmg_category >> 16) & 0xff);
    if (vmgMat.nr_of_vmgm_audio_streams > 0)
        info.vmgMenu.audio.push_back(audioOf(vmgMat.vmgm_audio_attr));
    if (vmgMat.nr_of_vmgm_subp_streams > 0)
        info.vmgMenu.subpictures.push_back(subpictureOf(vmgMat.vmgm_subp_attr));

    for (int set = 1; set <= vmgMat.vmg_nr_of_title_sets; ++set) {
        StreamTable menu, titles;
        reading(set);
        IfoPtr vts(ifoOpen(reader.get(), set));
        if (vts && vts->vtsi_mat) {
            const vtsi_mat_t &mat = *vts->vtsi_mat;
            if (mat.nr_of_vtsm_audio_streams > 0)
                menu.audio.push_back(audioOf(mat.vtsm_audio_attr));
            if (mat.nr_of_vtsm_subp_streams > 0)
                menu.subpictures.push_back(subpictureOf(mat.vtsm_subp_attr));
            for (int s = 0; s < std::min<int>(mat.nr_of_vts_audio_streams, 8); ++s)
                titles.audio.push_back(audioOf(mat.vts_audio_attr[s]));
            for (int s = 0; s < std::min<int>(mat.nr_of_vts_subp_streams, 32); ++s)
                titles.subpictures.push_back(subpictureOf(mat.vts_subp_attr[s]));
        } else {
            qCWarning(lcNav) << "title set" << set << "has no readable IFO";
        }
        info.titleSetMenus.push_back(menu);
        info.titleSets.push_back(titles);
        info.vobus.titleSetMenus.push_back(vts ? vobuStarts(vts->menu_vobu_admap) : VobuStarts{});
        info.vobus.titleSets.push_back(vts ? vobuStarts(vts->vts_vobu_admap) : VobuStarts{});
        // A title set that cannot be read has no menus we could reach either.
        info.menus.titleSets.push_back(dvd::readMenuTable(vts.get()));
        if (vts) {
            for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
                const title_info_t &title = vmg->tt_srpt->title[i];
                if (title.title_set_nr == set)
                    info.titles[std::size_t(i)].times = titleTimesOf(*vts, title.vts_ttn);
            }
        }
    }

    reading(-1);
    info.discId = discIdOf(reader.get());

    // Judged from what libdvdread delivers, which descrambles when libdvdcss is installed.
    if (const std::optional<QString> problem = encryptionProblem(reader.get(), info.navigationPath))
        fail(*problem);
    return info;
}

} // namespace engine
