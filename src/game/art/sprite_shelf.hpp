// The vehicle sprites, decoded off the main thread at the size they are drawn at: a vehicle that
// first appears in the middle of a run costs nothing then, and no picture is held at twice the
// size it is shown at. Each keeps its file's proportions for the boxes, whatever it was scaled to.
#pragma once

#include <string>
#include <vector>

#include "engine/texture.hpp"

namespace zelmor {

class SpriteShelf {
public:
    struct Request {
        std::string relative; // under the assets directory
        double drawn_width;   // in view pixels
    };
    struct Sprite {
        eng::TextureRef texture; // null when the file is missing or unreadable
        double aspect = 0;       // height / width of the file
    };

    // Starts decoding the files on a background thread (once; later calls add nothing). Without
    // pixels (nothing is drawn) only the files' sizes are read, here and by later calls; the
    // textures keep their sizes and decode their files only should anyone ask for the pixels.
    static void preload(std::vector<Request> requests, bool pixels = true);
    // The sprite: from the background's work (waited for if it has not got there yet), or decoded
    // here when it was never asked for. Missing files are reported once and stay missing.
    static const Sprite& get(const std::string& relative, double drawn_width);

    // Decodes one file (or reads its size, as preload was told) and scales it down to drawn_width
    // when it is wider.
    static Sprite decode(const std::string& relative, double drawn_width);
};

} // namespace zelmor
