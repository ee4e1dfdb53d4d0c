#include "game/art/zelmor_art.hpp"

#include <algorithm>
#include <cmath>

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;
using Points = DrawUtils::Points;

namespace {

// x is measured from the centre line.
Vec2 at(double x, double y) { return {ZelmorArt::CX + x, y}; }

Points rect_points(double x, double y, double w, double h) {
    return {at(x, y), at(x + w, y), at(x + w, y + h), at(x, y + h)};
}

// A quadratic curve from `a` bent towards `c` and ending at `b`, in face coordinates.
Points curve(Vec2 a, Vec2 c, Vec2 b) { return DrawUtils::quad(at(a.x, a.y), at(c.x, c.y), at(b.x, b.y)); }

Points ellipse_at(double x, double y, double rx, double ry) { return DrawUtils::ellipse(at(x, y), {rx, ry}); }

} // namespace

Points ZelmorArt::head_outline() {
    // Up the left side to the crown, across the flat top, down the right side, round the jaw.
    Points p{at(-118, 268), at(-116, 150)};
    DrawUtils::append_quad(p, at(-116, 150), at(-112, 58), at(-40, 50));
    p.push_back(at(40, 50));
    DrawUtils::append_quad(p, at(40, 50), at(112, 58), at(116, 150));
    p.push_back(at(118, 268));
    DrawUtils::append_quad(p, at(118, 268), at(114, 350), at(74, 366));
    p.push_back(at(-74, 366));
    DrawUtils::append_quad(p, at(-74, 366), at(-114, 350), at(-118, 268));
    p.pop_back(); // the outline closes on its first point
    return p;
}

Points ZelmorArt::beard_outline() {
    // From the left sideburn down round the jaw to the right one, then back along the upper edge,
    // which dips under the nose: 29 points.
    Points p{at(-120, 206)};
    DrawUtils::append_quad(p, at(-120, 206), at(-126, 376), at(0, 388));
    DrawUtils::append_quad(p, at(0, 388), at(126, 376), at(120, 206));
    p.push_back(at(98, 214));
    p.push_back(at(72, 236));
    // Through (0, 272) at its middle.
    DrawUtils::append_quad(p, at(72, 236), at(0, 308), at(-72, 236));
    p.push_back(at(-98, 214));
    p.push_back(at(-112, 208));
    return p;
}

void ZelmorArt::_clipped_fill(eng::Canvas& canvas, const Points& shape, const Points& clip, Color colour) {
    for (const Points& piece : DrawUtils::intersect(shape, clip))
        if (piece.size() >= 3) canvas.draw_polygon(piece, colour);
}

void ZelmorArt::_curls(eng::Canvas& canvas, const Points& outline, int count) {
    if (outline.size() < 3) return;
    eng::Rng rng = DrawUtils::rng(uint64_t(outline.size()) + uint64_t(std::max(0, count)));
    const Color edge{0.09, 0.07, 0.06, 1};
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const int n = std::max(1, int((b - a).length() / 9));
        for (int k = 0; k < n; ++k) canvas.draw_circle(a + (b - a) * (double(k) / n), rng.randf_range(5, 9), edge);
    }
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 p : outline) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const Color dark{0.07, 0.055, 0.05, 1}, light{0.26, 0.2, 0.17, 1};
    for (int i = 0; i < count; ++i) {
        const Vec2 p{rng.randf_range(lo.x, hi.x), rng.randf_range(lo.y, hi.y)};
        if (!DrawUtils::contains(outline, p)) continue;
        const double d = rng.randf_range(4, 8.5);
        const double lit = rng.randf();
        const double squash = rng.randf_range(0.8, 1.1);
        const double alpha = rng.randf_range(0.55, 1.0);
        DrawUtils::fill_ellipse(canvas, p, {d, d * squash}, dark.lerp(light, lit * lit).with_alpha(alpha));
        if (lit > 0.86) canvas.draw_circle(p + Vec2{-0.25 * d, -0.3 * d}, 0.3 * d, {0.42, 0.34, 0.28, 0.5});
    }
}

void ZelmorArt::draw(eng::Canvas& canvas) {
    // The standing figure and the parked scooter are never shown: only the face is drawn.
    if (mode == Mode::FACE) _draw_face(canvas);
}

void ZelmorArt::_draw_face(eng::Canvas& canvas) {
    const Color shade = SKIN_SHADE;
    // Shoulders, their light and shade, the collarbones.
    DrawUtils::fill_ellipse(canvas, at(0, 498), {278, 120}, SKIN);
    DrawUtils::fill_ellipse(canvas, at(-196, 454), {66, 58}, SKIN_LIGHT.with_alpha(0.5));
    DrawUtils::fill_ellipse(canvas, at(196, 454), {66, 58}, SKIN_LIGHT.with_alpha(0.2));
    for (double s : {-1.0, 1.0}) DrawUtils::fill_ellipse(canvas, at(s * 246, 469), {40, 45}, shade.with_alpha(0.4));
    for (double s : {-1.0, 1.0})
        canvas.draw_polyline(curve({s * 74, 396}, {s * 140, 402}, {s * 196, 456}), shade.with_alpha(0.7), 4, true);

    // Neck: the column, its shaded right side, the cords and the tendons.
    DrawUtils::fill_round_rect(canvas, {at(-68, 296), {136, 118}}, SKIN, 26);
    canvas.draw_polygon(rect_points(10, 300, 58, 110), shade.with_alpha(0.55));
    for (double x : {-32.0, -14.0, 22.0})
        canvas.draw_line(at(x, 314), at(x * 1.3, 404), shade.with_alpha(0.75), 5, true);
    const Color tendon{0.04, 0.04, 0.04, 0.55};
    canvas.draw_polyline(curve({44, 404}, {30, 356}, {58, 316}), tendon, 7, true);
    canvas.draw_polyline(curve({60, 404}, {66, 366}, {40, 340}), tendon, 7, true);

    // The vest's straps and its centre seam; the chain and its pendant.
    for (double s : {-1.0, 1.0})
        canvas.draw_polygon({at(s * 136, 500), at(s * 100, 424), at(s * 52, 442), at(s * 74, 500)},
                            Palette::PAPER.with_alpha(s < 0 ? 0.95 : 0.8));
    canvas.draw_line(at(0, 448), at(0, 500), shade.with_alpha(0.65), 5, true);
    canvas.draw_polyline(curve({-62, 412}, {0, 476}, {62, 412}), {0.85, 0.68, 0.25, 1}, 6, true);
    canvas.draw_circle(at(0, 469), 11, {0.95, 0.78, 0.32, 1});

    // The head and the ears, a ring in the left one.
    const Points head = head_outline();
    canvas.draw_polygon(head, SKIN);
    for (double s : {-1.0, 1.0}) {
        DrawUtils::fill_ellipse(canvas, at(s * 118, 206), {16, 28}, SKIN);
        DrawUtils::fill_ellipse(canvas, at(s * 118, 206), {7, 13}, shade.with_alpha(0.7));
    }
    canvas.draw_circle_outline(at(-119, 235), 9, {0.88, 0.72, 0.3, 1}, 4);

    // Hair: a cropped band, then stubble thinning out below the hairline; all inside the head.
    _clipped_fill(canvas, rect_points(-140, 40, 280, 96), head, {0.17, 0.12, 0.1, 0.95});
    {
        eng::Rng rng = DrawUtils::rng(7);
        for (int i = 0; i < 240; ++i) {
            const double y = rng.randf_range(44, 168);
            const double x = rng.randf_range(-126, 126);
            if (rng.randf() > 0.25 + 0.75 * std::clamp((150 - y) / 34, 0.0, 1.0)) continue;
            const double rx = rng.randf_range(3, 6), ry = rng.randf_range(3, 5);
            _clipped_fill(canvas, ellipse_at(x, y, rx, ry), head, {0.13, 0.09, 0.07, rng.randf_range(0.5, 0.9)});
        }
    }

    // The lamp from the left: the right side in shade, a warm patch and a highlight.
    _clipped_fill(canvas, rect_points(26, 30, 120, 360), head, shade.with_alpha(0.42));
    _clipped_fill(canvas, ellipse_at(-60, 185, 46, 37), head, Palette::SODIUM.with_alpha(0.16));
    _clipped_fill(canvas, ellipse_at(-65, 236, 31, 22), head, SKIN_LIGHT.with_alpha(0.45));

    // Beard and moustache, each roughened into curls.
    const Points beard = beard_outline();
    canvas.draw_polygon(beard, BEARD);
    _curls(canvas, beard, 260);
    const Points moustache = ellipse_at(0, 269, 62, 20);
    canvas.draw_polygon(moustache, {0.13, 0.1, 0.08, 1});
    _curls(canvas, moustache, 60);

    // Nose: the lit bridge, its shaded right face, the nostrils.
    Points bridge{at(0, 170)};
    for (Vec2 p : curve({-28, 244}, {0, 262}, {28, 244})) bridge.push_back(p);
    canvas.draw_polygon(bridge, SKIN_LIGHT.with_alpha(0.75));
    canvas.draw_polygon({at(4, 178), at(28, 244), at(4, 252)}, shade.with_alpha(0.7));
    for (double s : {-1.0, 1.0}) DrawUtils::fill_ellipse(canvas, at(s * 19, 240), {10, 6}, {0.03, 0.02, 0.02, 0.9});

    // Eyes: whites, iris, pupil, glint, a red vein, the drooping lid and the heavy brow.
    for (double s : {-1.0, 1.0}) {
        const double ex = s * 54, top = 188;
        const Vec2 centre = at(ex, top + 13);
        DrawUtils::fill_round_rect(canvas, {at(ex - 36, top), {72, 26}}, Palette::PAPER.with_alpha(0.88), 11);
        canvas.draw_circle(centre, 14, {0.15, 0.09, 0.05, 1});
        canvas.draw_circle(centre, 7, {0, 0, 0, 1});
        canvas.draw_circle(centre + Vec2{-1, -3}, 3, {1, 1, 1, 0.55});
        canvas.draw_line(at(ex - 30, top + 13), at(ex - 18, top + 10), {0.7, 0.2, 0.18, 0.5}, 2, true);
        // The lid hangs over the eye's top, its outer end lower.
        canvas.draw_set_transform(at(ex, top + 2), s * 0.2);
        canvas.draw_polygon({{-46, -24}, {46, -24}, {46, 2}, {-46, 2}}, SKIN);
        // The brow, thicker towards the nose, slanting down to it.
        canvas.draw_set_transform(at(ex, top - 4), -s * 0.46);
        canvas.draw_polygon({{-42 * s, -12}, {42 * s, -22}, {42 * s, 0}, {-42 * s, 0}}, {0.11, 0.08, 0.07, 1});
        canvas.draw_set_transform({0, 0});
    }
    for (double s : {-1.0, 1.0}) canvas.draw_line(at(s * 9, 152), at(s * 4.5, 190), shade.with_alpha(0.85), 5, true);
    canvas.draw_line(at(-82, 144), at(-68, 196), SKIN_LIGHT.with_alpha(0.85), 5, true);

    // Mouth: the dark upper lip, the fuller lower one, the laugh lines.
    auto lip = [&](Vec2 a, Vec2 top_c, Vec2 bottom_c, Vec2 b, Color colour) {
        Points p = curve(a, top_c, b);
        Points under = curve(a, bottom_c, b);
        for (auto it = under.rbegin() + 1; it + 1 != under.rend(); ++it) p.push_back(*it);
        canvas.draw_polygon(p, colour);
    };
    lip({-52, 306}, {0, 278}, {0, 292}, {52, 306}, {0.06, 0.03, 0.03, 1});
    lip({-46, 308}, {0, 292}, {0, 320}, {46, 308}, {0.42, 0.25, 0.2, 1});
    for (double s : {-1.0, 1.0})
        canvas.draw_polyline(curve({s * 58, 252}, {s * 78, 288}, {s * 68, 330}), shade.with_alpha(0.7), 5, true);

    // The cigarette hangs from the right corner; its ember lights the cheek.
    canvas.draw_set_transform(at(34, 300), 0.22);
    canvas.draw_rect({{0, -7}, {96, 14}}, Palette::PAPER);
    canvas.draw_rect({{0, -7}, {26, 14}}, {0.78, 0.6, 0.34, 1});
    canvas.draw_rect({{82, -7}, {14, 14}}, {0.95, 0.42, 0.12, 1});
    canvas.draw_set_transform({0, 0});
    DrawUtils::draw_glow(canvas, at(132, 322), 74, Palette::SODIUM.with_alpha(0.5));

    // Smoke curling up from the ember.
    Points smoke = curve({132, 306}, {104, 268}, {150, 232});
    DrawUtils::append_quad(smoke, at(150, 232), at(176, 198), at(126, 168));
    canvas.draw_polyline(smoke, {0.85, 0.85, 0.85, 0.22}, 5, true);
}

} // namespace zelmor
