// libFuzzer target: the program-stream demultiplexer on arbitrary bytes, fed in the
// navigation's 2048-byte blocks; any broken rule (psdemuxcheck.h) is a crash.

#include "tests/fuzz/psdemuxcheck.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The demuxer's debug lines on every malformed packet would drown the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("dvd.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string broken = psdemuxcheck::demuxAndCheck({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "psdemux_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
