// libFuzzer target: one NAV pack through libdvdread's PCI/DSI reading, the reader process's VOBU
// length and the menu's button table (tests/fuzz/navpackcheck.h); a crash or a broken rule is a
// finding.

#include "tests/fuzz/navpackcheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string broken = navpackcheck::check({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "navpack_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
