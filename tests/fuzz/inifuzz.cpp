// libFuzzer target: the INI round-trip check on arbitrary inputs.

#include "tests/fuzz/iniroundtrip.h"
#include "tests/fuzz/scratchdir.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QString scratchPath()
{
    return fuzzscratch::folder("inifuzz") + QStringLiteral("/Cordalune.ini");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Set on the first input only; later inputs reuse the path, and the check overwrites the file
    // there.
    static const QString path = scratchPath();
    const std::string broken = checkIniRoundTrip(QByteArrayView(data, qsizetype(size)), path);
    if (!broken.empty()) {
        std::fprintf(stderr, "INI round trip broken: %s\n", broken.c_str());
        // Aborting is how libFuzzer learns that this input is a finding.
        std::abort();
    }
    return 0;
}
