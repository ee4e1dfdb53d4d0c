#include "game/art/tyre.hpp"

#include "game/art/draw_utils.hpp"

namespace zelmor {

void Tyre::set_frame(int f) {
    if (f == frame) return;
    frame = f;
    queue_redraw();
}

void Tyre::draw(eng::Canvas& canvas) {
    const eng::Rect2 tyre{-17, 110, 34, 62};
    DrawUtils::fill_round_rect(canvas, tyre, {0.06, 0.06, 0.07, 1}, 14);
    // Tread blocks every 12 units, shifted a third of a step per frame.
    for (double y = tyre.position.y + 4 + frame * 4; y < tyre.end().y - 6; y += 12)
        DrawUtils::fill_round_rect(canvas, {tyre.position.x + 6, y, tyre.size.x - 12, 5}, {0.16, 0.16, 0.18, 1}, 2);
}

} // namespace zelmor
