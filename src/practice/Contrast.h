#pragma once
// The contrast of a text colour against its background, as the accessibility guidelines
// measure it: relative luminance of sRGB colours, ratio (L1 + 0.05) / (L2 + 0.05) from 1 to 21.

namespace vexamo {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// 0 for black to 1 for white.
double RelativeLuminance(Rgb colour);
// The lighter colour's luminance over the darker one's, each plus 0.05; the order of the two
// colours does not matter.
double ContrastRatio(Rgb first, Rgb second);

// The least ratios of text against its background: normal text, and the high-contrast look.
inline constexpr double kMinimumContrast = 4.5;
inline constexpr double kHighContrast = 7.0;

} // namespace vexamo
