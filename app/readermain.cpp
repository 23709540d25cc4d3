// cordalune-reader: the player's disc reader (dvd/engine/readerprocess.h). Started by the player
// for each Play with its ends of the sockets and the serial counter's memory on fixed
// descriptors and the disc's folder as the last argument; not meant to be run by hand.
#include "dvd/engine/readerservice.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "cordalune-reader is started by Cordalune, not by hand\n");
        return 2;
    }
    engine::runReaderService(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), QFile::decodeName(argv[4]));
}
