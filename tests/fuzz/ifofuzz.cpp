// libFuzzer target: a VIDEO_TS.IFO and a VTS_01_0.IFO from the input (tests/fuzz/ifocheck.h)
// opened as the disc reader opens a disc; a crash or a broken rule is a finding.

#include "tests/fuzz/ifocheck.h"
#include "tests/fuzz/scratchdir.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QString scratchFolder()
{
    // libdvdread's complaints about every damaged table would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("dvd.*=false"));
    return fuzzscratch::folder("ifofuzz") + QStringLiteral("/VIDEO_TS");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString folder = scratchFolder();
    const std::string broken = ifocheck::loadAndCheck({data, size}, folder);
    if (!broken.empty()) {
        std::fprintf(stderr, "ifo_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
