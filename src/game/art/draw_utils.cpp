/*
 * Builds the shapes, soft textures and fonts that drawing code shares. The point-list builders
 * (rounded rectangle, ellipse, quadratic curve) return plain outlines, which the fill and stroke
 * helpers pass straight to the canvas and the polygon helpers can clip or test. Textures and fonts
 * are made on first request and held in function statics, so later calls return the same object.
 * The punch font is derived from the UI font, and the UI font depends on whether the game's files
 * are found.
 */
#include "game/art/draw_utils.hpp"

#include <clipper.hpp>
#include <unordered_map>

#include "game/app_info.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

// Walks the corners from top left, clockwise on a y-down screen, with steps + 1 points on each
// arc. The outline isn't closed: the last point differs from the first. The radius is cut to half
// the shorter side, so a 40 by 10 rectangle asked for 8 gets 5 and its short sides become half
// circles.
DrawUtils::Points DrawUtils::round_rect(const eng::Rect2& r, double radius, int steps) {
    steps = std::max(1, steps);
    radius = std::min(radius, std::min(r.size.x, r.size.y) / 2);
    Points pts;
    pts.reserve(4 * (steps + 1));
    const Vec2 a = r.position, b = r.end();
    const Vec2 centres[4] = {{a.x + radius, a.y + radius},
                             {b.x - radius, a.y + radius},
                             {b.x - radius, b.y - radius},
                             {a.x + radius, b.y - radius}};
    const double starts[4] = {eng::PI, 1.5 * eng::PI, 0.0, 0.5 * eng::PI};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= steps; ++i) {
            double ang = starts[c] + 0.5 * eng::PI * i / steps;
            pts.push_back(centres[c] + Vec2{std::cos(ang), std::sin(ang)} * radius);
        }
    return pts;
}

void DrawUtils::fill_round_rect(eng::Canvas& canvas, const eng::Rect2& rect, Color colour, double radius) {
    if (radius <= 0.5) canvas.draw_rect(rect, colour);
    else canvas.draw_polygon(round_rect(rect, radius), colour);
}

void DrawUtils::stroke_round_rect(eng::Canvas& canvas, const eng::Rect2& rect, Color colour, double width,
                                  double radius) {
    Points pts = round_rect(rect, radius);
    // The outline comes back open; without its first point again, the left side would be missing
    // from the stroke.
    pts.push_back(pts.front());
    canvas.draw_polyline(pts, colour, width, true);
}

// The first point isn't repeated at the end. Unlike round_rect, steps isn't raised to 1: zero
// gives an empty list.
DrawUtils::Points DrawUtils::ellipse(Vec2 centre, Vec2 radii, int steps) {
    Points pts;
    pts.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        double ang = eng::TAU * i / steps;
        pts.push_back({centre.x + std::cos(ang) * radii.x, centre.y + std::sin(ang) * radii.y});
    }
    return pts;
}

void DrawUtils::fill_ellipse(eng::Canvas& canvas, Vec2 centre, Vec2 radii, Color colour) {
    canvas.draw_polygon(ellipse(centre, radii, 24), colour);
}

// Opacity falls with the cube of the distance left to the rim: halfway out it is 0.5 * 0.5 * 0.5 =
// 0.125 of the colour's own alpha.
eng::TextureRef DrawUtils::glow_texture(Color colour) {
    static std::unordered_map<std::string, eng::TextureRef> cache;
    std::string key = colour.to_hex();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    eng::Image img(96, 96);
    double lit = 0; // the farthest texel centre that is not clear
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            double d = Vec2{x + 0.5 - 48, y + 0.5 - 48}.length() / 48.0;
            double a = std::clamp(1.0 - d, 0.0, 1.0);
            img.set_pixel(x, y, colour.with_alpha(a * a * a * colour.a));
            // Reads the stored alpha byte back, since a faint value near the rim may round to zero
            // and then doesn't count as lit.
            if (img.data()[(size_t(y) * 96 + size_t(x)) * 4 + 3] > 0) lit = std::max(lit, d * 48);
        }
    auto tex = eng::Texture::from_image(std::move(img));
    // The texel's corner, and two texels more for smooth sampling (of it or of its halved copy).
    tex->set_lit_radius(lit + 0.71 + 2);
    cache[key] = tex;
    return tex;
}

eng::TextureRef DrawUtils::hole_texture() {
    static eng::TextureRef tex = [] {
        eng::Image img(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                double d = Vec2{x + 0.5 - 128, y + 0.5 - 128}.length() / 128.0;
                // Clear out to 0.18 of the half width (about 23 texels), darkest from 0.64 (about
                // 82) on, corners included. At 0.41 the ramp is 0.5, giving 0.25 * 0.96 = 0.24.
                double a = std::clamp((d - 0.18) / 0.46, 0.0, 1.0);
                img.set_pixel(x, y, {0, 0, 0, a * a * 0.96});
            }
        return eng::Texture::from_image(std::move(img));
    }();
    return tex;
}

eng::TextureRef DrawUtils::raindrop_texture() {
    static eng::TextureRef tex = [] {
        eng::Image img(12, 96);
        for (int y = 0; y < 96; ++y) {
            double along = y / 95.0, tail = std::pow(along, 2.2);
            for (int x = 0; x < 12; ++x) {
                // The axis lies between columns 5 and 6; columns 0 and 11 come out fully clear.
                double across = std::fabs(x - 5.5) / 5.5;
                double body = std::clamp(1.0 - across * across, 0.0, 1.0);
                double a = tail * body;
                // Brightens the head of the drop, rows 84 to 95, capped so that alpha stays in
                // range.
                if (along > 0.88) a = std::min(1.0, a * 1.35);
                img.set_pixel(x, y, {0.82, 0.9, 1.0, a * 0.9});
            }
        }
        return eng::Texture::from_image(std::move(img));
    }();
    return tex;
}

void DrawUtils::draw_glow(eng::Canvas& canvas, Vec2 centre, double radius, Color colour) {
    canvas.draw_texture_rect(glow_texture(colour), {centre - Vec2{radius, radius}, {2 * radius, 2 * radius}});
}

// The choice is made once: a file that turns up later isn't picked up. The built-in font comes
// last among the fallbacks, after the system's if there is one.
eng::FontRef DrawUtils::ui_font() {
    static eng::FontRef font = [] {
        eng::FontRef file = game_files_found() ? eng::Font::load(asset_path(UI_FONT_FILE)) : nullptr;
        if (!file) return eng::Font::builtin();
        std::vector<eng::FontRef> fallbacks;
        if (auto sys = eng::Font::system("Sans-Serif")) fallbacks.push_back(sys);
        fallbacks.push_back(eng::Font::builtin());
        return file->variation(0.55, 0.0, fallbacks);
    }();
    return font;
}

eng::FontRef DrawUtils::punch_font() {
    static eng::FontRef font = ui_font()->variation(0.42, 0.24, {});
    return font;
}

// Interpolates twice between the three points, giving steps + 1 points with both ends included. At
// t = 0.5 the control point weighs a half and each end a quarter.
DrawUtils::Points DrawUtils::quad(Vec2 from, Vec2 control, Vec2 to, int steps) {
    Points pts;
    steps = std::max(1, steps);
    pts.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        double t = double(i) / steps;
        pts.push_back(eng::lerp(eng::lerp(from, control, t), eng::lerp(control, to, t), t));
    }
    return pts;
}

// The curve's first point is left out because the list is expected to end at `from` already;
// otherwise a straight edge joins the two.
void DrawUtils::append_quad(Points& list, Vec2 from, Vec2 control, Vec2 to, int steps) {
    Points q = quad(from, control, to, steps);
    list.insert(list.end(), q.begin() + 1, q.end());
}

// Returns one outline per piece, since a concave shape can be cut into several, and an empty list
// where nothing overlaps. Coordinates come back rounded: 12.3456 becomes 12346, then 12.346.
std::vector<DrawUtils::Points> DrawUtils::intersect(const Points& subject, const Points& clip) {
    // Clipper works on whole numbers: a thousandth of a pixel is plenty.
    constexpr double SCALE = 1000.0;
    auto to_path = [](const Points& pts) {
        ClipperLib::Path path;
        path.reserve(pts.size());
        for (Vec2 p : pts)
            path.push_back({ClipperLib::cInt(std::llround(p.x * SCALE)), ClipperLib::cInt(std::llround(p.y * SCALE))});
        return path;
    };
    ClipperLib::Clipper c;
    c.AddPath(to_path(subject), ClipperLib::ptSubject, true);
    c.AddPath(to_path(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    // With the non-zero rule, either winding direction of the inputs fills the same area.
    c.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<Points> out;
    for (const auto& path : solution) {
        if (path.size() < 3) continue;
        Points pts;
        pts.reserve(path.size());
        for (const auto& ip : path) pts.push_back({ip.X / SCALE, ip.Y / SCALE});
        out.push_back(std::move(pts));
    }
    return out;
}

// Counts the edges crossed by a ray from p towards greater x; an odd count means inside. In a
// square from 0 to 10, (5, 5) crosses only the right edge, while (15, 5) crosses none.
bool DrawUtils::contains(const Points& poly, Vec2 p) {
    if (poly.size() < 3) return false;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // The strict comparison on both ends counts a vertex level with p once, not twice, and
        // rules out horizontal edges before the division by b.y - a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

} // namespace zelmor
