/*
 * Draws one roadside item, either a pine or a three-lamp pole light, around an origin at its foot
 * with negative y going up. The pine's random shape comes from a seed fixed at its first draw,
 * while the pole light is the same every time.
 */
#include "game/art/tree.hpp"

#include <cmath>

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

void Tree::draw(eng::Canvas& canvas) {
    if (is_pine) _draw_pine(canvas);
    else _draw_pole_light(canvas);
}

void Tree::_draw_pine(eng::Canvas& canvas) {
    // The shape comes from where the tree first stood, so a redraw never changes it.
    if (!seeded_) {
        // Position (10.7, -5.2) gives 10 * 31 - 5 = 305. Later moves don't touch the seed.
        seed_ = static_cast<long long>(std::trunc(position.x)) * 31 + static_cast<long long>(std::trunc(position.y));
        seeded_ = true;
    }
    eng::Rng rng = DrawUtils::rng(static_cast<uint64_t>(seed_));
    Vec2 bend{rng.randf_range(-24, 24), -160};
    Vec2 tip{rng.randf_range(-14, 14), -300};
    canvas.draw_polyline(DrawUtils::quad({0, 0}, bend, tip), {0.1, 0.08, 0.09, 1}, 14, true);
    // The generator's calls run in a fixed sequence, so adding or reordering one reshapes all that
    // follows it. These dark ellipses go down first and the faint lit ones over them.
    for (int i = 0; i < 9; ++i) {
        double w = rng.randf_range(60, 130);
        double x = rng.randf_range(-70, 70), y = -320 + rng.randf_range(-40, 40);
        DrawUtils::fill_ellipse(canvas, {x, y}, {w / 2, rng.randf_range(16, 26)}, {0.07, 0.08, 0.09, 1});
    }
    for (int i = 0; i < 5; ++i) {
        double w = rng.randf_range(40, 90);
        double x = rng.randf_range(-60, 60), y = -360 + rng.randf_range(-20, 20);
        DrawUtils::fill_ellipse(canvas, {x, y}, {w / 2, 7}, Palette::SODIUM.with_alpha(0.16));
    }
}

void Tree::_draw_pole_light(eng::Canvas& canvas) {
    DrawUtils::fill_round_rect(canvas, {-6, -320, 12, 320}, {0.2, 0.2, 0.2, 1}, 4);
    const eng::Rect2 head{-26, -420, 52, 110};
    DrawUtils::fill_round_rect(canvas, head, {0.13, 0.13, 0.13, 1}, 10);
    const Color lamps[3] = {Palette::BRAKE, Palette::SODIUM, {0.2, 0.8, 0.4, 1}};
    for (int i = 0; i < 3; ++i) {
        // Lamp centres fall at y = -398, -365 and -332; only the middle one is lit.
        Vec2 c{0, head.position.y + 22 + 33 * i};
        if (i == 1) {
            DrawUtils::draw_glow(canvas, c, 70, lamps[i].with_alpha(0.85));
            canvas.draw_circle(c, 13, lamps[i]);
        } else {
            canvas.draw_circle(c, 13, lamps[i].with_alpha(0.18));
        }
    }
}

} // namespace zelmor
