// Cutting the two photographed figures out and fixing their colours: the rider on a pale
// backdrop, the SBRO figure on a grey board with sparks around it, and the rider's clothes and
// paint turned to the game's dark leather and grey.
#pragma once

#include "engine/image.hpp"

namespace zelmor::kit {

// Clears the pale backdrop reachable from the border (luminance above 0.68). Returns how many
// pixels went.
int clear_pale_background(eng::Image& img);

// Green clothing to dark leather, blue paint to dark grey, by how green or blue each pixel is.
void recolour_rider(eng::Image& img);

struct SbroCounts {
    int board = 0, pockets = 0, sparks = 0;
};

// Board, pockets of board colour, sparks, the largest blob, three corners of the used rectangle;
// `img` becomes the cropped figure.
SbroCounts cut_out_sbro(eng::Image& img);

} // namespace zelmor::kit
