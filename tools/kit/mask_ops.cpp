/*
 * Separates a figure from its backdrop through masks that hold one byte per pixel of the picture.
 * Colour distance becomes alpha in matte, and the two hole fillers then flood in from the border
 * through low alpha, so they tell outside from inside only once the backdrop's alpha has been
 * lowered. The clean-up passes go the other way: they threshold alpha into a mask, label its
 * pieces, and pass the mask of what stays to clear_outside. Floods and labelling keep pixel
 * indices y * w + x on an explicit stack, so a large area cannot exhaust the call stack.
 */
#include "kit/mask_ops.hpp"

#include <algorithm>

#include "kit/colour.hpp"

namespace zelmor::kit {

namespace {

// Right, left, down, up. Diagonals do not connect, so a flood cannot slip through a one-pixel
// diagonal line, and two parts that touch only at a corner count as separate pieces.
constexpr int DX[4] = {1, -1, 0, 0};
constexpr int DY[4] = {0, 0, 1, -1};

bool inside(const Mask& m, int x, int y) { return x >= 0 && y >= 0 && x < m.width && y < m.height; }

// Matte: below this distance from the background a pixel is backdrop, above it plus the ramp
// it is figure; the ramp keeps antialiased edges soft.
constexpr double MATTE_START = 0.06, MATTE_RAMP = 0.14;
// The cut-out flood stops a little higher than "opaque", so faint matte noise does not leak it
// into the figure.
constexpr double CUTOUT_OPAQUE = 0.55;
constexpr double CUTOUT_FIGURE_DISTANCE = 0.07;
// Colour moves in by one pixel per pass, so pixels deeper than six steps inside a hole are
// smoothed only among themselves.
constexpr int AVERAGING_PASSES = 6;

} // namespace

// Counts bytes equal to 1, so code that fills a mask must store exactly 0 or 1, not just any
// nonzero value.
int Mask::count() const { return static_cast<int>(std::count(bits.begin(), bits.end(), uint8_t{1})); }

Mask solid_mask(const eng::Image& img, double threshold) {
    Mask m(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) m.at(x, y) = img.get_pixel(x, y).a > threshold;
    return m;
}

void clear_pixel(eng::Image& img, int x, int y) { img.set_rgba8(x, y, 0, 0, 0, 0); }

// The mask must have the picture's size, because Mask::at does no bounds check.
int clear_outside(eng::Image& img, const Mask& keep) {
    int cleared = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (keep.at(x, y)) continue;
            // The count has to come before the clearing, which destroys the alpha. Pixels that are
            // already transparent still lose their colour but are not counted.
            if (img.get_pixel(x, y).a > 0.0) ++cleared;
            clear_pixel(img, x, y);
        }
    return cleared;
}

eng::Color background_colour(const eng::Image& img) {
    const int w = img.width(), h = img.height();
    std::vector<eng::Color> samples;
    for (int x = 0; x < w; x += 2) {
        samples.push_back(img.get_pixel(x, 0));
        samples.push_back(img.get_pixel(x, h - 1));
    }
    for (int y = 0; y < h; y += 2) {
        samples.push_back(img.get_pixel(0, y));
        samples.push_back(img.get_pixel(w - 1, y));
    }
    // No samples means a picture without pixels; the return also avoids reading samples[0] from an
    // empty list.
    if (samples.empty()) return {0, 0, 0, 1};
    // Sorting by luminance puts a light figure that touches an edge in the upper half, which is
    // left out as long as it covers less than half of the samples. The stable sort keeps equal
    // samples in sampling order.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const eng::Color& a, const eng::Color& b) { return luminance(a) < luminance(b); });
    const size_t n = std::max<size_t>(1, samples.size() / 2);
    eng::Color sum{0, 0, 0, 1};
    for (size_t i = 0; i < n; ++i) {
        sum.r += samples[i].r;
        sum.g += samples[i].g;
        sum.b += samples[i].b;
    }
    return {sum.r / n, sum.g / n, sum.b / n, 1.0};
}

void matte(eng::Image& img, eng::Color background) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            eng::Color c = img.get_pixel(x, y);
            double d = colour_distance(c, background);
            // The old alpha is replaced, not multiplied. A distance of 0.06 gives 0, 0.13 gives
            // 0.5, and 0.20 or more gives 1.
            img.set_pixel(x, y, c.with_alpha(std::clamp((d - MATTE_START) / MATTE_RAMP, 0.0, 1.0)));
        }
}

Mask flood_from_border(const eng::Image& img, const std::function<bool(const eng::Color&)>& passable) {
    const int w = img.width(), h = img.height();
    Mask open(w, h), reached(w, h);
    // The test runs once per pixel up front, so the flood itself only looks up bytes.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) open.at(x, y) = passable(img.get_pixel(x, y));
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        // The bounds test must come first, since the other two index the masks directly. It also
        // stops a step off the right edge from wrapping into the next row.
        if (!inside(open, x, y) || !open.at(x, y) || reached.at(x, y)) return;
        // Marking on push rather than on pop means a pixel enters the stack at most once.
        reached.at(x, y) = 1;
        stack.push_back(y * w + x);
    };
    for (int x = 0; x < w; ++x) {
        push(x, 0);
        push(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        push(0, y);
        push(w - 1, y);
    }
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        for (int d = 0; d < 4; ++d) push(i % w + DX[d], i / w + DY[d]);
    }
    return reached;
}

Mask outside(const eng::Image& img, double opaque_above) {
    return flood_from_border(img, [opaque_above](const eng::Color& c) { return c.a <= opaque_above; });
}

void fill_holes_cutout(eng::Image& img, eng::Color background) {
    const Mask out = outside(img, CUTOUT_OPAQUE);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            eng::Color c = img.get_pixel(x, y);
            // Both tests are needed: the flood removes soft edges, the colour test removes
            // backdrop enclosed by the figure. After matte, a pixel at distance 0.10 has alpha
            // 0.29; reached from the border it goes to 0, enclosed it goes to 1.
            bool figure = !out.at(x, y) && colour_distance(c, background) > CUTOUT_FIGURE_DISTANCE;
            img.set_pixel(x, y, c.with_alpha(figure ? 1.0 : 0.0));
        }
}

int fill_holes_averaging(eng::Image& img) {
    const int w = img.width(), h = img.height();
    const Mask out = outside(img);
    std::vector<eng::Color> colour(static_cast<size_t>(w) * h);
    std::vector<int> holes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            eng::Color c = img.get_pixel(x, y);
            colour[static_cast<size_t>(y) * w + x] = c;
            // A hole is see-through but was not reached from the border. Opaque pixels stay out of
            // the list, so their colours feed the average without changing.
            if (!is_opaque(c) && !out.at(x, y)) holes.push_back(y * w + x);
        }
    // Every pass reads the previous one, so the fill does not lean toward the scan direction.
    std::vector<eng::Color> next(holes.size());
    for (int pass = 0; pass < AVERAGING_PASSES; ++pass) {
        for (size_t k = 0; k < holes.size(); ++k) {
            int x = holes[k] % w, y = holes[k] / w;
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int d = 0; d < 4; ++d) {
                int nx = x + DX[d], ny = y + DY[d];
                // Outside neighbours are skipped so that backdrop colour does not bleed into the
                // fill.
                if (!inside(out, nx, ny) || out.at(nx, ny)) continue;
                const eng::Color& c = colour[static_cast<size_t>(ny) * w + nx];
                r += c.r;
                g += c.g;
                b += c.b;
                ++n;
            }
            const eng::Color& own = colour[holes[k]];
            // Without a usable neighbour the pixel keeps its own colour, which also avoids
            // dividing by zero.
            next[k] = n > 0 ? eng::Color{r / n, g / n, b / n, 1.0} : own.with_alpha(1.0);
        }
        for (size_t k = 0; k < holes.size(); ++k) colour[holes[k]] = next[k];
    }
    for (int i : holes) img.set_pixel(i % w, i / w, colour[i].with_alpha(1.0));
    return static_cast<int>(holes.size());
}

int Pieces::largest() const {
    int best = -1;
    // The strict comparison lets the earlier piece win a tie: sizes 40, 90, 90 give index 1.
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i)
        if (best < 0 || sizes[i] > sizes[best]) best = i;
    return best;
}

Pieces find_pieces(const Mask& mask) {
    const int w = mask.width, h = mask.height;
    Pieces p;
    p.label.assign(static_cast<size_t>(w) * h, -1);
    std::vector<int> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!mask.at(x, y) || p.label[static_cast<size_t>(y) * w + x] >= 0) continue;
            // The id is the index this piece's size will get when it is appended after the fill,
            // so labels index sizes directly.
            const int id = static_cast<int>(p.sizes.size());
            int size = 0;
            p.label[static_cast<size_t>(y) * w + x] = id;
            stack.push_back(y * w + x);
            while (!stack.empty()) {
                int i = stack.back();
                stack.pop_back();
                ++size;
                for (int d = 0; d < 4; ++d) {
                    int nx = i % w + DX[d], ny = i / w + DY[d];
                    if (!inside(mask, nx, ny) || !mask.at(nx, ny)) continue;
                    int& l = p.label[static_cast<size_t>(ny) * w + nx];
                    if (l >= 0) continue;
                    // The label doubles as the visited mark, so it must be set before the push or
                    // a pixel could be counted twice.
                    l = id;
                    stack.push_back(ny * w + nx);
                }
            }
            p.sizes.push_back(size);
        }
    return p;
}

int keep_largest_blob(eng::Image& img) {
    Mask blob(img.width(), img.height());
    // Alpha of exactly 0.5 counts here, while solid_mask leaves it out.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) blob.at(x, y) = img.get_pixel(x, y).a >= 0.5;
    const Pieces pieces = find_pieces(blob);
    const int best = pieces.largest();
    Mask keep(img.width(), img.height());
    // Pixels outside every piece carry label -1, the same value largest() gives when there is no
    // piece; without the best >= 0 test an empty mask would keep everything.
    for (size_t i = 0; i < keep.bits.size(); ++i) keep.bits[i] = best >= 0 && pieces.label[i] == best;
    clear_outside(img, keep);
    return best >= 0 ? pieces.sizes[best] : 0;
}

int open_mask(eng::Image& img, int strength, CoreRule rule) {
    const int w = img.width(), h = img.height();
    const Mask start = solid_mask(img);
    Mask core = start;
    for (int step = 0; step < strength; ++step) {
        // Erosion reads core and writes next, so one step takes off exactly one layer. With
        // strength 2, a bar 4 pixels wide disappears and one 5 pixels wide keeps a 1-pixel core.
        Mask next = core;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!core.at(x, y)) continue;
                // Pixels on the picture's edge always drop, which also keeps the neighbour lookups
                // below inside the mask.
                bool drop = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (int d = 0; d < 4 && !drop; ++d) drop = !core.at(x + DX[d], y + DY[d]);
                if (drop) next.at(x, y) = 0;
            }
        core = std::move(next);
    }
    const Pieces pieces = find_pieces(core);
    std::vector<uint8_t> chosen(pieces.sizes.size(), 0);
    if (rule == CoreRule::LARGEST) {
        if (int best = pieces.largest(); best >= 0) chosen[best] = 1;
    } else {
        for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = pieces.sizes[i] >= MIN_CORE;
    }
    // Returning before clear_outside is what leaves the picture untouched; an empty grown mask
    // would erase it. Under EVERY_LARGE this also happens when each core is below MIN_CORE.
    if (std::find(chosen.begin(), chosen.end(), uint8_t{1}) == chosen.end()) return 0;
    Mask grown(w, h);
    for (size_t i = 0; i < grown.bits.size(); ++i) grown.bits[i] = pieces.label[i] >= 0 && chosen[pieces.label[i]];
    // Four-way growth rounds corners: the tip of a square corner lies 2 * strength steps from the
    // core, so the two extra steps reach it up to strength 2. Growth stays within start, so they
    // cannot widen the outline.
    for (int step = 0; step < strength + 2; ++step) {
        Mask next = grown;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!grown.at(x, y)) continue;
                for (int d = 0; d < 4; ++d) {
                    int nx = x + DX[d], ny = y + DY[d];
                    if (inside(start, nx, ny) && start.at(nx, ny)) next.at(nx, ny) = 1;
                }
            }
        grown = std::move(next);
    }
    return clear_outside(img, grown);
}

} // namespace zelmor::kit
