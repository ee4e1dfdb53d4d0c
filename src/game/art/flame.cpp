#include "game/art/flame.hpp"

#include "game/art/draw_utils.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {
// A tongue of width w and length l, pointing down from just below the exhaust.
DrawUtils::Points tongue(double w, double l) {
    const Vec2 start{-w / 2, 6}, tip{0, l}, end{w / 2, 6};
    DrawUtils::Points pts{start};
    DrawUtils::append_quad(pts, start, {-w / 2, 0.62 * l}, tip);
    DrawUtils::append_quad(pts, tip, {w / 2, 0.62 * l}, end);
    DrawUtils::append_quad(pts, end, {0, -10}, start);
    pts.pop_back(); // back at the start
    return pts;
}
} // namespace

void Flame::draw(eng::Canvas& canvas) {
    const Color core = blue ? Color{0.72, 0.92, 1.0, 1} : Color{1.0, 0.96, 0.75, 1};
    const Color mid = blue ? Color{0.25, 0.55, 1.0, 1} : Color{1.0, 0.52, 0.1, 1};
    const Color edge = blue ? Color{0.1, 0.2, 0.85, 1} : Color{0.85, 0.15, 0.05, 1};
    canvas.draw_polygon(tongue(62, 150), edge.with_alpha(0.45));
    canvas.draw_polygon(tongue(44, 112), mid.with_alpha(0.9));
    canvas.draw_polygon(tongue(22, 62), core.with_alpha(0.95));
    DrawUtils::draw_glow(canvas, {0, 26}, 60, mid.with_alpha(0.8));
}

} // namespace zelmor
