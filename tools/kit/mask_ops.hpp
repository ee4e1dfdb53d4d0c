// Cutting a sprite out of its background: the background's colour, the matte, the flood that
// finds what lies outside the figure, filling holes, keeping the main piece and opening the mask
// so that stray bits and thin whiskers go while the outline stays.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/image.hpp"

namespace zelmor::kit {

// One flag per pixel of a picture, row by row.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), bits(static_cast<size_t>(w) * h, 0) {}
    uint8_t& at(int x, int y) { return bits[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return bits[static_cast<size_t>(y) * width + x]; }
    int count() const;
};

// The pixels with alpha above `threshold` (0.5: the opaque ones).
Mask solid_mask(const eng::Image& img, double threshold = 0.5);

// Transparent black: what a cleared pixel becomes.
void clear_pixel(eng::Image& img, int x, int y);
// Clears every pixel the mask does not hold; returns how many visible (alpha > 0) pixels went.
int clear_outside(eng::Image& img, const Mask& keep);

// The average of the darker half of the samples taken at every second pixel along the four
// edges: the backdrop, not the figure's lighter parts that may touch an edge.
eng::Color background_colour(const eng::Image& img);

// Alpha from how far each pixel's colour is from the background's; colours stay.
void matte(eng::Image& img, eng::Color background);

// Every pixel reachable from the border through 4-neighbours that `passable` lets through.
Mask flood_from_border(const eng::Image& img, const std::function<bool(const eng::Color&)>& passable);
// The outside of the figure: flooded from the border through pixels with alpha up to
// `opaque_above`.
Mask outside(const eng::Image& img, double opaque_above = 0.5);

// Cut-out form: outside pixels lose their alpha (colour kept); inside, a pixel is fully there
// when its colour is clearly not the background's, else gone.
void fill_holes_cutout(eng::Image& img, eng::Color background);
// Averaging form: every see-through pixel enclosed by the figure is made opaque and smoothed
// from its neighbours inside. Returns the number of pixels filled.
int fill_holes_averaging(eng::Image& img);

// 4-connected pieces of a mask, labelled in scan order (rows top to bottom, left to right).
struct Pieces {
    std::vector<int> label; // per pixel: the piece's index, or -1
    std::vector<int> sizes; // per piece
    // The first of the largest pieces, -1 when there is none.
    int largest() const;
};
Pieces find_pieces(const Mask& mask);

// Clears everything but the largest 4-connected piece of pixels with alpha at least 0.5.
// Returns that piece's size (0, and an empty picture, when there is none).
int keep_largest_blob(eng::Image& img);

// Which cores of the eroded mask an opening keeps.
enum class CoreRule {
    LARGEST,    // the cut-out: one figure
    EVERY_LARGE // the repair: every core of at least MIN_CORE pixels (a sprite may be in parts)
};
constexpr int MIN_CORE = 300;

// Erodes the opaque mask `strength` times, keeps the cores the rule chooses, grows them back
// strength + 2 times within the original mask and clears the rest: pieces without a kept core
// vanish and thin parts survive only strength + 2 pixels from a core. Without any core the
// picture is left as it is. Returns the number of visible pixels cleared.
int open_mask(eng::Image& img, int strength, CoreRule rule);

} // namespace zelmor::kit
