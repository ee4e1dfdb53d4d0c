// How every prop looks: vehicles are their sprites with glowing tail lamps (and the police light
// bar, the bus's route plate); roadworks, potholes, oil and the pickups are drawn from polygons,
// lines and glow stamps in a design grid stretched over the prop's box.
#include "game/art/prop_art.hpp"

#include <cmath>

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"
#include "game/ride/prop.hpp"

namespace zelmor {

using eng::Color;
using eng::Rect2;
using eng::Vec2;
using Points = DrawUtils::Points;
using Kind = Prop::Kind;

namespace {

constexpr Color BLACK{0, 0, 0, 1};
constexpr Color WHITE{1, 1, 1, 1};
constexpr Color ORANGE{0.95, 0.45, 0.08, 1};

// The design grid of a drawing (art width A, art height B) laid over the box (w, h).
struct Grid {
    // at() and sz() divide by A and B, so neither may be zero. The box may have another aspect
    // than the grid, and the drawing is then stretched.
    double A, B, w, h;
    // Maps a grid point to the canvas, whose origin is the middle of the box. On a 190 by 108 grid
    // over a 380 by 108 box, (95, 54) lands on (0, 0) and (190, 108) on (190, 54).
    Vec2 at(double x, double y) const { return {(x / A - 0.5) * w, (y / B - 0.5) * h}; }
    Vec2 at(Vec2 p) const { return at(p.x, p.y); }
    // Lengths are scaled but not shifted, unlike points in at(), so sizes and pairs of radii come
    // through here.
    Vec2 sz(double x, double y) const { return {x / A * w, y / B * h}; }
    Rect2 rect(double x, double y, double width, double height) const { return {at(x, y), sz(width, height)}; }
    // A line width or a corner radius has no direction, so it takes the mean of the two axis
    // scales: with scales of 2 and 1, a width of 6 becomes 9.
    double thick(double v) const { return v * (w / A + h / B) / 2; }
    Points map(const Points& grid_points) const {
        Points out;
        out.reserve(grid_points.size());
        for (Vec2 p : grid_points) out.push_back(at(p));
        return out;
    }
};

Color grey(double v, double a = 1) { return {v, v, v, a}; }

void lamp_glow(eng::Canvas& canvas, Vec2 at, double radius) {
    DrawUtils::draw_glow(canvas, at, radius, Palette::BRAKE.with_alpha(0.55));
}

// The intersection can come back in several pieces or none, hence the loop. Both outlines must
// already be in canvas coordinates.
void fill_clipped(eng::Canvas& canvas, const Points& shape, const Points& clip, Color colour) {
    for (const Points& part : DrawUtils::intersect(shape, clip)) canvas.draw_polygon(part, colour);
}

// ---- vehicles

void light_bar(eng::Canvas& canvas, const Prop& p) {
    // The flag swaps the halves of the bar: unset, the wide glow is on the right and the faint one
    // on the left. Each change of p.flash needs a redraw to be seen.
    const double w = p.box.x, h = p.box.y, side = p.flash ? -1 : 1;
    DrawUtils::draw_glow(canvas, {side * 0.16 * w, -0.3 * h}, 0.42 * w, {0.25, 0.45, 1.0, 0.65});
    DrawUtils::draw_glow(canvas, {-side * 0.16 * w, -0.3 * h}, 0.2 * w, {0.25, 0.45, 1.0, 0.3});
}

void bus_line(eng::Canvas& canvas, const Prop& p) {
    const double w = p.box.x, h = p.box.y;
    const Rect2 plate{{-0.11 * w, -0.025 * h}, {0.22 * w, 0.045 * h}};
    DrawUtils::fill_round_rect(canvas, plate, {0.05, 0.05, 0.06, 1}, 3);
    // The font size is 92 percent of the plate's height, cut to a whole number: a box 300 high
    // gives a plate of 13.5 and size 12. A tiny box would give 0, so the text is skipped, as it is
    // for a bus with no line; the blank plate stays.
    const int size = int(0.92 * plate.size.y);
    if (size < 1 || p.bus_line.empty()) return;
    canvas.draw_string(DrawUtils::ui_font(), {plate.position.x, plate.center().y + 0.36 * size}, p.bus_line, size,
                       {1.0, 0.75, 0.25, 1}, eng::HAlign::CENTER, plate.size.x);
}

// A missing sprite still reads as a vehicle of its kind: a roof over a body, a rear window.
void stand_in_vehicle(eng::Canvas& canvas, const Prop& p) {
    const double w = p.box.x, h = p.box.y;
    Color body = p.kind == Kind::POLICE    ? Color{0.12, 0.16, 0.35, 1}
                 : p.kind == Kind::BUS     ? Color{0.75, 0.2, 0.15, 1}
                 : p.kind == Kind::VAN     ? Color{0.82, 0.82, 0.78, 1}
                 : p.kind == Kind::SCOOTER ? Color{0.2, 0.2, 0.22, 1}
                                           : Color{0.45, 0.5, 0.6, 1};
    // The window and the roof lie over the body, so they must follow it. The roof ends 0.08 of the
    // height below the centre and the window starts at 0.12, which leaves a strip of body between
    // them.
    DrawUtils::fill_round_rect(canvas, {{-0.46 * w, -0.48 * h}, {0.92 * w, 0.96 * h}}, body, 0.2 * w);
    DrawUtils::fill_round_rect(canvas, {{-0.36 * w, 0.12 * h}, {0.72 * w, 0.14 * h}}, {0.05, 0.06, 0.08, 0.9},
                               0.06 * w);
    DrawUtils::fill_round_rect(canvas, {{-0.38 * w, -0.3 * h}, {0.76 * w, 0.38 * h}}, body.darkened(0.25), 0.12 * w);
}

void draw_vehicle(eng::Canvas& canvas, const Prop& p) {
    const double w = p.box.x, h = p.box.y;
    if (auto tex = Prop::texture_for(p.kind, p.variant)) canvas.draw_texture_rect(tex, {p.box * -0.5, p.box});
    else stand_in_vehicle(canvas, p);
    switch (p.kind) {
    case Kind::POLICE:
        light_bar(canvas, p);
        for (double s : {-1.0, 1.0}) lamp_glow(canvas, {s * 0.3 * w, 0.3 * h}, 0.34 * w);
        break;
    case Kind::CAR:
        for (double s : {-1.0, 1.0}) lamp_glow(canvas, {s * 0.34 * w, 0.28 * h}, 0.3 * w);
        break;
    case Kind::BUS:
        bus_line(canvas, p);
        for (double s : {-1.0, 1.0}) lamp_glow(canvas, {s * 0.36 * w, 0.27 * h}, 0.26 * w);
        break;
    case Kind::VAN:
        for (double s : {-1.0, 1.0}) lamp_glow(canvas, {s * 0.36 * w, 0.2 * h}, 0.24 * w);
        break;
    case Kind::SCOOTER: lamp_glow(canvas, {0, 0.3 * h}, 0.34 * w); break;
    default: break;
    }
}

// ---- roadworks

void striped(eng::Canvas& canvas, const Grid& g, const Points& quad, Color orange) {
    const Points shape = g.map(quad);
    canvas.draw_polygon(shape, Palette::PAPER);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (Vec2 q : quad) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    // Each stripe is 20 wide, leans 20 to the right on its way up and repeats every 40, which
    // leaves 20 of paper between. On the unbroken board x runs from -28 to 212, seven stripes, and
    // the clipping trims what sticks out.
    for (double x = left - 40; x < right + 40; x += 40)
        fill_clipped(canvas, g.map({{x, bottom}, {x + 20, bottom}, {x + 40, top}, {x + 20, top}}), shape, orange);
    // A polyline is open, so the first corner is added again to close the outline.
    Points outline = shape;
    outline.push_back(shape.front());
    canvas.draw_polyline(outline, grey(0.5), g.thick(2), true);
}

// Painted from back to front: shadow, legs, board, lamp, cones. The broken state changes each
// layer but the shadow.
void draw_roadworks(eng::Canvas& canvas, const Prop& p) {
    const Grid g{190, 108, p.box.x, p.box.y};
    const double cx = 95;
    DrawUtils::fill_ellipse(canvas, g.at(95, 98), g.sz(89, 10), BLACK.with_alpha(0.42));
    for (double s : {-1.0, 1.0}) {
        if (!p.broken) {
            // The legs are mirrored about cx. For s = 1 the two lines meet at (147, 46) and stand
            // at 161 and 133, an upturned V; for s = -1 they meet at 43 and stand at 29 and 57.
            canvas.draw_line(g.at(cx + 52 * s, 46), g.at(cx + 66 * s, 94), grey(0.66), g.thick(6), true);
            canvas.draw_line(g.at(cx + 52 * s, 46), g.at(cx + 38 * s, 94), grey(0.66), g.thick(6), true);
        } else {
            canvas.draw_line(g.at(cx + 48 * s, 60), g.at(cx + 82 * s, 98), grey(0.58), g.thick(6), true);
        }
    }
    if (!p.broken) {
        const Points top{{12, 34}, {178, 34}, {168, 22}, {22, 22}};
        canvas.draw_polygon(g.map(top), grey(0.86));
        striped(canvas, g, {{12, 34}, {178, 34}, {178, 64}, {12, 64}}, ORANGE);
        canvas.draw_polygon(g.map(top), WHITE.with_alpha(0.1));
    } else {
        // The snapped board is two halves sagging towards the middle, their inner ends 14 lower
        // than the outer ones. A thin bar bridges the gap from 88 to 102.
        striped(canvas, g, {{12, 32}, {88, 46}, {88, 66}, {12, 52}}, ORANGE);
        striped(canvas, g, {{178, 32}, {102, 46}, {102, 66}, {178, 52}}, ORANGE);
        canvas.draw_line(g.at(84, 48), g.at(106, 48), {0.35, 0.33, 0.32, 1}, g.thick(3), true);
    }
    if (!p.broken) {
        // An even variant carries the lamp on the right, at 157, and an odd one on the left, at
        // 33.
        const double post = p.variant % 2 == 0 ? cx + 62 : cx - 62;
        canvas.draw_line(g.at(post, 34), g.at(post, 16), grey(0.55), g.thick(4), true);
        const Rect2 lamp = g.rect(post - 9, 4, 18, 14);
        if (p.flash) {
            // The glow goes down before the lamp, which would otherwise be tinted by it.
            DrawUtils::draw_glow(canvas, lamp.center(), g.thick(58), Palette::SODIUM.with_alpha(0.85));
            DrawUtils::fill_round_rect(canvas, lamp, {1.0, 0.8, 0.28, 1}, g.thick(5));
        } else {
            DrawUtils::fill_round_rect(canvas, lamp, {0.52, 0.4, 0.14, 1}, g.thick(5));
        }
        DrawUtils::stroke_round_rect(canvas, lamp, {0.3, 0.24, 0.1, 1}, g.thick(2), g.thick(5));
    } else {
        // The fallen lamp lies on the right whatever the variant, and stays dark because this
        // branch does not read p.flash.
        DrawUtils::fill_round_rect(canvas, g.rect(cx + 54, 72, 15, 12), {0.5, 0.38, 0.13, 1}, g.thick(4));
    }
    // The cones' shadows, bodies and bands are all measured from this line, so they move together
    // when the barrier breaks.
    const double base = p.broken ? 104 : 96;
    for (double x : {cx - 66, cx + 64}) {
        DrawUtils::fill_ellipse(canvas, g.at(x, base), g.sz(17, 5.5), ORANGE.lerp(BLACK, 0.45));
        const Points body = g.map({{x - 16, base}, {x - 5, base - 32}, {x + 5, base - 32}, {x + 16, base}});
        canvas.draw_polygon(body, ORANGE);
        // The band is a plain rectangle 34 wide, cut to the cone's slanted sides. At its top edge,
        // 24 above the base, half the cone's width is 16 - 11 * 24 / 32 = 7.75, so only 15.5 of it
        // remains there.
        const Rect2 band = g.rect(x - 17, base - 24, 34, 7);
        fill_clipped(canvas,
                     {band.position, {band.end().x, band.position.y}, band.end(), {band.position.x, band.end().y}},
                     body, Palette::PAPER.with_alpha(0.95));
    }
}

// ---- ground hazards

void draw_pothole(eng::Canvas& canvas, const Prop& p) {
    const double w = p.box.x, h = p.box.y;
    // The seed depends on the variant alone, so a redraw gives the same hole. The order of the
    // draws is part of the shape: one more in the middle would change everything after it.
    eng::Rng rng = DrawUtils::rng(uint64_t(11 + p.variant));
    Points rim, inner, deep;
    for (int i = 0; i < 20; ++i) {
        // One wobble serves both the rim and the inner edge, so the ring between them keeps its
        // proportions. It runs from 0.89 to 1.11, so the rim can reach 0.53 of the width from the
        // centre, a little outside the box.
        double a = eng::TAU * i / 20, wobble = 1 + rng.randf_range(-0.11, 0.11);
        rim.push_back({std::cos(a) * 0.48 * w * wobble, std::sin(a) * 0.46 * h * wobble});
        inner.push_back({std::cos(a) * 0.42 * w * wobble, std::sin(a) * 0.4 * h * wobble});
        deep.push_back({std::cos(a) * 0.34 * w, std::sin(a) * 0.3 * h + 0.06 * h});
    }
    canvas.draw_polygon(rim, {0.3, 0.27, 0.25, 1});
    canvas.draw_polygon(inner, {0.05, 0.05, 0.05, 1});
    canvas.draw_polygon(deep, {0.012, 0.012, 0.012, 1});
    for (int i = 0; i < 7; ++i) {
        // The size of these specks is in canvas units and does not grow with the box; their
        // positions do, and stay in the lower half.
        double d = rng.randf_range(4, 9);
        double x = rng.randf_range(-0.3 * w, 0.3 * w), y = rng.randf_range(0, 0.28 * h);
        DrawUtils::fill_ellipse(canvas, {x, y}, {d, 0.6 * d}, {0.2, 0.2, 0.2, 0.8});
    }
    DrawUtils::fill_ellipse(canvas, {0, 0.22 * h}, {0.16 * w, 0.06 * h}, Palette::SODIUM.with_alpha(0.14));
    // Strokes part of the edge through 15 points, 14 steps apart in all, so both end angles are
    // reached. As y grows downwards, angles from PI to TAU follow the upper edge and a negative
    // offset moves the arc up.
    auto lip = [&](double from, double to, double offset, Color c, double width) {
        Points pts;
        for (int j = 0; j < 15; ++j) {
            double a = from + (to - from) * j / 14;
            pts.push_back({std::cos(a) * 0.455 * w, std::sin(a) * 0.44 * h + offset * h});
        }
        canvas.draw_polyline(pts, c, width, true);
    };
    // The upper lip is light and the lower one dark, which makes the hole look sunken. Widths stop
    // at 2 in a small box: at a height of 20, 0.06 * h is only 1.2.
    lip(1.1 * eng::PI, 1.9 * eng::PI, -0.04, {0.52, 0.49, 0.46, 0.8}, std::max(2.0, 0.06 * h));
    lip(0.12 * eng::PI, 0.88 * eng::PI, 0.03, {0.02, 0.02, 0.02, 0.9}, std::max(2.0, 0.08 * h));
}

void draw_oil(eng::Canvas& canvas, const Prop& p) {
    static const Color SHEEN[5] = {{0.46, 0.2, 0.62, 0.86},
                                   {0.16, 0.36, 0.7, 0.86},
                                   {0.18, 0.64, 0.52, 0.86},
                                   {0.74, 0.62, 0.2, 0.86},
                                   {0.7, 0.28, 0.42, 0.86}};
    const double w = p.box.x, h = p.box.y;
    eng::Rng rng = DrawUtils::rng(uint64_t(61 + p.variant));
    Points pts;
    std::vector<Color> colours;
    for (int i = 0; i < 20; ++i) {
        double a = eng::TAU * i / 20, wobble = 1 + rng.randf_range(-0.16, 0.16);
        pts.push_back({std::cos(a) * 0.48 * w * wobble, std::sin(a) * 0.46 * h * wobble});
        // Four neighbouring points share a sheen: 0 to 3 take the first, 4 to 7 the second, 16 to
        // 19 the fifth. Points and colours are paired by index, so the two lists must grow
        // together.
        colours.push_back(SHEEN[int(i / 20.0 * 5) % 5]);
    }
    canvas.draw_polygon_colors(pts, colours);
    DrawUtils::fill_ellipse(canvas, {-0.12 * w, -0.1 * h}, {0.12 * w, 0.05 * h}, WHITE.with_alpha(0.12));
}

// ---- pickups

void draw_suppli(eng::Canvas& canvas, const Prop& p, bool glow) {
    const Grid g{100, 100, p.box.x, p.box.y};
    // The seed is fixed, so the crumbs are the same at each redraw and on each piece.
    eng::Rng rng = DrawUtils::rng(23);
    if (glow) DrawUtils::draw_glow(canvas, {0, 0}, g.thick(42), Palette::SODIUM.with_alpha(0.7));
    // Tilts what follows by 0.42 radians; the round glow above does not need it. The last line of
    // the function sets the transform back, without which later drawing on this canvas would be
    // tilted too.
    canvas.draw_set_transform({0, 0}, -0.42);
    const Rect2 body = g.rect(31, 10, 38, 80);
    const double radius = g.thick(17);
    const Points outline = DrawUtils::round_rect(body, radius);
    canvas.draw_polygon(outline, {0.62, 0.34, 0.16, 1});
    for (int i = 0; i < 110; ++i) {
        double d = g.thick(rng.randf_range(2.2, 5.0));
        // One random value moves the three channels together, from (0.48, 0.24, 0.08) to (0.80,
        // 0.46, 0.18), so the crumbs vary in brightness but stay brown.
        double t = rng.randf();
        double x = rng.randf_range(body.position.x, body.end().x - d);
        double y = rng.randf_range(body.position.y, body.end().y - d);
        if (!DrawUtils::contains(outline, {x + d / 2, y + d / 2})) continue;
        Color c{0.48 + 0.32 * t, 0.24 + 0.22 * t, 0.08 + 0.1 * t, rng.randf_range(0.45, 1.0)};
        canvas.draw_circle({x, y}, d / 2, c);
    }
    // Cuts an upright band to the rounded outline, as a bare rectangle would stick out at the
    // corners.
    auto strip = [&](double x, double y, double width, double height, Color c) {
        const Rect2 r = g.rect(x, y, width, height);
        fill_clipped(canvas, {r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}}, outline, c);
    };
    strip(31 + 38 - 9, 10, 9, 80, {0.3, 0.13, 0.05, 0.3});
    strip(31 + 4, 10 + 8, 8, 80 - 16, {1.0, 0.72, 0.42, 0.2});
    DrawUtils::stroke_round_rect(canvas, body, {0.34, 0.16, 0.06, 0.7}, g.thick(1.5), radius);
    canvas.draw_set_transform({0, 0});
}

void draw_helmet(eng::Canvas& canvas, const Prop& p) {
    const Grid g{84, 84, p.box.x, p.box.y};
    DrawUtils::draw_glow(canvas, {0, 0}, g.thick(40), Palette::NEON_CYAN.with_alpha(0.7));
    // The corner radius of 21 is half the dome's height of 42, so in a square box its left and
    // right ends are half circles.
    const Rect2 dome = g.rect(18, 22, 48, 42);
    DrawUtils::fill_round_rect(canvas, dome, {0.13, 0.14, 0.2, 1}, g.thick(21));
    DrawUtils::stroke_round_rect(canvas, dome, Palette::NEON_CYAN, g.thick(3), g.thick(21));
    DrawUtils::fill_ellipse(canvas, g.at(35, 33), g.sz(9, 5.5), Palette::NEON_CYAN.with_alpha(0.4));
    DrawUtils::fill_round_rect(canvas, g.rect(22, 60, 40, 4), Palette::NEON_CYAN.with_alpha(0.7), g.thick(2));
}

void draw_coffee(eng::Canvas& canvas, const Prop& p) {
    const Grid g{84, 84, p.box.x, p.box.y};
    DrawUtils::draw_glow(canvas, {0, 0}, g.thick(40), Palette::NEON_VIOLET.with_alpha(0.7));
    for (double dx : {-8.0, 6.0})
        canvas.draw_polyline(g.map({{42 + dx, 26}, {50 + dx, 16}, {42 + dx, 8}}), Palette::PAPER.with_alpha(0.4),
                             g.thick(3), true);
    DrawUtils::fill_round_rect(canvas, g.rect(24, 30, 36, 32), Palette::PAPER, g.thick(6));
    // The coffee starts 5 above the cup's body and overlaps it, so it has to be painted after the
    // cup.
    DrawUtils::fill_round_rect(canvas, g.rect(27, 25, 30, 26), {0.23, 0.12, 0.07, 1}, g.thick(4));
    Points handle;
    for (int i = 0; i < 14; ++i) {
        // Runs from the top through the right to the bottom, 14 points in 13 steps. The radius
        // goes through thick(), so the handle stays round in a box that is not square.
        double a = -eng::PI / 2 + eng::PI * i / 13;
        handle.push_back(g.at(62, 44) + Vec2{std::cos(a), std::sin(a)} * g.thick(8));
    }
    canvas.draw_polyline(handle, Palette::PAPER, g.thick(4), true);
    DrawUtils::fill_round_rect(canvas, g.rect(16, 62, 52, 7), Palette::PAPER, g.thick(3));
}

} // namespace

// Draws with the box centred on the origin. There is no default case, so a kind without a case
// here shows nothing. The glow flag goes only to draw_suppli(); the helmet and the coffee draw
// their halos whatever its value.
void draw_prop(const Prop& prop, eng::Canvas& canvas, bool glow) {
    switch (prop.kind) {
    case Kind::CAR:
    case Kind::SCOOTER:
    case Kind::BUS:
    case Kind::POLICE:
    case Kind::VAN: draw_vehicle(canvas, prop); break;
    case Kind::ROADWORKS: draw_roadworks(canvas, prop); break;
    case Kind::POTHOLE: draw_pothole(canvas, prop); break;
    case Kind::OIL: draw_oil(canvas, prop); break;
    case Kind::SUPPLI: draw_suppli(canvas, prop, glow); break;
    case Kind::HELMET: draw_helmet(canvas, prop); break;
    case Kind::COFFEE: draw_coffee(canvas, prop); break;
    }
}

} // namespace zelmor
