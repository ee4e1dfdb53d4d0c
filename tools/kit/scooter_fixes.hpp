// The scooter sprite's two fixes: bridging the see-through gaps a cut-out leaves in dark parts
// (tyres, the seat), and joining pieces that came apart back onto the body.
#pragma once

#include <vector>

#include "engine/image.hpp"

namespace zelmor::kit {

// Fills each vertical run of non-opaque pixels, at most 200 long, that has opaque pixels above
// and below it, with an opaque dark gradient. Returns the pixels filled.
int bridge_gaps(eng::Image& img);

struct Join {
    int size;           // pixels of the piece
    int from_x, from_y; // its pixel closest to the body
    int to_x, to_y;     // the body's pixel closest to it
};

struct ReattachResult {
    int body = 0;    // pixels of the largest piece
    int pieces = 0;  // the other pieces
    int cleared = 0; // of them, those too small to keep
    std::vector<Join> joins;
};

// The largest 4-connected opaque piece is the body; pieces under 260 pixels are cleared, larger
// ones are tied to the body by a 7-px stroke in their own colour, darkened.
ReattachResult reattach(eng::Image& img);

} // namespace zelmor::kit
