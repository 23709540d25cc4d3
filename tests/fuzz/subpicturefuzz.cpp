// libFuzzer target: our subpicture decoder and renderer on arbitrary units; any broken rule
// (subpicturecheck.h) is a crash.

#include "tests/fuzz/subpicturecheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string broken = subpicturecheck::decodeAndCheck({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "subpicture_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
