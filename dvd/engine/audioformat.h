#pragma once
// The one format every audio output takes: 48 kHz, stereo, signed 16-bit, interleaved.
// Decoded sound of any coding is resampled and downmixed to it.

#include <array>

namespace engine {

constexpr int OutputRate = 48000;
constexpr int OutputChannels = 2;

// Private-stream sub-stream id of an audio packet: AC-3 0x80+n, DTS 0x88+n, LPCM 0xA0+n,
// MPEG audio 0xC0+n (its PES stream id). -1 for none.
constexpr int NoAudioStream = -1;

// The audio streams the navigation offered where a block was read: the sub-stream id of the
// chosen one and those of the program chain's logical streams 0-7 in order (NoAudioStream
// where there is none) - the order in which another is taken when the chosen one has no sound.
struct AudioPlan {
    int programChain = 0; // changes whenever the disc moves to another program chain
    int chosen = NoAudioStream;
    std::array<int, 8> streams{NoAudioStream, NoAudioStream, NoAudioStream, NoAudioStream,
                               NoAudioStream, NoAudioStream, NoAudioStream, NoAudioStream};
    bool operator==(const AudioPlan &) const = default;
};

} // namespace engine
