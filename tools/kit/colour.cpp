/*
 * Converts colours to hue, saturation and value and back. Hue is counted in turns, so it wraps at
 * 1.
 */
#include "kit/colour.hpp"

namespace zelmor::kit {

Hsv to_hsv(const eng::Color& c) {
    double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    double d = mx - mn, h = 0.0;
    if (d > 0.0) {
        // fmod keeps the sign, so reds leaning to blue come out negative and are wrapped below:
        // (1, 0, 0.5) gives -0.5, then -0.083, then 0.917.
        if (mx == c.r) h = std::fmod((c.g - c.b) / d, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
        if (h < 0.0) h += 1.0;
    }
    return {h, mx > 0.0 ? d / mx : 0.0, mx};
}

eng::Color from_hsv(Hsv k, double alpha) {
    double h = k.h - std::floor(k.h);
    double c = k.v * k.s, hp = h * 6.0;
    double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    // A tiny negative hue can round to exactly 1 above, making hp 6; the cap keeps it in the last
    // sector, where x is 0 and the result is red.
    switch (std::min(5, static_cast<int>(hp))) {
    case 0:
        r = c;
        g = x;
        break;
    case 1:
        r = x;
        g = c;
        break;
    case 2:
        g = c;
        b = x;
        break;
    case 3:
        g = x;
        b = c;
        break;
    case 4:
        r = x;
        b = c;
        break;
    default:
        r = c;
        b = x;
        break;
    }
    double m = k.v - c;
    return {r + m, g + m, b + m, alpha};
}

} // namespace zelmor::kit
