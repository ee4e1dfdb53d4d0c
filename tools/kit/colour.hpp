// The colour measures the picture tools judge pixels by, on channels from 0 to 1.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math.hpp"

namespace zelmor::kit {

// Above this alpha a pixel counts as part of the picture rather than its fringe.
constexpr double OPAQUE_ALPHA = 0.5;

inline bool is_opaque(const eng::Color& c) { return c.a > OPAQUE_ALPHA; }

// Rec. 709 weights on the stored (gamma-encoded) channels: how bright a pixel looks.
inline double luminance(const eng::Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// The largest difference between two channels: 0 for a pure grey.
inline double channel_spread(const eng::Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

// How far apart two colours are, summed over red, green and blue.
inline double colour_distance(const eng::Color& a, const eng::Color& b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Blends only red, green and blue, so a pixel keeps its own alpha.
inline eng::Color blend_rgb(const eng::Color& from, const eng::Color& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, from.a};
}

// Hue in whole turns (0 to 1), saturation and value.
struct Hsv {
    double h, s, v;
};

Hsv to_hsv(const eng::Color& c);
eng::Color from_hsv(Hsv k, double alpha);

} // namespace zelmor::kit
