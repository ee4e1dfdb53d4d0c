// Stand-in pictures for props: vehicles as their sprites, everything else a tinted box.
#include "game/prop_art.hpp"

#include "game/prop.hpp"

namespace zelmor {

// Draws a prop centred on its own origin: a vehicle as the texture for its kind and variant,
// anything else, or a vehicle without a texture, as a flat box.
void draw_prop(const Prop& prop, eng::Canvas& canvas) {
    static const eng::Color COLOURS[] = {
        {0.55, 0.60, 0.70}, {0.30, 0.70, 0.40}, {0.20, 0.45, 0.85}, {0.15, 0.20, 0.75},
        {0.85, 0.85, 0.80}, {0.95, 0.45, 0.08}, {0.08, 0.07, 0.09}, {0.30, 0.20, 0.40},
        {1.00, 0.62, 0.16}, {0.25, 0.95, 0.85}, {0.78, 0.35, 1.00},
    };
    const eng::Vec2 b = prop.box;
    const eng::Rect2 rect{b * -0.5, b};
    if (prop.is_vehicle()) {
        if (auto tex = Prop::texture_for(prop.kind, prop.variant)) {
            canvas.draw_texture_rect(tex, rect);
            return;
        }
    }
    // The kind is the index, so COLOURS must follow the order of Prop::Kind and cover each kind
    // that reaches here.
    eng::Color c = COLOURS[static_cast<int>(prop.kind)];
    if (prop.broken) c = c.darkened(0.5);
    if (prop.flash) c = c.lightened(0.3);
    canvas.draw_rect(rect, c);
}

} // namespace zelmor
