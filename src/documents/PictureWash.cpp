#include "documents/PictureWash.h"

namespace vexamo {

// Contrast 0.1 around the middle grey (v -> 102 + v/5), then brightness 0.9 (80 % of the way
// to white): 224.4 + v/25, so the whole picture lies between 224 and 235.
std::uint8_t WashChannel(std::uint8_t value) {
    return static_cast<std::uint8_t>((5610 + value + 12) / 25);
}

void WashPixels(std::span<std::uint8_t> channels, int stride, bool alphaLast) {
    if (stride <= 0)
        return;
    const auto step = static_cast<std::size_t>(stride);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (alphaLast && i % step == step - 1)
            continue;
        channels[i] = WashChannel(channels[i]);
    }
}

} // namespace vexamo
