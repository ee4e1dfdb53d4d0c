/*
 * Makes recoloured copies of two vehicle pictures and saves them as numbered PNG files beside the
 * originals. Each pixel is judged by its saturation and, for tints, its brightness, then blended
 * towards its new colour by a weight, so the change fades in without hard edges.
 */
#include "game/art/vehicle_variants.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log.hpp"

namespace zelmor {

namespace {

// Pixels this faint are anti-aliasing fringe; recolouring them only shows as a halo.
constexpr double MIN_ALPHA = 0.05;

struct Hsv {
    double h, s, v;
};

// Hue runs from 0 up to 1. Greys get hue 0 and saturation 0, and black skips the division by its
// zero maximum.
Hsv to_hsv(const eng::Color& c) {
    double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    double d = mx - mn, h = 0.0;
    if (d > 0.0) {
        if (mx == c.r) h = std::fmod((c.g - c.b) / d, 6.0);
        else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
        else h = (c.r - c.g) / d + 4.0;
        h /= 6.0;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
        if (h < 0.0) h += 1.0;
    }
    return {h, mx > 0.0 ? d / mx : 0.0, mx};
}

eng::Color from_hsv(Hsv k, double alpha) {
    // Wraps the hue, so callers may add a shift of either sign.
    double h = k.h - std::floor(k.h);
    double c = k.v * k.s, hp = h * 6.0;
    double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    // A tiny negative hue can round to exactly 1 after the wrap, making hp 6; the cap keeps it in
    // the last sector.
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

template <class F> eng::Image recoloured(const eng::Image& src, F&& change) {
    // Starting from a full copy leaves the skipped faint pixels as they were.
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
        // Picks bright, greyish pixels: brightness ramps from 0.34 to 0.56, saturation fades out
        // from 0.12 to 0.3. Brightness 0.45 with saturation 0.1 gives 0.5 * 1, half the tint.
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
        // Saturation 0.305 turns halfway; from 0.43 up the turn is full.
        double weight = std::clamp((k.s - 0.18) / 0.25, 0.0, 1.0);
        eng::Color turned = from_hsv({k.h + shift, k.s, k.v}, c.a);
        return c.lerp(turned, weight);
    });
}

int VehicleVariants::write_all(const std::string& folder) {
    auto car = eng::Image::load(folder + "/car.png");
    auto sport = eng::Image::load(folder + "/sportscar.png");
    if (!car || !sport) {
        eng::log_warning("varianti: manca car.png o sportscar.png in %s", folder.c_str());
        return 0;
    }
    int written = 0;
    char name[64];
    for (size_t i = 0; i < CAR_TINTS.size(); ++i) {
        // The number is the place in the table, so reordering the entries changes which colour
        // each file holds.
        std::snprintf(name, sizeof name, "/car_%zu.png", i);
        if (tinted(*car, CAR_TINTS[i]).save_png(folder + name)) ++written;
    }
    for (size_t i = 0; i < SPORT_HUE_SHIFTS.size(); ++i) {
        std::snprintf(name, sizeof name, "/sport_%zu.png", i);
        const eng::Image out = SPORT_HUE_SHIFTS[i] == 0.0 ? *sport : hue_shifted(*sport, SPORT_HUE_SHIFTS[i]);
        // A failed save is left out of the count and the loop goes on.
        if (out.save_png(folder + name)) ++written;
    }
    return written;
}

} // namespace zelmor
