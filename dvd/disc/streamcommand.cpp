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
    if (stream < 0 || stream >= count || stream >= maxCount)
        return std::string(kind) + " stream " + std::to_string(stream) + " does not exist (the title has "
               + std::to_string(count) + ")";
    if (!((availableMask >> stream) & 1u))
        return std::string(kind) + " stream " + std::to_string(stream)
               + " is not available in this part of the disc";
    return refuseOperation(ops, op);
}

} // namespace

vm_cmd_t setStreamsCommand(std::optional<int> audioStream, std::optional<SubpictureSetting> subpicture,
                           std::optional<int> angle)
{
    vm_cmd_t cmd{};
    cmd.bytes[0] = 0x51;
    if (audioStream)
        cmd.bytes[3] = std::uint8_t(kSet | (*audioStream & 0x07));
    if (subpicture)
        cmd.bytes[4] = std::uint8_t(kSet | (subpicture->display ? kDisplay : 0) | (subpicture->stream & 0x1F));
    if (angle)
        cmd.bytes[5] = std::uint8_t(kSet | (*angle & 0x0F));
    return cmd;
}

vm_cmd_t setAudioStreamCommand(int audioStream) { return setStreamsCommand(audioStream, std::nullopt, std::nullopt); }

vm_cmd_t setSubpictureCommand(int subpictureStream, bool display)
{
    return setStreamsCommand(std::nullopt, SubpictureSetting{subpictureStream, display}, std::nullopt);
}

vm_cmd_t setAngleCommand(int angle) { return setStreamsCommand(std::nullopt, std::nullopt, angle); }

std::uint32_t audioAvailabilityMask(const pgc_t &pgc)
{
    std::uint32_t mask = 0;
    for (int i = 0; i < kMaxAudioStreams; ++i)
        if (pgc.audio_control[i] & 0x8000)
            mask |= 1u << i;
    return mask;
}

std::uint32_t subpictureAvailabilityMask(const pgc_t &pgc)
{
    std::uint32_t mask = 0;
    for (int i = 0; i < kMaxSubpictureStreams; ++i)
        if (pgc.subp_control[i] & 0x80000000u)
            mask |= 1u << i;
    return mask;
}

int audioPhysicalStream(const pgc_t &pgc, int audioStream)
{
    if (audioStream < 0 || audioStream >= kMaxAudioStreams || !(pgc.audio_control[audioStream] & 0x8000))
        return -1;
    return (pgc.audio_control[audioStream] >> 8) & 0x07;
}

int subpicturePhysicalStream(const pgc_t &pgc, int subpictureStream, bool wide)
{
    if (subpictureStream < 0 || subpictureStream >= kMaxSubpictureStreams)
        return -1;
    const std::uint32_t word = pgc.subp_control[subpictureStream];
    if (!(word & 0x80000000u))
        return -1;
    return int((word >> (wide ? 16 : 24)) & 0x1F);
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
    if (angle < 1 || angle > angleCount || angle > kMaxAngles)
        return "angle " + std::to_string(angle) + " does not exist here (angles: "
               + std::to_string(angleCount < 1 ? 1 : angleCount) + ")";
    return refuseOperation(ops, UserOperation::AngleChange);
}

} // namespace dvd
