/*
 * Turns libdvdread's 16-byte disc hash into text; a null reader gives an empty string as well.
 */
#include "dvd/engine/discid.h"

#include <QByteArray>

namespace engine {

QString discIdOf(dvd_reader_t *reader)
{
    unsigned char digest[16] = {};
    if (!reader || DVDDiscID(reader, digest) != 0)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

} // namespace engine
