#pragma once
// Stream and angle selection for libdvdnav 6.1.1, which has no setter: the engine executes the
// DVD VM command SetSTN through dvdnav_button_activate_cmd. The VM accepts any value, so the
// refuse* checks below must pass first; each returns the text of the DvdError to raise, or
// nothing when the change may go ahead.

#include <dvdread/ifo_types.h>

#include <cstdint>
#include <optional>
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
vm_cmd_t setAudioStreamCommand(int audioStream);
vm_cmd_t setSubpictureCommand(int subpictureStream, bool display);
vm_cmd_t setAngleCommand(int angle);

// Availability of logical streams in a program chain, from its control words (audio: bit 15;
// subpicture: bit 31). Bit i of the result = logical stream i is available.
std::uint32_t audioAvailabilityMask(const pgc_t &pgc);
std::uint32_t subpictureAvailabilityMask(const pgc_t &pgc);

// Physical sub-stream number of a logical stream, -1 when it is not available. Subpictures give
// the number for a 4:3 picture; wide pictures use the other fields of the word.
int audioPhysicalStream(const pgc_t &pgc, int audioStream);
int subpicturePhysicalStream(const pgc_t &pgc, int subpictureStream, bool wide);

// streamCount is the title set's number of streams (VTSI_MAT); availableMask as above.
std::optional<std::string> refuseAudioChange(int audioStream, int streamCount,
                                             std::uint32_t availableMask, const user_ops_t &ops);
// Also guards turning the display on or off: pass the current stream with the new flag.
std::optional<std::string> refuseSubpictureChange(int subpictureStream, int streamCount,
                                                  std::uint32_t availableMask,
                                                  const user_ops_t &ops);
// angleCount from dvdnav_get_angle_info (1 outside an angle block).
std::optional<std::string> refuseAngleChange(int angle, int angleCount, const user_ops_t &ops);

} // namespace dvd
