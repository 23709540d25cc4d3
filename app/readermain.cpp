// cordalune-reader: the player's disc reader (dvd/engine/readerprocess.h). Started by the player
// for each Play with its ends of the sockets and the serial counter's memory on fixed
// descriptors, the disc's folder, then what the disc is to be told about the player (the
// settings and the locale, one argument each); not meant to be run by hand.
#include "app/standardstreams.h"
#include "dvd/engine/playerregisters.h"
#include "dvd/engine/readerservice.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    keepStandardStreamsOpen();
    ignoreBrokenPipes();
    if (argc != 5 + engine::PlayerArgumentCount) {
        std::fprintf(stderr, "cordalune-reader is started by Cordalune, not by hand\n");
        return 2;
    }
    QList<QByteArray> player;
    for (int i = 5; i < argc; ++i)
        player.append(QByteArray(argv[i]));
    QLocale locale;
    const engine::PlayerSettings settings = engine::playerSettingsFromArguments(player, locale);
    engine::runReaderService(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), QFile::decodeName(argv[4]),
                             settings, locale);
}
