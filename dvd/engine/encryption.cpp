#include "dvd/engine/encryption.h"

#include "dvd/engine/dvdreadptr.h"
#include "dvd/engine/enginelog.h"

#include <QFile>
#include <dlfcn.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t kBlock = 2048;
// CSS scrambles every video and audio pack; a disc's first 64 blocks hold plenty of them.
constexpr int kBlocksChecked = 64;

// libdvdread keeps libdvdcss loaded once it has found it; asking the loader without loading
// gives libdvdread's own answer, not a second search that could find another copy.
bool libdvdcssIsLoaded()
{
    void *handle = ::dlopen("libdvdcss.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

bool onOpticalDiscFileSystem(const QString &path)
{
    constexpr long kUdf = 0x15013346;
    constexpr long kIso9660 = 0x9660;
    // A drive read raw is the disc itself (an image file, though, reads like any file).
    struct stat device {};
    if (::stat(QFile::encodeName(path).constData(), &device) == 0 && S_ISBLK(device.st_mode))
        return true;
    struct statfs info {};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return long(info.f_type) == kUdf || long(info.f_type) == kIso9660;
}

VideoReadResult readStart(dvd_reader_t *reader, int titleSet, dvd_read_domain_t domain)
{
    const DvdFilePtr file(DVDOpenFile(reader, titleSet, domain));
    if (!file)
        return VideoReadResult::NothingToRead;
    const ssize_t size = DVDFileSize(file.get());
    const int blocks = int(std::min<ssize_t>(kBlocksChecked, size));
    if (blocks <= 0)
        return VideoReadResult::NothingToRead;
    std::vector<unsigned char> data(std::size_t(blocks) * kBlock);
    const ssize_t got = DVDReadBlocks(file.get(), 0, std::size_t(blocks), data.data());
    if (got <= 0)
        return VideoReadResult::ReadFailed;
    return looksScrambled(data.data(), std::size_t(got) * kBlock) ? VideoReadResult::Scrambled : VideoReadResult::Plain;
}

} // namespace

bool looksScrambled(const std::uint8_t *data, std::size_t size)
{
    // In a DVD pack the first PES header follows the 14-byte pack header; its second flag byte
    // holds the two scrambling-control bits.
    for (std::size_t pack = 0; pack + kBlock <= size; pack += kBlock) {
        const std::uint8_t *p = data + pack;
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xBA))
            continue;
        const std::size_t pes = 14 + (p[13] & 7);
        if (pes + 7 > kBlock || !(p[pes] == 0 && p[pes + 1] == 0 && p[pes + 2] == 1))
            continue;
        const std::uint8_t id = p[pes + 3];
        if ((id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xC7)) && (p[pes + 6] & 0xC0) == 0x80
            && (p[pes + 6] & 0x30) != 0)
            return true;
    }
    return false;
}

std::optional<QString> encryptionProblem(VideoReadResult video, bool libdvdcssLoaded, bool onOpticalDisc)
{
    const bool encrypted = video == VideoReadResult::Scrambled
                           || (video == VideoReadResult::ReadFailed && onOpticalDisc && !libdvdcssLoaded);
    if (!encrypted)
        return std::nullopt;
    if (!libdvdcssLoaded)
        return QStringLiteral("Encrypted disc: libdvdcss is not installed");
    return QStringLiteral("Encrypted disc: libdvdcss could not decrypt it");
}

std::optional<QString> encryptionProblem(dvd_reader_t *reader, const QString &videoTsPath)
{
    // The video manager's menus, then the first title set's menus and titles: scrambled video in
    // any of them decides, then a failed read.
    const std::pair<int, dvd_read_domain_t> parts[] = {
        {0, DVD_READ_MENU_VOBS}, {1, DVD_READ_MENU_VOBS}, {1, DVD_READ_TITLE_VOBS}};
    VideoReadResult worst = VideoReadResult::NothingToRead;
    for (const auto &[titleSet, domain] : parts) {
        const VideoReadResult result = readStart(reader, titleSet, domain);
        if (result == VideoReadResult::Scrambled) {
            worst = result;
            break;
        }
        if (result == VideoReadResult::ReadFailed || (result == VideoReadResult::Plain && worst == VideoReadResult::NothingToRead))
            worst = result;
    }
    const bool css = libdvdcssIsLoaded();
    qCDebug(lcNav) << "video as libdvdread delivers it:" << int(worst) << "libdvdcss loaded:" << css;
    return encryptionProblem(worst, css, onOpticalDiscFileSystem(videoTsPath));
}

} // namespace engine
