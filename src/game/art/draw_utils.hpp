// The drawing kit every drawn node uses: rounded rectangles and ellipses as point lists, the
// generated glow, tunnel-hole and raindrop textures (cached for the program's life), the glow
// stamp, the two interface fonts, seeded generators and quadratic curves.
#pragma once

#include <vector>

#include "engine/canvas.hpp"
#include "engine/font.hpp"
#include "engine/rng.hpp"
#include "engine/texture.hpp"

namespace zelmor {

struct DrawUtils {
    using Vec2 = eng::Vec2;
    using Color = eng::Color;
    using Points = std::vector<Vec2>;

    static Points round_rect(const eng::Rect2& rect, double radius, int steps = 5);
    static void fill_round_rect(eng::Canvas& canvas, const eng::Rect2& rect, Color colour, double radius);
    static void stroke_round_rect(eng::Canvas& canvas, const eng::Rect2& rect, Color colour, double width,
                                  double radius);
    static Points ellipse(Vec2 centre, Vec2 radii, int steps = 24);
    static void fill_ellipse(eng::Canvas& canvas, Vec2 centre, Vec2 radii, Color colour);

    static eng::TextureRef glow_texture(Color colour);
    static eng::TextureRef hole_texture();
    static eng::TextureRef raindrop_texture();
    static void draw_glow(eng::Canvas& canvas, Vec2 centre, double radius, Color colour);

    static eng::FontRef ui_font();
    static eng::FontRef punch_font();

    static eng::Rng rng(uint64_t seed) { return eng::Rng(seed); }
    static Points quad(Vec2 from, Vec2 control, Vec2 to, int steps = 8);
    static void append_quad(Points& list, Vec2 from, Vec2 control, Vec2 to, int steps = 8);
    // The parts of `subject` inside `clip` (both simple polygons), for fills clipped to a shape.
    static std::vector<Points> intersect(const Points& subject, const Points& clip);
    // Whether p lies inside the polygon (even-odd rule).
    static bool contains(const Points& polygon, Vec2 p);

    // The interface font file (a free condensed bold face).
    static constexpr const char* UI_FONT_FILE = "fonts/RobotoCondensed-Bold.ttf";
};

} // namespace zelmor
