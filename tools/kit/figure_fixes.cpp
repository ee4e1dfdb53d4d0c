/*
 * Edits figure pictures in place: clears a pale backdrop, turns green and blue paint dark grey,
 * and cuts a figure off a grey board. Backdrops are flooded from the border, so that similar
 * colours inside the figure survive. The board cut-out then goes on to clear by colour and by
 * position, which is why the order of its steps matters.
 */
#include "kit/figure_fixes.hpp"

#include <algorithm>
#include <cmath>

#include "kit/colour.hpp"
#include "kit/mask_ops.hpp"
#include "kit/retouch.hpp"

namespace zelmor::kit {

namespace {

constexpr double PALE_BACKDROP = 0.68;

constexpr double RIDER_MIN_ALPHA = 0.35;
constexpr double PAINT_AMOUNT = 0.92;

// The board is grey, either its light face or its mid-grey frame.
bool board_coloured(const eng::Color& c) {
    if (channel_spread(c) >= 0.07) return false;
    // With so small a spread, red stands for all three channels. Greys between 0.65 and 0.7 belong
    // to neither face nor frame and stop the flood.
    return c.r > 0.7 || (c.r >= 0.45 && c.r <= 0.65);
}

// Clears what `cut` says among the pixels that are still there; returns how many went.
template <class F> int clear_where(eng::Image& img, F&& cut) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const eng::Color c = img.get_pixel(x, y);
            if (!is_opaque(c) || !cut(x, y, c)) continue;
            clear_pixel(img, x, y);
            ++n;
        }
    return n;
}

constexpr FracRect SBRO_CORNERS[] = {{0.93, 0, 0.07, 0.1}, {0.945, 0.3, 0.055, 0.1}, {0, 0.88, 0.125, 0.12}};

} // namespace

int clear_pale_background(eng::Image& img) {
    const Mask pale = flood_from_border(img, [](const eng::Color& c) { return luminance(c) > PALE_BACKDROP; });
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pale.at(x, y)) clear_pixel(img, x, y);
    return pale.count();
}

void recolour_rider(eng::Image& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            eng::Color c = img.get_pixel(x, y);
            if (c.a < RIDER_MIN_ALPHA) continue;
            const double l = luminance(c);
            // The weight rises from 0 where green trails the larger other channel by 0.03 to 1
            // where it leads by 0.025, so edges blend instead of breaking off.
            const double green = std::clamp((c.g - std::max(c.r, c.b) + 0.03) / 0.055, 0.0, 1.0);
            const double blue = std::clamp((c.b - (c.r + c.g) / 2.0 + 0.004) / 0.085, 0.0, 1.0);
            if (green <= 0.0 && blue <= 0.0) continue;
            if (green > 0.0) c = blend_rgb(c, {0.34 * l, 0.34 * l, 0.38 * l + 0.008}, green);
            // Both weights and the luminance come from the original pixel, so the green repaint
            // does not alter how much blue is found. At full weight 8 % of the previous colour
            // remains.
            if (blue > 0.0) c = blend_rgb(c, {0.36 * l, 0.365 * l, 0.4 * l}, PAINT_AMOUNT * blue);
            img.set_pixel(x, y, c);
        }
}

SbroCounts cut_out_sbro(eng::Image& img) {
    SbroCounts counts;
    const double w = img.width(), h = img.height();
    const Mask board = flood_from_border(img, board_coloured);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (board.at(x, y)) clear_pixel(img, x, y);
    counts.board = board.count();
    // Board showing through openings in the figure is out of the flood's reach, so it is matched
    // by colour anywhere, with a tighter spread; the lowest 17 % also loses every light grey.
    counts.pockets = clear_where(img, [&](int, int y, const eng::Color& c) {
        if (channel_spread(c) > 0.05) return false;
        return (y > 0.83 * h && luminance(c) > 0.62) || std::fabs(c.r - 0.8) <= 0.075 || std::fabs(c.r - 0.55) <= 0.075;
    });
    // Goes by position alone: in a 1000 x 1000 picture, everything below row 915, and below row
    // 735 whatever lies left of column 145 or right of column 425.
    counts.sparks = clear_where(img, [&](int x, int y, const eng::Color&) {
        return (y > 0.735 * h && (x < 0.145 * w || x > 0.425 * w)) || y > 0.915 * h;
    });
    keep_largest_blob(img);
    // Measured only after the loose pieces are gone, since the corner fractions refer to this box
    // and a stray speck would stretch it and shift them.
    const PixelRect used = used_rect(img);
    for (const FracRect& corner : SBRO_CORNERS) erase(img, to_pixels(corner, used));
    img = crop(img);
    return counts;
}

} // namespace zelmor::kit
