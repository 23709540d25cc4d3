/*
 * Tests the commands that switch audio, subpicture and angle, and the checks made before such a
 * switch. One part compares the eight command bytes, one the mask built from physical stream
 * numbers, and one the refusals, which take a mask of that kind for audio and subpictures. Each
 * test runs over a table of cases, with the case's name in the failure message.
 */
#include "dvd/disc/streamcommand.h"

#include "dvd/disc/useroperations.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Copies the eight bytes as ints, so they compare with the plain number lists below and are
// printed as numbers on failure.
std::vector<int> bytes(const vm_cmd_t &cmd) { return {cmd.bytes, cmd.bytes + 8}; }

TEST(StreamCommand, SetStnBytes)
{
    struct Case {
        const char *what;
        vm_cmd_t cmd;
        std::vector<int> expected;
    };
    // Byte 3 is for audio, byte 4 for subpicture and byte 5 for angle; 0x80 marks a value as set,
    // and a zero byte leaves that stream alone. For subpictures, 0x40 is added when shown: stream
    // 31 shown is 0x80 + 0x40 + 0x1F = 0xDF. This is why audio 0 is 0x80 and not 0.
    const Case cases[] = {
        {"audio 0", dvd::setStreamsCommand(0, std::nullopt, std::nullopt), {0x51, 0, 0, 0x80, 0, 0, 0, 0}},
        {"audio 7", dvd::setStreamsCommand(7, std::nullopt, std::nullopt), {0x51, 0, 0, 0x87, 0, 0, 0, 0}},
        {"subpicture 0 shown", dvd::setStreamsCommand(std::nullopt, dvd::SubpictureSetting{0, true}, std::nullopt), {0x51, 0, 0, 0, 0xC0, 0, 0, 0}},
        {"subpicture 1 hidden", dvd::setStreamsCommand(std::nullopt, dvd::SubpictureSetting{1, false}, std::nullopt), {0x51, 0, 0, 0, 0x81, 0, 0, 0}},
        {"subpicture 31 shown", dvd::setStreamsCommand(std::nullopt, dvd::SubpictureSetting{31, true}, std::nullopt), {0x51, 0, 0, 0, 0xDF, 0, 0, 0}},
        {"angle 1", dvd::setStreamsCommand(std::nullopt, std::nullopt, 1), {0x51, 0, 0, 0, 0, 0x81, 0, 0}},
        {"angle 9", dvd::setStreamsCommand(std::nullopt, std::nullopt, 9), {0x51, 0, 0, 0, 0, 0x89, 0, 0}},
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

TEST(StreamCommand, AvailabilityFromPhysicalNumbers)
{
    struct Case {
        const char *what;
        std::vector<int> physical;
        std::uint32_t expected;
    };
    // Bit i is set when entry i is not negative, so {0, -1, 1} gives 0b101. The value itself does
    // not matter, only its sign, and entries after the 32nd have no bit to set.
    const Case cases[] = {
        {"none carried", {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
        {"first and third", {0, -1, 1, -1, -1, -1, -1, -1}, 0b101u},
        {"physical 0 counts as carried", {-1, 0}, 0b10u},
        {"all 32 subpicture streams", std::vector<int>(32, 3), 0xFFFFFFFFu},
        {"past 32 nothing more", std::vector<int>(40, 0), 0xFFFFFFFFu},
        {"nothing at all", {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvd::availabilityMask(c.physical), c.expected) << c.what;
}

TEST(StreamCommand, RefusalsSayWhy)
{
    const user_ops_t none{};
    // Bits 20, 21 and 22 prohibit audio, subpicture and angle changes; each must affect only its
    // own kind.
    const user_ops_t noAudio = dvd::fromDiscWord(1u << 20);
    const user_ops_t noSubpicture = dvd::fromDiscWord(1u << 21);
    const user_ops_t noAngle = dvd::fromDiscWord(1u << 22);

    struct Case {
        const char *what;
        std::optional<std::string> refusal;
        const char *expectedPart; // nullptr: allowed
    };
    // Audio and subpicture checks take the stream, the stream count, the availability mask and the
    // prohibitions. In the out-of-range audio case, bit 2 of the mask is set on purpose, so the
    // count alone must cause the refusal. Streams count from 0 but angles from 1, so angle 2 of 2
    // is allowed and angle 0 is not.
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
            // Stops the test here if there is no message, because the next line dereferences it.
            // Only a part of the text is compared, so the wording around it may change.
            ASSERT_TRUE(c.refusal) << c.what;
            EXPECT_NE(c.refusal->find(c.expectedPart), std::string::npos) << c.what << ": " << *c.refusal;
        }
    }
}

} // namespace
