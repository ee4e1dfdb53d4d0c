// The road events' overlays in EventArt: the wet sheen, the tunnel mask and the tunnel lights.
// Each is recorded once into its node, which is then only moved and faded.
#include "game/art/draw_utils.hpp"
#include "game/art/event_art.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Color;
using eng::Rect2;
using eng::Vec2;

namespace {

// Lights on wet tarmac: the glow stretched into long thin streaks scattered over the box.
void streaks(eng::Canvas& canvas, eng::Rng& rng, Vec2 box, int count, Vec2 w_range, Vec2 h_range, Color colour,
             Vec2 alpha_range) {
    const eng::TextureRef glow = DrawUtils::glow_texture(colour);
    for (int i = 0; i < count; ++i) {
        // Drawn in this order so the same seed always paints the same road.
        double w = rng.randf_range(w_range.x, w_range.y);
        double h = rng.randf_range(h_range.x, h_range.y);
        double x = rng.randf_range(-box.x / 2, box.x / 2 - w);
        double y = rng.randf_range(-box.y / 2, box.y / 2 - h);
        double a = rng.randf_range(alpha_range.x, alpha_range.y);
        canvas.draw_texture_rect(glow, {{x, y}, {w, h}}, {1, 1, 1, a});
    }
}

} // namespace

void EventArt::_draw_wet_sheen(eng::Canvas& canvas) {
    eng::Rng rng = DrawUtils::rng(77);
    canvas.draw_rect({-box * 0.5, box}, {0.04, 0.05, 0.09, 0.62});
    streaks(canvas, rng, box, 14, {26, 70}, {220, 620}, Palette::SODIUM, {0.05, 0.13});
    streaks(canvas, rng, box, 4, {20, 44}, {160, 380}, {0.45, 0.7, 0.95, 1}, {0.04, 0.09});
}

void EventArt::_draw_tunnel_mask(eng::Canvas& canvas) {
    canvas.draw_texture_rect(DrawUtils::hole_texture(), {-box * 0.5, box});
    const double f = 4 * box.x;
    const Color black{0, 0, 0, 0.96};
    const double hw = box.x / 2, hh = box.y / 2;
    canvas.draw_rect({{-f, -f}, {2 * f, f - hh}}, black);  // above
    canvas.draw_rect({{-f, hh}, {2 * f, f}}, black);       // below
    canvas.draw_rect({{-f, -hh}, {f - hw, box.y}}, black); // left
    canvas.draw_rect({{hw, -hh}, {f, box.y}}, black);      // right
}

void EventArt::_draw_tunnel_light(eng::Canvas& canvas) {
    DrawUtils::draw_glow(canvas, {0, 0}, 150, {0.75, 0.9, 1.0, 0.9});
    DrawUtils::fill_round_rect(canvas, Rect2{{-34, -9}, {68, 18}}, {0.85, 0.95, 1.0, 1}, 8);
}

} // namespace zelmor
