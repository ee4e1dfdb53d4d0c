/*
 * Repairs parts of a sprite in place. Positions given as fractions become pixel rectangles through
 * to_pixels, and the rectangle operations clip theirs before looping, while the two colour
 * removals scan the whole picture. Smoothing and mirroring read from a buffer or a copy, so their
 * results do not depend on scan order. Order between the operations does matter: mirror takes its
 * axis from the used rectangle, which erasing or removing pixels can shift.
 */
#include "kit/retouch.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/colour.hpp"
#include "kit/mask_ops.hpp"

namespace zelmor::kit {

namespace {

// Lettering: light and nearly colourless. The 7 x 7 mark also takes the antialiased rim of each
// letter, which is neither text nor body.
constexpr double TEXT_LUMINANCE = 0.58, TEXT_SPREAD = 0.22;
constexpr int TEXT_REACH = 3;
constexpr int TEXT_PASSES = 40;
constexpr double MIRROR_FEATHER = 8.0;
// Faint fringe is left to the crop: recolouring it shows only as a halo.
constexpr double VISIBLE_ALPHA = 0.05;
constexpr double KILL_MAX_LUMINANCE = 0.45;

} // namespace

// Each edge is clamped on its own, so a rectangle wholly outside collapses to an empty one: in a
// picture 100 wide, 120 to 150 becomes 100 to 100.
PixelRect clipped(PixelRect r, const eng::Image& img) {
    return {std::clamp(r.x0, 0, img.width()), std::clamp(r.y0, 0, img.height()), std::clamp(r.x1, 0, img.width()),
            std::clamp(r.y1, 0, img.height())};
}

PixelRect to_pixels(FracRect f, PixelRect frame) {
    const double w = frame.x1 - frame.x0, h = frame.y1 - frame.y0;
    // The far edges are rounded from x + w and y + h, not from a rounded size, so neighbouring
    // rectangles meet without a gap. In a frame 10 wide, x 0.25 with w 0.5 gives 3 to 8.
    return {frame.x0 + static_cast<int>(std::lround(f.x * w)), frame.y0 + static_cast<int>(std::lround(f.y * h)),
            frame.x0 + static_cast<int>(std::lround((f.x + f.w) * w)),
            frame.y0 + static_cast<int>(std::lround((f.y + f.h) * h))};
}

PixelRect to_pixels(FracRect f, const eng::Image& img) {
    return to_pixels(f, PixelRect{0, 0, img.width(), img.height()});
}

PixelRect used_rect(const eng::Image& img) {
    eng::Rect2 r = img.used_rect();
    const int x = static_cast<int>(r.position.x), y = static_cast<int>(r.position.y);
    return {x, y, x + static_cast<int>(r.size.x), y + static_cast<int>(r.size.y)};
}

int paint_out_text(eng::Image& img, PixelRect r) {
    r = clipped(r, img);
    const int w = img.width(), h = img.height();
    Mask marked(w, h);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            eng::Color c = img.get_pixel(x, y);
            if (!is_opaque(c) || luminance(c) <= TEXT_LUMINANCE || channel_spread(c) >= TEXT_SPREAD) continue;
            // The mark may reach up to three pixels beyond the rectangle; only the search for
            // lettering is confined to it.
            for (int yy = std::max(0, y - TEXT_REACH); yy <= std::min(h - 1, y + TEXT_REACH); ++yy)
                for (int xx = std::max(0, x - TEXT_REACH); xx <= std::min(w - 1, x + TEXT_REACH); ++xx)
                    if (is_opaque(img.get_pixel(xx, yy))) marked.at(xx, yy) = 1;
        }
    // Collecting from the mask lists a pixel once even where several neighbourhoods overlap, which
    // keeps the returned count right.
    std::vector<int> todo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (marked.at(x, y)) todo.push_back(y * w + x);
    std::vector<eng::Color> next(todo.size());
    for (int pass = 0; pass < TEXT_PASSES; ++pass) {
        for (size_t k = 0; k < todo.size(); ++k) {
            const int x = todo[k] % w, y = todo[k] / w;
            double sr = 0, sg = 0, sb = 0;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    eng::Color c = img.get_pixel(x + dx, y + dy);
                    if (!is_opaque(c)) continue;
                    sr += c.r;
                    sg += c.g;
                    sb += c.b;
                    ++n;
                }
            // Marked neighbours are averaged too, so body colour creeps in by one pixel per pass
            // while the lettering's own colour fades; this is why many passes are needed.
            next[k] = n > 0 ? eng::Color{sr / n, sg / n, sb / n, 1.0} : img.get_pixel(x, y);
        }
        for (size_t k = 0; k < todo.size(); ++k) img.set_pixel(todo[k] % w, todo[k] / w, next[k]);
    }
    return static_cast<int>(todo.size());
}

void erase(eng::Image& img, PixelRect r) {
    r = clipped(r, img);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) clear_pixel(img, x, y);
}

void mirror(eng::Image& img, PixelRect r) {
    r = clipped(r, img);
    const PixelRect used = used_rect(img);
    if (r.empty() || used.empty()) return;
    // The half pixel puts the axis between pixel centres when the width is even: a figure from 10
    // to 20 has its axis at 14.5, and x = 10 pairs with 19.
    const double axis = used.x0 + (used.x1 - used.x0) / 2.0 - 0.5;
    // The copy matters when the rectangle crosses the axis, where the partner pixel may already
    // have been blended.
    const eng::Image source = img;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const int sx = static_cast<int>(std::lround(2.0 * axis - x));
            if (sx < 0 || sx >= img.width()) continue;
            eng::Color own = source.get_pixel(x, y), other = source.get_pixel(sx, y);
            if (!is_opaque(own) || !is_opaque(other)) continue;
            // Edge pixels of the three inner sides keep their own colour; 8 px in, the mirror wins.
            const int e = std::min({r.x1 - 1 - x, y - r.y0, r.y1 - 1 - y});
            // The distance e ignores the left side, so the mirror keeps its full weight there. On
            // the other three, e = 0 leaves the pixel's own colour and e = 2 gives the mirror a
            // weight of 0.25.
            img.set_pixel(x, y, blend_rgb(own, other, std::min(1.0, e / MIRROR_FEATHER)));
        }
}

void vertical_blend(eng::Image& img, PixelRect r) {
    r = clipped(r, img);
    if (r.empty()) return;
    const int above = std::max(0, r.y0 - 1), below = std::min(img.height() - 1, r.y1);
    // Happens only in a picture one row high, and would divide by zero below.
    if (below == above) return;
    for (int x = r.x0; x < r.x1; ++x) {
        const eng::Color top = img.get_pixel(x, above), bottom = img.get_pixel(x, below);
        if (!is_opaque(top) || !is_opaque(bottom)) continue;
        for (int y = r.y0; y < r.y1; ++y) {
            // For rows 10 to 13 the ends are rows 9 and 14, so t runs from 0.2 to 0.8 and neither
            // end row is repeated.
            const double t = double(y - above) / (below - above);
            img.set_pixel(x, y, blend_rgb(top, bottom, t).with_alpha(img.get_pixel(x, y).a));
        }
    }
}

int remove_by_colour(eng::Image& img, int px, int py, double tolerance) {
    const eng::Color reference = img.get_pixel(px, py);
    int removed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            eng::Color c = img.get_pixel(x, y);
            // The luminance limit protects light paint even when the tolerance is wide.
            if (c.a < VISIBLE_ALPHA || luminance(c) > KILL_MAX_LUMINANCE) continue;
            if (colour_distance(c, reference) >= tolerance) continue;
            clear_pixel(img, x, y);
            ++removed;
        }
    return removed;
}

int remove_warm_dark(eng::Image& img) {
    int removed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            eng::Color c = img.get_pixel(x, y);
            // Warm means red exceeds blue by more than 0.045. The saturation window then spares
            // near-greys and strong colours: (0.30, 0.25, 0.20) has a saturation of 0.33 and goes.
            if (c.a < VISIBLE_ALPHA || luminance(c) >= 0.34 || c.r - c.b <= 0.045) continue;
            const double s = to_hsv(c).s;
            if (s < 0.14 || s > 0.62) continue;
            clear_pixel(img, x, y);
            ++removed;
        }
    return removed;
}

eng::Image crop(const eng::Image& img) { return img.cropped_to_used(); }

} // namespace zelmor::kit
