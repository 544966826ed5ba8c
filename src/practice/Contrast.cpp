/*
 * Computes relative luminance by linearising each clamped sRGB channel and weighting the three
 * channels, and the contrast ratio of two colours from their luminances.
 */
#include "practice/Contrast.h"

#include <algorithm>
#include <cmath>

namespace vexamo {

namespace {

double Linear(int channel) {
    // Channels below 0 or above 255 are clamped first.
    const double c = std::clamp(channel, 0, 255) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(Rgb colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) +
           0.0722 * Linear(colour.blue);
}

double ContrastRatio(Rgb first, Rgb second) {
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace vexamo
