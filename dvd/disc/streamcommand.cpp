/*
 * Builds the VM command that switches streams or angle, and decides beforehand whether such a
 * switch may be asked for. The audio and subpicture checks share refuseStream, fed with the mask
 * from availabilityMask; angles have no mask and are checked by count alone. In each case the
 * disc's own prohibition is consulted last, once the target is known to exist.
 */
#include "dvd/disc/streamcommand.h"

#include "dvd/disc/useroperations.h"

namespace dvd {

namespace {

constexpr std::uint8_t kSet = 0x80;
constexpr std::uint8_t kDisplay = 0x40;

std::optional<std::string> refuseStream(const char *kind, int stream, int count, int maxCount,
                                        std::uint32_t availableMask, const user_ops_t &ops,
                                        UserOperation op)
{
    if (count <= 0)
        return std::string("this title has no ") + kind + " streams";
    // Has to precede the mask test: both callers pass a maxCount of at most 32, so the shift below
    // stays within the word.
    if (stream < 0 || stream >= count || stream >= maxCount)
        return std::string(kind) + " stream " + std::to_string(stream) + " does not exist (the title has "
               + std::to_string(count) + ")";
    if (!((availableMask >> stream) & 1u))
        return std::string(kind) + " stream " + std::to_string(stream)
               + " is not available in this part of the disc";
    return refuseOperation(ops, op);
}

} // namespace

// Values are masked to their field width, not checked, so an out-of-range number would silently
// select another stream: audio 9 becomes 1.
vm_cmd_t setStreamsCommand(std::optional<int> audioStream, std::optional<SubpictureSetting> subpicture,
                           std::optional<int> angle)
{
    vm_cmd_t cmd{};
    cmd.bytes[0] = 0x51;
    if (audioStream)
        cmd.bytes[3] = std::uint8_t(kSet | (*audioStream & 0x07));
    // Stream 2 with display on gives 0x80 | 0x40 | 2 = 0xC2, with display off 0x82.
    if (subpicture)
        cmd.bytes[4] = std::uint8_t(kSet | (subpicture->display ? kDisplay : 0) | (subpicture->stream & 0x1F));
    if (angle)
        cmd.bytes[5] = std::uint8_t(kSet | (*angle & 0x0F));
    return cmd;
}

std::uint32_t availabilityMask(std::span<const int> physical)
{
    std::uint32_t mask = 0;
    // The cap of 32 keeps the shift defined. Physical numbers {0, -1, 2} give mask 0b101.
    for (std::size_t s = 0; s < physical.size() && s < 32; ++s)
        if (physical[s] >= 0)
            mask |= 1u << s;
    return mask;
}

std::optional<std::string> refuseAudioChange(int audioStream, int streamCount,
                                             std::uint32_t availableMask, const user_ops_t &ops)
{
    return refuseStream("audio", audioStream, streamCount, kMaxAudioStreams, availableMask, ops,
                        UserOperation::AudioStreamChange);
}

std::optional<std::string> refuseSubpictureChange(int subpictureStream, int streamCount,
                                                  std::uint32_t availableMask,
                                                  const user_ops_t &ops)
{
    return refuseStream("subpicture", subpictureStream, streamCount, kMaxSubpictureStreams,
                        availableMask, ops, UserOperation::SubpictureStreamChange);
}

std::optional<std::string> refuseAngleChange(int angle, int angleCount, const user_ops_t &ops)
{
    // The text names at least one angle even when angleCount is 0 or less.
    if (angle < 1 || angle > angleCount || angle > kMaxAngles)
        return "angle " + std::to_string(angle) + " does not exist here (angles: "
               + std::to_string(angleCount < 1 ? 1 : angleCount) + ")";
    return refuseOperation(ops, UserOperation::AngleChange);
}

} // namespace dvd
