/*
 * Builds a roof for the bus out of its top pixel row, and makes the sprite symmetric about its
 * number plate. The two jobs are independent, and both leave their input untouched and return new
 * pictures. For the symmetry, find_plate measures light pixels near the bottom, and mirrored_about
 * folds the picture at the axis it reports.
 */
#include "kit/bus_shape.hpp"

#include <algorithm>
#include <cmath>

#include "kit/colour.hpp"

namespace zelmor::kit {

namespace {

constexpr double ROOF_NARROWING = 0.22;
const eng::Color ROOF_SHADE{0.09, 0.1, 0.15};
constexpr double ROOF_SHADE_MAX = 0.62;
constexpr double ROOF_FADE = 0.34, ROOF_MIN_ALPHA = 0.15;
const eng::Color ROOF_RIM{0.55, 0.6, 0.7};
constexpr double ROOF_RIM_AMOUNT = 0.35;
constexpr int ROOF_RIM_FIRST = 2, ROOF_RIM_LAST = 5;

constexpr double PLATE_TOP = 0.86, PLATE_BOTTOM = 0.97, PLATE_LUMINANCE = 0.72;

} // namespace

std::optional<eng::Image> with_bus_roof(const eng::Image& bus) {
    int first = -1, last = -1;
    for (int x = 0; x < bus.width(); ++x)
        if (is_opaque(bus.get_pixel(x, 0))) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return std::nullopt;
    const double mid = (first + last) / 2.0, half = (last - first) / 2.0;
    eng::Image out(bus.width(), bus.height() + BUS_ROOF_HEIGHT);
    for (int y = 0; y < bus.height(); ++y)
        for (int x = 0; x < bus.width(); ++x) {
            // The body is copied as raw bytes, four per pixel, so it does not pass through the
            // floating-point colours the roof uses.
            const uint8_t* p = bus.data() + (static_cast<size_t>(y) * bus.width() + x) * 4;
            out.set_rgba8(x, y + BUS_ROOF_HEIGHT, p[0], p[1], p[2], p[3]);
        }
    for (int r = 0; r < BUS_ROOF_HEIGHT; ++r) {
        const double t = double(BUS_ROOF_HEIGHT - r) / BUS_ROOF_HEIGHT; // 1 at the top, toward 0 at the body
        const double u = 1.0 - t;
        // The sides follow a quarter ellipse: 78 % of the half width at r = 0, about 81 % at r =
        // 75 and 97 % at r = 149, just above the body.
        const double reach = half * (1.0 - ROOF_NARROWING * std::sqrt(std::max(0.0, 1.0 - u * u)));
        const int x0 = std::max(0, static_cast<int>(std::ceil(mid - reach)));
        const int x1 = std::min(bus.width() - 1, static_cast<int>(std::floor(mid + reach)));
        // The top row starts at 0.15 and the roof is fully opaque from row 44 on, where 44 / 150 /
        // 0.34 + 0.15 passes 1.
        const double alpha = std::clamp(u / ROOF_FADE + ROOF_MIN_ALPHA, 0.0, 1.0);
        for (int x = x0; x <= x1; ++x) {
            // Each roof pixel takes the colour straight below it in the top row. The narrowing
            // therefore trims columns at the sides instead of squeezing them, and a gap in that
            // row stays open all the way up.
            const eng::Color top = bus.get_pixel(x, 0);
            if (!is_opaque(top)) continue;
            out.set_pixel(x, r, blend_rgb(top, ROOF_SHADE, t * ROOF_SHADE_MAX).with_alpha(alpha));
        }
    }
    // The rim sits in the faded top rows, so it takes every roof pixel there, not only opaque ones.
    for (int y = ROOF_RIM_FIRST; y <= ROOF_RIM_LAST && y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const eng::Color c = out.get_pixel(x, y);
            if (c.a > 0.0) out.set_pixel(x, y, blend_rgb(c, ROOF_RIM, ROOF_RIM_AMOUNT));
        }
    return out;
}

std::optional<Plate> find_plate(const eng::Image& bus) {
    const int y0 = static_cast<int>(bus.height() * PLATE_TOP), y1 = static_cast<int>(bus.height() * PLATE_BOTTOM);
    int first = -1, last = -1;
    for (int y = y0; y <= y1 && y < bus.height(); ++y)
        for (int x = 0; x < bus.width(); ++x) {
            const eng::Color c = bus.get_pixel(x, y);
            // The light pixels need not be connected: first and last end up as the outermost light
            // columns over all rows of the band.
            if (!is_opaque(c) || luminance(c) <= PLATE_LUMINANCE) continue;
            if (first < 0 || x < first) first = x;
            last = std::max(last, x);
        }
    // A plate at the very left edge would leave nothing to mirror.
    if (first < 0 || (first + last) / 2 < 1) return std::nullopt;
    return Plate{first, last, (first + last) / 2.0};
}

eng::Image mirrored_about(const eng::Image& bus, const Plate& plate) {
    const int left = static_cast<int>(plate.axis);
    // The fold lies between two columns, so the width is always even. With an axis of 120.5, left
    // is 120, the result is 240 wide, and columns 119 and 120 both show source column 119.
    eng::Image out(2 * left, bus.height());
    for (int y = 0; y < bus.height(); ++y)
        for (int x = 0; x < left; ++x) {
            const eng::Color c = bus.get_pixel(x, y);
            out.set_pixel(x, y, c);
            out.set_pixel(2 * left - 1 - x, y, c);
        }
    return out;
}

} // namespace zelmor::kit
