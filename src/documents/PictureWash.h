#pragma once
// The washed-out look of the background picture: every channel pulled into a narrow band of
// light values (low contrast, high brightness), so text printed over it stays legible. Works
// on decoded pixels; decoding and encoding belong to the caller.

#include <cstdint>
#include <span>

namespace vexamo {

// One channel value, 0..255, washed.
std::uint8_t WashChannel(std::uint8_t value);

// Washes interleaved channel bytes in place (RGB, RGBA with alpha every `stride`-th byte
// left alone when `alphaLast` is set).
void WashPixels(std::span<std::uint8_t> channels, int stride = 3, bool alphaLast = false);

} // namespace vexamo
