/*
 * Draws cyan rings that follow the rider and pulse through the item's own alpha. The per-step
 * update moves and fades them, while the picture itself is redone only when the shield count
 * changes.
 */
#include "game/art/shield_ring.hpp"

#include <cmath>

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

ShieldRing::ShieldRing(eng::Handle<eng::CanvasItem> rider) : eng::CanvasItem("ShieldRing"), rider_(rider) {
    modulate.a = 0;
}

void ShieldRing::process(double delta) {
    if (auto* r = rider_.get()) position = r->position;
    clock += delta;
    if (!on()) {
        // Leaves shown as it was, so coming back with the same count needs no redraw.
        modulate.a = 0;
        return;
    }
    modulate.a = 0.6 + 0.4 * std::sin(6 * clock);
    // The pulse is the alpha above; only a change of the shield count changes the drawing.
    if (shields_ != shown) {
        shown = shields_;
        queue_redraw();
    }
}

void ShieldRing::draw(eng::Canvas& canvas) {
    const eng::Color cyan = Palette::NEON_CYAN;
    DrawUtils::draw_glow(canvas, {0, 0}, 2.6 * RADIUS, cyan.with_alpha(0.22));
    canvas.draw_circle({0, 0}, RADIUS, cyan.with_alpha(0.08));
    // The third ring, i = 2, gets radius 170, alpha 0.46 and width 3.4.
    for (int i = 0; i < std::max(1, shown); ++i)
        canvas.draw_arc({0, 0}, RADIUS + 15 * i, 0, eng::TAU, 57, cyan.with_alpha(0.9 - 0.22 * i), 5 - 0.8 * i, true);
    canvas.draw_arc({0, 0}, RADIUS + 6, 0, eng::TAU, 57, cyan.with_alpha(0.3), 11, true);
}

} // namespace zelmor
