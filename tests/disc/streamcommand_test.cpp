#include "dvd/disc/streamcommand.h"

#include "dvd/disc/useroperations.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<int> bytes(const vm_cmd_t &cmd) { return {cmd.bytes, cmd.bytes + 8}; }

TEST(StreamCommand, SetStnBytes)
{
    struct Case {
        const char *what;
        vm_cmd_t cmd;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"audio 0", dvd::setAudioStreamCommand(0), {0x51, 0, 0, 0x80, 0, 0, 0, 0}},
        {"audio 7", dvd::setAudioStreamCommand(7), {0x51, 0, 0, 0x87, 0, 0, 0, 0}},
        {"subpicture 0 shown", dvd::setSubpictureCommand(0, true), {0x51, 0, 0, 0, 0xC0, 0, 0, 0}},
        {"subpicture 1 hidden", dvd::setSubpictureCommand(1, false), {0x51, 0, 0, 0, 0x81, 0, 0, 0}},
        {"subpicture 31 shown", dvd::setSubpictureCommand(31, true), {0x51, 0, 0, 0, 0xDF, 0, 0, 0}},
        {"angle 1", dvd::setAngleCommand(1), {0x51, 0, 0, 0, 0, 0x81, 0, 0}},
        {"angle 9", dvd::setAngleCommand(9), {0x51, 0, 0, 0, 0, 0x89, 0, 0}},
        // Several at once, as the reader gives them.
        {"nothing", dvd::setStreamsCommand(std::nullopt, std::nullopt, std::nullopt), {0x51, 0, 0, 0, 0, 0, 0, 0}},
        {"audio 2, subpicture 3 shown, angle 2", dvd::setStreamsCommand(2, dvd::SubpictureSetting{3, true}, 2),
         {0x51, 0, 0, 0x82, 0xC3, 0x82, 0, 0}},
        {"audio 0 and angle 1, subpicture left", dvd::setStreamsCommand(0, std::nullopt, 1), {0x51, 0, 0, 0x80, 0, 0x81, 0, 0}},
        {"subpicture 0 hidden alone", dvd::setStreamsCommand(std::nullopt, dvd::SubpictureSetting{0, false}, std::nullopt),
         {0x51, 0, 0, 0, 0x80, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bytes(c.cmd), c.expected) << c.what;
}

pgc_t pgcWith(std::array<std::uint16_t, 8> audio, std::array<std::uint32_t, 4> subpicture)
{
    pgc_t pgc{};
    for (int i = 0; i < 8; ++i)
        pgc.audio_control[i] = audio[i];
    for (int i = 0; i < 4; ++i)
        pgc.subp_control[i] = subpicture[i];
    return pgc;
}

TEST(StreamCommand, AvailabilityAndPhysicalNumbersFromControlWords)
{
    // Audio 0 -> physical 0, audio 1 absent, audio 2 -> physical 1 (0x8000 | physical << 8).
    // Subpicture 0: 4:3 physical 0, wide 2; subpicture 1 absent; subpicture 2: physical 1.
    const pgc_t pgc = pgcWith({0x8000, 0x0000, 0x8100, 0, 0, 0, 0, 0},
                              {0x80000200u | (2u << 16), 0x00000000u, 0x81010101u, 0});
    EXPECT_EQ(dvd::audioAvailabilityMask(pgc), 0b101u);
    EXPECT_EQ(dvd::subpictureAvailabilityMask(pgc), 0b101u);
    EXPECT_EQ(dvd::audioPhysicalStream(pgc, 0), 0);
    EXPECT_EQ(dvd::audioPhysicalStream(pgc, 1), -1);
    EXPECT_EQ(dvd::audioPhysicalStream(pgc, 2), 1);
    EXPECT_EQ(dvd::audioPhysicalStream(pgc, 8), -1);
    EXPECT_EQ(dvd::subpicturePhysicalStream(pgc, 0, false), 0);
    EXPECT_EQ(dvd::subpicturePhysicalStream(pgc, 0, true), 2);
    EXPECT_EQ(dvd::subpicturePhysicalStream(pgc, 1, false), -1);
    EXPECT_EQ(dvd::subpicturePhysicalStream(pgc, 2, false), 1);
    EXPECT_EQ(dvd::subpicturePhysicalStream(pgc, 32, false), -1);
}

TEST(StreamCommand, RefusalsSayWhy)
{
    const user_ops_t none{};
    const user_ops_t noAudio = dvd::fromDiscWord(1u << 20);
    const user_ops_t noSubpicture = dvd::fromDiscWord(1u << 21);
    const user_ops_t noAngle = dvd::fromDiscWord(1u << 22);

    struct Case {
        const char *what;
        std::optional<std::string> refusal;
        const char *expectedPart; // nullptr: allowed
    };
    const Case cases[] = {
        {"audio ok", dvd::refuseAudioChange(1, 2, 0b11, none), nullptr},
        {"audio out of range", dvd::refuseAudioChange(2, 2, 0b111, none), "does not exist"},
        {"audio negative", dvd::refuseAudioChange(-1, 2, 0b11, none), "does not exist"},
        {"audio absent in pgc", dvd::refuseAudioChange(1, 2, 0b01, none), "not available"},
        {"audio none at all", dvd::refuseAudioChange(0, 0, 0, none), "no audio"},
        {"audio prohibited", dvd::refuseAudioChange(0, 2, 0b11, noAudio), "prohibits audio stream change"},
        {"other masks do not matter", dvd::refuseAudioChange(0, 2, 0b11, noSubpicture), nullptr},
        {"subpicture ok", dvd::refuseSubpictureChange(1, 2, 0b11, noAudio), nullptr},
        {"subpicture beyond 32", dvd::refuseSubpictureChange(32, 40, 0xFFFFFFFF, none), "does not exist"},
        {"subpicture prohibited", dvd::refuseSubpictureChange(0, 2, 0b11, noSubpicture),
         "prohibits subpicture stream change"},
        {"angle ok", dvd::refuseAngleChange(2, 2, none), nullptr},
        {"angle 1 outside a block", dvd::refuseAngleChange(1, 1, none), nullptr},
        {"angle too high", dvd::refuseAngleChange(3, 2, none), "does not exist"},
        {"angle 0", dvd::refuseAngleChange(0, 2, none), "does not exist"},
        {"angle prohibited", dvd::refuseAngleChange(2, 2, noAngle), "prohibits angle change"},
    };
    for (const Case &c : cases) {
        if (!c.expectedPart) {
            EXPECT_FALSE(c.refusal) << c.what << ": " << c.refusal.value_or("");
        } else {
            ASSERT_TRUE(c.refusal) << c.what;
            EXPECT_NE(c.refusal->find(c.expectedPart), std::string::npos) << c.what << ": " << *c.refusal;
        }
    }
}

} // namespace
