#pragma once
// Stream and angle selection for libdvdnav 6.1.1, which has no setter: the engine executes the
// DVD VM command SetSTN through dvdnav_button_activate_cmd. The VM accepts any value, so the
// refuse* checks below must pass first; each returns the text of the DvdError to raise, or
// nothing when the change may go ahead.

#include <dvdread/ifo_types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dvd {

constexpr int kMaxAudioStreams = 8;
constexpr int kMaxSubpictureStreams = 32;
constexpr int kMaxAngles = 9;

// SetSTN: 51 00 00 AA SS GG 00 00. A zero field leaves that setting unchanged; bit 7 of a field
// says "set". Streams are logical (0-based), angles 1-based; the caller validates the range.
// The subpicture field carries the stream and the display flag together.
struct SubpictureSetting {
    int stream = 0;
    bool display = false;
};
// Any of the three at once; an empty one is left as it is.
vm_cmd_t setStreamsCommand(std::optional<int> audioStream, std::optional<SubpictureSetting> subpicture,
                           std::optional<int> angle);

// Bit i set when logical stream i is available in the program chain: physical[i] is the
// physical number libdvdnav gives for it (dvdnav_get_audio_logical_stream and its subpicture
// twin), -1 for a stream the chain does not carry. Only the first 32 count.
std::uint32_t availabilityMask(std::span<const int> physical);

// streamCount is the title set's number of streams (VTSI_MAT); availableMask from
// availabilityMask.
std::optional<std::string> refuseAudioChange(int audioStream, int streamCount,
                                             std::uint32_t availableMask, const user_ops_t &ops);
// Also guards turning the display on or off: pass the current stream with the new flag.
std::optional<std::string> refuseSubpictureChange(int subpictureStream, int streamCount,
                                                  std::uint32_t availableMask,
                                                  const user_ops_t &ops);
// angleCount from dvdnav_get_angle_info (1 outside an angle block).
std::optional<std::string> refuseAngleChange(int angle, int angleCount, const user_ops_t &ops);

} // namespace dvd
