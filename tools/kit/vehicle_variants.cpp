/*
 * Makes recoloured copies of two car sprites and saves them beside the sources. Both recolourings
 * share one pixel walk and differ in the function they hand it, which weighs each pixel by its HSV
 * values and blends by that weight, so paint edges change gradually.
 */
#include "kit/vehicle_variants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/colour.hpp"
#include "kit/picture_files.hpp"

namespace zelmor {

namespace {

using kit::from_hsv;
using kit::Hsv;
using kit::to_hsv;

// Pixels this faint are anti-aliasing fringe; recolouring them only shows as a halo.
constexpr double MIN_ALPHA = 0.05;

template <class F> eng::Image recoloured(const eng::Image& src, F&& change) {
    // Starting from a copy leaves the skipped faint pixels as they were.
    eng::Image out = src;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            eng::Color c = src.get_pixel(x, y);
            if (c.a < MIN_ALPHA) continue;
            out.set_pixel(x, y, change(c));
        }
    return out;
}

} // namespace

eng::Image VehicleVariants::tinted(const eng::Image& car, eng::Color tint) {
    return recoloured(car, [&](eng::Color c) {
        Hsv k = to_hsv(c);
        // Full at v 0.56 and above with s 0.12 and below; v 0.45 and s 0.21 give 0.5 * 0.5 = 0.25.
        double weight = std::clamp((k.v - 0.34) / 0.22, 0.0, 1.0) * std::clamp((0.3 - k.s) / 0.18, 0.0, 1.0);
        if (weight <= 0.0) return c;
        eng::Color painted{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a};
        return c.lerp(painted, weight);
    });
}

eng::Image VehicleVariants::hue_shifted(const eng::Image& car, double shift) {
    return recoloured(car, [&](eng::Color c) {
        Hsv k = to_hsv(c);
        if (k.s < 0.18) return c;
        // Starts from 0 at the cutoff above, so no seam shows; s 0.305 gives 0.5, and 0.43 the
        // full turn.
        double weight = std::clamp((k.s - 0.18) / 0.25, 0.0, 1.0);
        eng::Color turned = from_hsv({k.h + shift, k.s, k.v}, c.a);
        return c.lerp(turned, weight);
    });
}

int VehicleVariants::write_all(const std::string& folder) {
    auto car = kit::load_picture(folder + "/car.png");
    auto sport = kit::load_picture(folder + "/sportscar.png");
    if (!car || !sport) return 0;
    int written = 0;
    char name[64];
    for (size_t i = 0; i < CAR_TINTS.size(); ++i) {
        std::snprintf(name, sizeof name, "/car_%zu.png", i);
        // A failed save is only left out of the count; the rest are still tried.
        if (kit::save_picture(tinted(*car, CAR_TINTS[i]), folder + name)) ++written;
    }
    for (size_t i = 0; i < SPORT_HUE_SHIFTS.size(); ++i) {
        std::snprintf(name, sizeof name, "/sport_%zu.png", i);
        // A zero shift skips the HSV round trip, so the pixels stay exact.
        const eng::Image out = SPORT_HUE_SHIFTS[i] == 0.0 ? *sport : hue_shifted(*sport, SPORT_HUE_SHIFTS[i]);
        if (kit::save_picture(out, folder + name)) ++written;
    }
    return written;
}

} // namespace zelmor
