#pragma once
// The one format every audio output takes: 48 kHz, stereo, signed 16-bit, interleaved.
// Decoded sound of any coding is resampled and downmixed to it.

namespace engine {

constexpr int OutputRate = 48000;
constexpr int OutputChannels = 2;

// Private-stream sub-stream id of an audio packet: AC-3 0x80+n, DTS 0x88+n, LPCM 0xA0+n,
// MPEG audio 0xC0+n (its PES stream id). -1 for none.
constexpr int NoAudioStream = -1;

} // namespace engine
