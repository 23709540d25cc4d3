// libFuzzer target: an authored disc whose navigation bytes (commands, links, program maps, cell
// flags, menu buttons) the input overlays, played by libdvdnav's machine with a budget of calls
// (tests/fuzz/navmachinecheck.h); a crash, a hang or a broken rule is a finding.
//
//   CORDALUNE_NAVFUZZ_FIXTURE  the VIDEO_TS folder to start from (default: build/fixtures/basic)
//   CORDALUNE_NAVFUZZ_SEEDS    a folder to write the seed inputs into at start
//   CORDALUNE_NAVFUZZ_VERBOSE  say how each input ended

#include "tests/fuzz/navmachinecheck.h"
#include "tests/fuzz/scratchdir.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

navmachine::Disc disc;

void writeSeeds(const QString &folder)
{
    QDir().mkpath(folder);
    std::string seed = navmachine::seedOf(disc);
    // As authored, and with each kind of act at the stills.
    for (int action = 0; action < 9; ++action) {
        if (action > 0)
            for (std::size_t i = 0; i < navmachine::ActionBytes; ++i)
                seed[i] = char(action - 1 + 8 * int(i));
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(action)));
        if (file.open(QIODevice::WriteOnly))
            file.write(seed.data(), qint64(seed.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QByteArray given = qgetenv("CORDALUNE_NAVFUZZ_FIXTURE");
    const QString fixture = given.isEmpty() ? QStringLiteral(CORDALUNE_NAVFUZZ_FIXTURE) : QString::fromLocal8Bit(given);
    const std::string failed = navmachine::prepare(fixture, fuzzscratch::folder("navfuzz") + QStringLiteral("/VIDEO_TS"), disc);
    if (!failed.empty()) {
        std::fprintf(stderr, "navmachine_fuzz: %s\n", failed.c_str());
        std::exit(1);
    }
    std::fprintf(stderr, "navmachine_fuzz: %zu regions, %zu bytes to overlay\n", disc.regions.size(), disc.pristine.size());
    if (const QByteArray seeds = qgetenv("CORDALUNE_NAVFUZZ_SEEDS"); !seeds.isEmpty())
        writeSeeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool verbose = !qgetenv("CORDALUNE_NAVFUZZ_VERBOSE").isEmpty();
    const navmachine::Outcome outcome = navmachine::run(disc, {data, size});
    if (verbose)
        std::fprintf(stderr, "navmachine_fuzz: %d calls, %d blocks, %s%s\n", outcome.calls, outcome.blocks,
                     outcome.stopped ? "stopped" : "budget spent", outcome.error.empty() ? "" : (": " + outcome.error).c_str());
    if (!outcome.broken.empty()) {
        std::fprintf(stderr, "navmachine_fuzz: %s\n", outcome.broken.c_str());
        std::abort();
    }
    return 0;
}
