/*
 * Draws the road surface and the strips of buildings beside it, each centred on its own origin
 * with y growing downwards. The setters store their values and queue a redraw; draw() then paints
 * from the back forwards. Both classes start a freshly seeded generator in each draw(), so a
 * redraw with the same settings gives the same picture. That generator is passed by reference
 * through the helpers, which makes the number and order of draws part of the layout: adding one
 * shifts everything drawn after it.
 */
#include "game/art/road.hpp"

#include <cmath>

#include "game/art/draw_utils.hpp"

namespace zelmor {

using eng::Color;
using eng::Rect2;
using eng::Vec2;

namespace {
constexpr Color BLACK{0, 0, 0, 1};
constexpr Color WHITE{1, 1, 1, 1};
Color grey(double v, double a = 1.0) { return {v, v, v, a}; }
} // namespace

// Adjusts a wanted spacing so that a whole number of steps fills the span: 1000 at a wanted 330
// gives 3 steps of 333.3. A span of 100 still gets one step, of 100.
double RoadTile::fitted(double span, double wanted) { return span / std::max(1.0, std::round(span / wanted)); }

void RoadTile::configure(double width_, double height_, int lanes_) {
    width = width_;
    height = height_;
    lanes = lanes_;
    queue_redraw();
}

void RoadTile::set_cobbles(bool on) {
    if (cobbles == on) return;
    cobbles = on;
    queue_redraw();
}

// The limits are in tile coordinates, with 0 at the middle. Only the setts heed them; the base,
// the tarmac and the markings are drawn in full.
void RoadTile::draw_only_rows(double from, double to) {
    rows_from_ = from;
    rows_to_ = to;
    queue_redraw();
}

void RoadTile::draw(eng::Canvas& canvas) {
    // The same seed for each tile, so tiles with equal settings look alike. _markings() uses no
    // random numbers and comes last, over the surface.
    eng::Rng rng = DrawUtils::rng(42);
    canvas.draw_rect({{-width / 2, -height / 2}, {width, height}}, Palette::ASPHALT);
    if (cobbles) _setts(canvas, rng);
    else _tarmac(canvas, rng);
    _markings(canvas);
}

void RoadTile::_tarmac(eng::Canvas& canvas, eng::Rng& rng) {
    const double left = -width / 2, top = -height / 2, right = width / 2, bottom = height / 2;
    for (int i = 0; i < 34; ++i) {
        double w = rng.randf_range(40, 190);
        double x = rng.randf_range(left, right), y = rng.randf_range(top, bottom);
        double ry = rng.randf_range(7, 28);
        DrawUtils::fill_ellipse(canvas, {x, y}, {w / 2, ry}, Palette::ASPHALT_LIGHT.with_alpha(0.5));
    }
    for (int i = 0; i < 7; ++i) {
        // The size is drawn before the position because it limits it: the patch stays within the
        // tile as long as the tile is at least 130 wide and 90 high.
        double w = rng.randf_range(60, 130), h = rng.randf_range(40, 90);
        double x = rng.randf_range(left, right - w), y = rng.randf_range(top, bottom - h);
        canvas.draw_rect({{x, y}, {w, h}}, grey(0.055, 0.55));
    }
    for (int i = 0; i < 12; ++i) {
        std::vector<Vec2> crack{{rng.randf_range(left, right), rng.randf_range(top, bottom)}};
        // Each of the four steps goes down by 10 to 40 and sideways by up to 26 either way, so a
        // crack never turns back up and may run past the lower edge.
        for (int k = 0; k < 4; ++k) {
            double dx = rng.randf_range(-26, 26), dy = rng.randf_range(10, 40);
            crack.push_back(crack.back() + Vec2{dx, dy});
        }
        canvas.draw_polyline(crack, grey(0.03, 0.7), 2, true);
    }
    for (int i = 0; i < 3; ++i) {
        // The centre keeps 30 from the edges and the ellipse reaches at most 22, so no cover is
        // cut at a seam.
        Vec2 c{rng.randf_range(left + 30, right - 30), rng.randf_range(top + 30, bottom - 30)};
        DrawUtils::fill_ellipse(canvas, c, {22, 18}, grey(0.17));
        canvas.draw_arc(c, 18, 0, eng::TAU, 25, grey(0.08), 3, true);
    }
}

void RoadTile::_setts(eng::Canvas& canvas, eng::Rng& rng) {
    const double left = -width / 2, top = -height / 2, right = width / 2, bottom = height / 2;
    constexpr double CELL = 46;
    canvas.draw_rect({{left, top}, {width, height}}, grey(0.055));
    // The grid is laid from the top and not fitted to the height: setts do not line up at a seam,
    // and nobody expects them to.
    int row = 0;
    for (double y = top; y < bottom; y += CELL, ++row) {
        // A row counts when any part of it overlaps the limits: for 0 to 100, the row at -30 is
        // drawn because it ends at 16, and one at 100 is not.
        const bool shown = y + CELL > rows_from_ && y < rows_to_;
        // Odd rows start half a cell, 23, further left, which staggers the joints without leaving
        // a hole at the left edge.
        for (double x = left - (row % 2 ? CELL / 2 : 0); x < right; x += CELL) {
            double inset = rng.randf_range(3, 6);
            // These two calls stand in for the tone and the shine below. Any random draw added to
            // the visible branch needs its twin here.
            if (!shown) { // the same draws from the generator, so the stones further down stay put
                rng.randf_range(0.05, 0.1);
                rng.randf_range(0.04, 0.12);
                continue;
            }
            // The inset of 3 to 6 on each side leaves a stone 34 to 40 across, with the dark base
            // showing as the joint.
            Rect2 stone{{x + inset, y + inset}, {CELL - 2 * inset, CELL - 2 * inset}};
            double tone = rng.randf_range(0.05, 0.1);
            DrawUtils::fill_round_rect(canvas, stone, {tone, 0.97 * tone, 1.06 * tone, 1}, 6);
            Color shine = Palette::SODIUM.with_alpha(rng.randf_range(0.04, 0.12));
            DrawUtils::fill_round_rect(canvas, {stone.position + Vec2{4, 3}, {stone.size.x - 14, 4}}, shine, 2);
        }
    }
}

void RoadTile::_markings(eng::Canvas& canvas) {
    const double left = -width / 2, top = -height / 2, right = width / 2;
    // Counts are rounded to whole numbers, at least one, so each pattern carries on evenly into a
    // tile of the same height above or below. At a height of 1000 there are 3 dashes 333.3 apart,
    // 7 joints and 3 eyes.
    const int dashes = int(std::max(1.0, std::round(height / 330)));
    const int joints = int(std::max(1.0, std::round(height / 150)));
    const int eyes = int(std::max(1.0, std::round(height / 300)));
    const double dash_step = height / dashes, joint_step = height / joints, eye_step = height / eyes;
    // Lane lines.
    for (int i = 1; i < lanes; ++i) {
        // Lines fall between lanes only, so one lane has none. With 3 lanes on a width of 600 they
        // are at -100 and 100.
        double x = left + width * i / lanes;
        for (int k = 0; k < dashes; ++k)
            DrawUtils::fill_round_rect(canvas, {{x - 9, top + k * dash_step}, {18, 150}},
                                       Palette::LANE_LINE.with_alpha(0.62), 7);
    }
    // Kerbs with their edge lines, joints and cat's eyes; `kerb` is the kerb's left edge, `line`
    // the edge line's.
    constexpr double KERB = 34, LINE = 8;
    for (double kerb : {left, right - KERB}) {
        // Both edge lines cover the 8 of the kerb nearest the road, so they are painted after it.
        // The exact comparison works because kerb is a copy of left.
        double line = kerb == left ? left + KERB - LINE : right - KERB;
        canvas.draw_rect({{kerb, top}, {KERB, height}}, Palette::CURB);
        canvas.draw_rect({{line, top}, {LINE, height}}, Palette::LANE_LINE.with_alpha(0.3));
        for (int k = 0; k < joints; ++k)
            canvas.draw_rect({{kerb, top + k * joint_step}, {KERB, 3}}, BLACK.with_alpha(0.35));
        for (int k = 0; k < eyes; ++k)
            DrawUtils::fill_round_rect(canvas, {{line - 1, top + 60 + k * eye_step}, {LINE + 2, 7}},
                                       Palette::SODIUM.with_alpha(0.5), 3);
    }
}

// ---- building strips

void BuildingStrip::configure(double width, double height, bool far_depth, int seed) {
    strip_width = width;
    strip_height = height;
    far = far_depth;
    strip_seed = seed;
    queue_redraw();
}

// Leaves the size and the depth from configure() alone, but replaces the seed, so whichever of the
// two is called last decides it.
void BuildingStrip::restyle(const std::string& style_, Color facade_, Color haze_, int seed) {
    style = style_;
    facade = facade_;
    haze = haze_;
    strip_seed = seed;
    queue_redraw();
}

void BuildingStrip::draw(eng::Canvas& canvas) {
    eng::Rng rng = DrawUtils::rng(uint64_t(strip_seed) + 99);
    if (style == "ringroad") {
        // A far strip in this style stays empty; only the near one has a barrier.
        if (!far) _barrier(canvas, rng);
        return;
    }
    const double road_side = -strip_width / 2, outer = strip_width / 2;
    const double top = -strip_height / 2, bottom = strip_height / 2;
    const bool industrial = style == "industrial";
    const Color base = far ? facade.lerp(WHITE, 0.06) : facade;
    // A far strip takes 30 percent of the haze against 14 for a near one, on top of a slightly
    // lighter base, so it recedes.
    const Color wall = base.lerp(haze, far ? 0.3 : 0.14);
    // Buildings are stacked from the top down until the bottom is passed, so the last may
    // overhang. Each h is at least 70, which guarantees that the loop ends; 8 of it stays free as
    // the gap.
    for (double y = top; y < bottom;) {
        double h = style == "blocks" ? rng.randf_range(150, 320)
                   : style == "low"  ? rng.randf_range(80, 150)
                                     : rng.randf_range(70, 120);
        // On a strip 200 wide a near building is 144 to 200 wide and stands at the road side,
        // while a far one is 106.56 to 148 and keeps to the outer edge.
        double w = strip_width * (far ? 0.74 : 1.0) * rng.randf_range(0.72, 1.0);
        double x = far ? outer - w : road_side;
        Rect2 building{{x, y}, {w, h - 8}};
        DrawUtils::fill_round_rect(canvas, building, wall, 3);
        canvas.draw_rect({{x, y}, {w, 5}}, Palette::SODIUM.with_alpha(0.45));
        if (industrial) {
            Color roof = base.lerp(BLACK, 0.3);
            // The teeth rise 12 above the building, across the gap of 8 and over the last 4 of the
            // building before it, which is already painted.
            for (double tx = x; tx < x + w - 10; tx += 20)
                canvas.draw_polygon({{tx, y}, {tx + 16, y - 12}, {tx + 16, y}}, roof);
            if (rng.randf() < 0.5) {
                double cx = rng.randf_range(x + 14, x + w - 20);
                canvas.draw_rect({{cx, y - 60}, {14, 62}}, base.lerp(BLACK, 0.35));
                DrawUtils::draw_glow(canvas, {cx + 7, y - 58}, 22, Palette::BRAKE.with_alpha(0.8));
            }
        }
        _windows(canvas, rng, building);
        y += h;
    }
}

void BuildingStrip::_windows(eng::Canvas& canvas, eng::Rng& rng, const Rect2& b) {
    const bool industrial = style == "industrial", blocks = style == "blocks";
    const double w = b.size.x, inner_h = b.size.y; // the building's height without its gap
    const int cols = std::max(2, int(w / 40));
    const int rows = std::max(1, int(inner_h / (blocks ? 50 : 44)));
    const Vec2 pane = industrial ? Vec2{24, 14} : Vec2{17, 22};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The panes are spread over the wall less its margins: a width of 180 gives 4 columns,
            // 39 apart, starting at 12, 51, 90 and 129.
            Vec2 at{b.position.x + 12 + c * (w - 24) / cols, b.position.y + 18 + r * (inner_h - 34) / rows};
            if (at.y + pane.y > b.end().y) continue;
            Rect2 window{at, pane};
            // Most windows are dark and cost one random draw; a lit one costs more, so a change to
            // these odds alters the rest of the strip.
            if (rng.randf() < (industrial ? 0.84 : 0.8)) {
                DrawUtils::fill_round_rect(canvas, window, BLACK.with_alpha(0.55), 2);
                continue;
            }
            Color lit = Palette::WINDOW_LIT.lerp(Palette::NEON_VIOLET, rng.randf_range(0, 0.45));
            DrawUtils::fill_round_rect(canvas, window.grown(5), lit.with_alpha(0.1), 4);
            DrawUtils::fill_round_rect(canvas, window, lit.with_alpha(rng.randf_range(0.6, 1.0)), 2);
            // The generator is asked only for near blocks, as the tests before it stop the others.
            // The balcony is 27 wide: the pane's 17 and 5 on each side.
            if (!far && blocks && rng.randf() < 0.3) {
                Rect2 balcony{{at.x - 5, at.y + pane.y + 1}, {27, 8}};
                DrawUtils::fill_round_rect(canvas, balcony, BLACK.with_alpha(0.5), 2);
                if (rng.randf() < 0.4)
                    canvas.draw_rect({{balcony.position.x + 4, balcony.end().y}, {7, 11}},
                                     Palette::PAPER.with_alpha(0.35));
            }
        }
}

void BuildingStrip::_barrier(eng::Canvas& canvas, eng::Rng& rng) {
    const double road_side = -strip_width / 2, outer = strip_width / 2;
    const double top = -strip_height / 2, bottom = strip_height / 2;
    // Posts are 34 high every 46, which leaves 12 between them.
    for (double y = top; y < bottom; y += 46) {
        DrawUtils::fill_round_rect(canvas, {{outer - 26, y}, {16, 34}}, grey(0.3), 3);
        canvas.draw_rect({{outer - 26, y + 12}, {16, 5}}, Palette::SODIUM.with_alpha(0.45));
    }
    canvas.draw_rect({{outer - 34, top}, {6, strip_height}}, grey(0.18));
    // The sign starts 8 from the road side, so taking 46 off the strip's width ends it 4 short of
    // the rail at outer - 34. A strip 120 wide gets a sign of 74, and one of 136 or more gets 90.
    const double sign_w = std::min(strip_width - 46, 90.0);
    // The first sign comes 200 to 500 down and the others 700 to 1200 after the one before, so a
    // short strip may have none.
    for (double y = top + rng.randf_range(200, 500); y < bottom; y += rng.randf_range(700, 1200)) {
        Rect2 sign{{road_side + 8, y}, {sign_w, 46}};
        DrawUtils::fill_round_rect(canvas, sign, {0.09, 0.26, 0.16, 1}, 4);
        DrawUtils::stroke_round_rect(canvas, sign, Palette::PAPER.with_alpha(0.8), 2, 4);
        DrawUtils::fill_round_rect(canvas, {{sign.position.x + 8, y + 23 - 2.5}, {sign_w - 16, 5}},
                                   Palette::PAPER.with_alpha(0.75), 2);
    }
}

} // namespace zelmor
