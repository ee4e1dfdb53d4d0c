/*
 * Paints the lamp upwards from its foot at y = 0, back to front: light pool, pole, curved arm,
 * head, and last the glow over the lit strip.
 */
#include "game/art/lamp.hpp"

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

void Lamp::draw(eng::Canvas& canvas) {
    const double flip = side < 0 ? 1.0 : -1.0; // the arm always reaches over the road
    const eng::Color iron{0.22, 0.22, 0.22, 1};
    canvas.draw_texture_rect(DrawUtils::glow_texture(Palette::SODIUM.with_alpha(0.5)),
                             {60 * flip - 260, -100, 520, 520});
    DrawUtils::fill_round_rect(canvas, {-10 * flip, -560, 18, 560}, iron, 5);
    canvas.draw_polyline(DrawUtils::quad({-2 * flip, -540}, {60 * flip, -580}, {110 * flip, -560}), iron, 9, true);
    // Mirrored by its centre, 90 * flip, less half the width, which stays positive: x runs 60 to
    // 120 for flip 1, -120 to -60 for -1.
    DrawUtils::fill_round_rect(canvas, {90 * flip - 30, -570, 60, 20}, {0.3, 0.3, 0.3, 1}, 6);
    DrawUtils::fill_round_rect(canvas, {90 * flip - 22, -554, 44, 10}, Palette::SODIUM, 3);
    DrawUtils::draw_glow(canvas, {90 * flip, -550}, 150, Palette::SODIUM.with_alpha(0.8));
}

} // namespace zelmor
