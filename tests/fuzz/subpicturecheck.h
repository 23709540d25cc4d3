#pragma once
// The rules our subpicture decoder (dvd/disc/subpicture.h) keeps on any unit, checked by its
// fuzz target and by the test that replays what the fuzzer found.
//
// A decoded unit has one pixel code (0-3) per pixel of its rectangle, CLUT indices and alphas
// of four bits, a non-negative start delay; rendering it, with and without a highlight over
// part of it, gives an image exactly its size.

#include <cstdint>
#include <span>
#include <string>

namespace subpicturecheck {

// Empty when every rule held; otherwise the first one broken, in words. The first byte of
// `input` places the highlight; the rest is the unit.
std::string decodeAndCheck(std::span<const std::uint8_t> input);

} // namespace subpicturecheck
