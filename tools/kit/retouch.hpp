// Touching up parts of a sprite: painting out lettering, erasing, mirroring the good side over a
// damaged one, bridging a band from the rows around it, removing stray colours, and the crop.
#pragma once

#include "engine/image.hpp"

namespace zelmor::kit {

// A rectangle as fractions of a picture (or of a part of it): x, y, width, height.
struct FracRect {
    double x, y, w, h;
};

// A rectangle of pixels, [x0, x1) by [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The rectangle clipped to the picture.
PixelRect clipped(PixelRect r, const eng::Image& img);
// Fractions of `frame` in pixels (edges rounded to the nearest pixel).
PixelRect to_pixels(FracRect f, PixelRect frame);
// Fractions of the whole picture.
PixelRect to_pixels(FracRect f, const eng::Image& img);
// The bounding rectangle of the non-transparent pixels (empty when there are none).
PixelRect used_rect(const eng::Image& img);

// Pale grey lettering on the body: each such opaque pixel marks its 7 x 7 neighbourhood, and the
// marked pixels are smoothed over from the body around them. Returns the pixels repainted.
int paint_out_text(eng::Image& img, PixelRect r);

// Clears every pixel of the rectangle.
void erase(eng::Image& img, PixelRect r);

// Blends the rectangle toward its mirror image about the figure's centre line, where both sides
// are opaque, with an 8-px feather on the three sides away from the picture's edge. Alpha stays.
void mirror(eng::Image& img, PixelRect r);

// Replaces each column of the rectangle by the straight blend between the opaque pixels just
// above and just below it. Alpha stays.
void vertical_blend(eng::Image& img, PixelRect r);

// Clears the dark pixels (luminance up to 0.45) within `tolerance` of the colour at (x, y).
// Returns how many went.
int remove_by_colour(eng::Image& img, int x, int y, double tolerance);

// Clears the warm dark road surface that a photo leaves around wheels. Returns how many went.
int remove_warm_dark(eng::Image& img);

// The picture cut to its non-transparent pixels.
eng::Image crop(const eng::Image& img);

} // namespace zelmor::kit
