/*
 * Closes vertical gaps in a cut-out sprite and ties its loose pieces back to the largest one. Both
 * functions change the picture in place and share no state, but running bridge_gaps first can
 * merge pieces and leave reattach fewer to join. reattach labels the picture once at the start and
 * measures from those labels throughout, so a stroke drawn for one piece is no target for the
 * next.
 */
#include "kit/scooter_fixes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kit/colour.hpp"
#include "kit/mask_ops.hpp"

namespace zelmor::kit {

namespace {

constexpr int MAX_GAP = 200;
const eng::Color GAP_TOP{0.085, 0.085, 0.1}, GAP_BOTTOM{0.16, 0.16, 0.19};
constexpr double GAP_REACH = 0.8;

constexpr int MIN_PIECE = 260;
constexpr int BRUSH_REACH = 3; // a 7 x 7 brush
constexpr double JOIN_DARKEN = 0.25;

// The pixels of a piece that touch something else: the closest pair always lies among them.
std::vector<int> rim_of(const Pieces& pieces, int id, int w, int h) {
    std::vector<int> rim;
    for (int i = 0; i < w * h; ++i) {
        if (pieces.label[i] != id) continue;
        const int x = i % w, y = i / w;
        // The picture-edge tests come first so that the neighbour indices stay in range and i - 1
        // or i + 1 does not wrap to another row.
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || pieces.label[i - 1] != id ||
                          pieces.label[i + 1] != id || pieces.label[i - w] != id || pieces.label[i + w] != id;
        if (edge) rim.push_back(i);
    }
    return rim;
}

void stamp(eng::Image& img, int cx, int cy, eng::Color colour) {
    for (int y = cy - BRUSH_REACH; y <= cy + BRUSH_REACH; ++y)
        for (int x = cx - BRUSH_REACH; x <= cx + BRUSH_REACH; ++x) img.set_pixel(x, y, colour);
}

} // namespace

int bridge_gaps(eng::Image& img) {
    int filled = 0;
    for (int x = 0; x < img.width(); ++x) {
        int y = 0;
        while (y < img.height()) {
            if (is_opaque(img.get_pixel(x, y))) {
                ++y;
                continue;
            }
            const int start = y;
            while (y < img.height() && !is_opaque(img.get_pixel(x, y))) ++y;
            const int length = y - start;
            // A run that touches the top or bottom edge is open backdrop, not a gap. y already
            // stands past the run, so skipping it still moves on.
            if (start == 0 || y == img.height() || length > MAX_GAP) continue;
            for (int k = 0; k < length; ++k) {
                // The gradient stops at 0.8 of the way to GAP_BOTTOM: five pixels get 0, 0.2, 0.4,
                // 0.6 and 0.8. A single pixel takes GAP_TOP, which avoids dividing by zero.
                const double t = length > 1 ? GAP_REACH * k / (length - 1) : 0.0;
                img.set_pixel(x, start + k, GAP_TOP.lerp(GAP_BOTTOM, t).with_alpha(1.0));
            }
            filled += length;
        }
    }
    return filled;
}

ReattachResult reattach(eng::Image& img) {
    const int w = img.width(), h = img.height();
    const Pieces pieces = find_pieces(solid_mask(img));
    ReattachResult result;
    const int body = pieces.largest();
    if (body < 0) return result;
    result.body = pieces.sizes[body];
    const std::vector<int> body_rim = rim_of(pieces, body, w, h);
    for (int id = 0; id < static_cast<int>(pieces.sizes.size()); ++id) {
        if (id == body) continue;
        // Counts cleared and joined pieces alike, so pieces equals cleared plus the number of
        // joins.
        ++result.pieces;
        if (pieces.sizes[id] < MIN_PIECE) {
            for (int i = 0; i < w * h; ++i)
                if (pieces.label[i] == id) clear_pixel(img, i % w, i / w);
            ++result.cleared;
            continue;
        }
        double r = 0, g = 0, b = 0;
        for (int i = 0; i < w * h; ++i)
            if (pieces.label[i] == id) {
                const eng::Color c = img.get_pixel(i % w, i / w);
                r += c.r;
                g += c.g;
                b += c.b;
            }
        const double n = pieces.sizes[id];
        const eng::Color ink = eng::Color{r / n, g / n, b / n, 1.0}.darkened(JOIN_DARKEN);
        // Squared distances order pairs just as true ones do and stay in integers. Each rim pixel
        // is compared with the whole body rim, so the cost grows with the product of the two
        // lengths; on a tie the first pair found stays.
        long best = std::numeric_limits<long>::max();
        int from = 0, to = 0;
        for (int p : rim_of(pieces, id, w, h))
            for (int q : body_rim) {
                const long dx = p % w - q % w, dy = p / w - q / w;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    from = p;
                    to = q;
                }
            }
        const int fx = from % w, fy = from / w, tx = to % w, ty = to / w;
        // Taking the longer axis moves the brush at most one pixel per axis between stamps, so the
        // stroke has no breaks: from (10, 10) to (16, 13) takes 6 steps and 7 stamps.
        const int steps = std::max(std::abs(tx - fx), std::abs(ty - fy));
        for (int s = 0; s <= steps; ++s) {
            const double t = steps > 0 ? double(s) / steps : 0.0;
            stamp(img, static_cast<int>(std::lround(fx + (tx - fx) * t)),
                  static_cast<int>(std::lround(fy + (ty - fy) * t)), ink);
        }
        result.joins.push_back({pieces.sizes[id], fx, fy, tx, ty});
    }
    return result;
}

} // namespace zelmor::kit
