/*
 * Runs the painting routine that matches the instance's mode, and holds the one for the traffic
 * light, built up from post to head to lamps.
 */
#include "game/art/event_art.hpp"

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Color;

void EventArt::draw(eng::Canvas& canvas) {
    switch (mode) {
    case Mode::WET_SHEEN: _draw_wet_sheen(canvas); break;
    case Mode::TUNNEL_MASK: _draw_tunnel_mask(canvas); break;
    case Mode::TUNNEL_LIGHT: _draw_tunnel_light(canvas); break;
    case Mode::TRAFFIC_LIGHT: _draw_traffic_light(canvas); break;
    }
}

void EventArt::_draw_traffic_light(eng::Canvas& canvas) {
    DrawUtils::fill_round_rect(canvas, {-50, -160, 9, 300}, {0.2, 0.2, 0.2, 1}, 4);
    const eng::Rect2 head{-34, -160, 42, 100};
    DrawUtils::fill_round_rect(canvas, head, {0.13, 0.13, 0.13, 1}, 10);
    const Color lamps[3] = {Palette::BRAKE, Palette::SODIUM, {0.2, 0.8, 0.4, 1}};
    const double cx = head.center().x;
    for (int i = 0; i < 3; ++i) {
        // Centres fall at y = -139, -109 and -79, so lamps of radius 13 stand 4 apart inside the
        // head, which ends at -60.
        eng::Vec2 c{cx, head.position.y + 8 + 30 * i + 13};
        if (i == 1) {
            // Amber all night long: the city's lights blink, they do not stop anyone.
            DrawUtils::draw_glow(canvas, c, 70, lamps[i].with_alpha(0.9));
            // Painted after the glow, which would otherwise lie over the lamp's solid disc.
            canvas.draw_circle(c, 13, lamps[i]);
        } else {
            canvas.draw_circle(c, 13, lamps[i].with_alpha(0.18));
        }
    }
}

} // namespace zelmor
