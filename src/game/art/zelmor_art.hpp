// The rider's portrait drawn in code: head and shoulders of a bearded man in a white vest with a
// gold chain, heavy-lidded, a cigarette in the corner of his mouth, lit from the left by a lamp.
// Drawn once; only the face is ever shown (the "face" switch and the intro film).
#pragma once

#include <vector>

#include "engine/canvas_item.hpp"

namespace zelmor {

class ZelmorArt : public eng::CanvasItem {
public:
    enum class Mode { FACE, STANDING, PARKED };

    static constexpr eng::Vec2 FACE_SIZE{580, 500}; // origin at the top-left corner
    static constexpr double CX = 290;               // the face's centre line
    static constexpr eng::Color SKIN{0.26, 0.17, 0.13, 1};
    static constexpr eng::Color SKIN_LIGHT{0.37, 0.25, 0.18, 1};
    static constexpr eng::Color SKIN_SHADE{0.14, 0.09, 0.07, 1};
    static constexpr eng::Color BEARD{0.1, 0.08, 0.07, 1};

    Mode mode = Mode::FACE;

    ZelmorArt() : eng::CanvasItem("ZelmorArt") {}
    void draw(eng::Canvas& canvas) override;

    // The outlines the fills are clipped to and the curls grow on, in the canvas's coordinates.
    static std::vector<eng::Vec2> head_outline();
    static std::vector<eng::Vec2> beard_outline();

private:
    void _draw_face(eng::Canvas& canvas);
    // Fills the parts of `shape` inside `clip`.
    static void _clipped_fill(eng::Canvas& canvas, const std::vector<eng::Vec2>& shape,
                              const std::vector<eng::Vec2>& clip, eng::Color colour);
    // Roughens the outline's edges into curls and scatters `count` curls inside it.
    static void _curls(eng::Canvas& canvas, const std::vector<eng::Vec2>& outline, int count);
};

} // namespace zelmor
