// What an unreadable patch costs the viewer: pictures lost around it against the VOBUs it
// touches, and that no picture is shown out of order across the gap. The drive fails the reads
// (FaultyDrive, EIO) of chosen sectors of plain's title VOB; the VOBUs are told from the VOB's
// own NAV packs. Every presented picture is recorded; plain's title has one timeline, so their
// times must only grow.

#include "faultydrive.h"
#include "playerprobe.h"
#include "watchdog.h"

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/videosink.h"
#include "fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kSector = 2048;
constexpr std::int64_t kFrameTicks = 90000 / fixtures::kFramesPerSecond;

struct Vobu {
    std::int64_t sector; // its NAV pack, from the VOB's start
    std::int64_t startPtm, endPtm;
};

std::uint32_t bigEndian(const char *p)
{
    return std::uint32_t(std::uint8_t(p[0])) << 24 | std::uint32_t(std::uint8_t(p[1])) << 16 | std::uint32_t(std::uint8_t(p[2])) << 8
           | std::uint8_t(p[3]);
}

// The VOB's NAV packs: a PCI packet (private stream 2, sub-stream 0) after the pack and
// system headers; its PCI_GI holds the VOBU's start and end PTM at +12 and +16.
std::vector<Vobu> vobusOf(const QString &path)
{
    QFile file(path);
    std::vector<Vobu> vobus;
    if (!file.open(QIODevice::ReadOnly))
        return vobus;
    const QByteArray bytes = file.readAll();
    for (std::int64_t at = 0; at + kSector <= bytes.size(); at += kSector) {
        const char *s = bytes.constData() + at;
        if (bigEndian(s + 0x26) == 0x000001BF && s[0x2C] == 0)
            vobus.push_back({at / kSector, bigEndian(s + 0x2D + 12), bigEndian(s + 0x2D + 16)});
    }
    return vobus;
}

// Every picture presented, in order.
class RecordingSink final : public engine::VideoSink {
public:
    void present(const engine::Picture &picture) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back(picture.pts.count());
    }
    void clear(const QString &) override {}
    std::vector<std::int64_t> shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::int64_t> m_shown;
};

struct Patch {
    const char *name;
    int vobu;              // the VOBU the patch starts in (index in the VOB)
    std::int64_t offset;   // from that VOBU's NAV pack, in sectors (negative: before it)
    std::int64_t sectors;
};

class DamageCost : public ::testing::TestWithParam<Patch> {};

TEST_P(DamageCost, LosesAtMostTheVobusTouchedAndNothingOutOfOrder)
{
    const Patch patch = GetParam();
    reliability::Watchdog watchdog(std::string("DamageCost ") + patch.name, reliability::hangLimit(90s));
    faultydrive_clear();
    const QString vob = fixtures::fixtureDir("plain") + QStringLiteral("/VTS_01_1.VOB");
    const std::vector<Vobu> vobus = vobusOf(vob);
    ASSERT_GT(vobus.size(), std::size_t(patch.vobu + 2)) << "plain's VOB has too few VOBUs for the row";
    const std::int64_t from = vobus[std::size_t(patch.vobu)].sector + patch.offset, to = from + patch.sectors;
    // The VOBUs the patch touches: from the one holding its first sector to the one holding its last.
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < vobus.size(); ++i) {
        if (vobus[i].sector <= from)
            first = i;
        if (vobus[i].sector < to)
            last = i;
    }
    ASSERT_LT(last + 1, vobus.size()) << "the patch must end before the last VOBU";
    const std::int64_t touched = vobus[last].endPtm - vobus[first].startPtm;
    const std::int64_t damagedTicks = std::max<std::int64_t>(
        1, (vobus[last + 1].startPtm - vobus[first].startPtm) * patch.sectors / (vobus[last + 1].sector - vobus[first].sector));

    faultydrive_add("VTS_01_1.VOB", from * kSector, to * kSector, FaultyDriveFail, 0);
    RecordingSink recorder;
    DvdEngineControl::Options options;
    options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
    };
    options.observer = &recorder;
    DvdEngineControl control(nullptr, options);
    control.resize(720, 576);
    control.setDVDDirectory(fixtures::fixtureDir("plain"));
    control.Play();
    control.PostStartCall();
    watchdog.phase("playing the title to its end");
    ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(40s)));
    faultydrive_clear();
    EXPECT_GT(faultydrive_failed(), 0) << "the damage was never met";
    EXPECT_TRUE(control.errorLine().isEmpty()) << qPrintable(control.errorLine());

    const std::vector<std::int64_t> shown = recorder.shown();
    ASSERT_GT(shown.size(), 10u);
    // In order: one timeline, so every picture's time is later than the one before.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]) << "picture " << i << " shown out of order";
    // Lost: the longest gap between pictures shown around the damage, less one picture's time.
    std::int64_t lost = 0;
    const std::int64_t around0 = vobus[first].startPtm - 90000, around1 = vobus[last].endPtm + 90000;
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i] >= around0 && shown[i - 1] <= around1)
            lost = std::max(lost, shown[i] - shown[i - 1] - kFrameTicks);
    std::printf("[ measured ] %s: %lld sectors (%.0f ms of stream) in VOBU %zu..%zu (%.0f ms): %.0f ms of picture lost, %zu pictures shown\n",
                patch.name, static_cast<long long>(patch.sectors), damagedTicks / 90.0, first, last, touched / 90.0, lost / 90.0,
                shown.size());
    // The touched VOBUs and no more; the open GOP after the gap begins with pictures that lean on
    // the one before it, which is gone (two at most in the fixtures' GOPs).
    EXPECT_LE(lost, touched + 2 * kFrameTicks) << "lost " << lost / 90 << " ms; the damaged VOBUs hold " << touched / 90 << " ms";
}

INSTANTIATE_TEST_SUITE_P(Patches, DamageCost,
                         ::testing::Values(Patch{"OneSector", 2, 5, 1}, Patch{"SixteenInAVobu", 2, 3, 16},
                                           Patch{"SixteenOverANavPack", 3, -8, 16}, Patch{"SixtyFour", 2, 3, 64}),
                         [](const ::testing::TestParamInfo<Patch> &info) { return std::string(info.param.name); });

} // namespace
