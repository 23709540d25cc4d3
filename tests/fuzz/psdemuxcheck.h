#pragma once
// The rules the program-stream demultiplexer keeps on any input, checked by its fuzz target
// and by the regression test that replays what the fuzzer found.
//
// The input is fed as the navigation delivers it: 2048-byte blocks, the last one short. Every
// packet handed out must lie inside the block being parsed, carry a non-empty payload (the NAV
// data may be empty), number its stream within its family, and carry timestamps that fit in
// 33 bits; the counters must agree with what the sink saw.

#include <cstdint>
#include <span>
#include <string>

namespace psdemuxcheck {

// Empty when every rule held; otherwise the first one broken, in words.
std::string demuxAndCheck(std::span<const std::uint8_t> data);

} // namespace psdemuxcheck
