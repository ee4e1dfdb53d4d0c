#include "engine/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

static double signed_area(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) a += p[i].cross(p[(i + 1) % n]);
    return a * 0.5;
}

bool is_convex(const std::vector<Vec2>& p) {
    size_t n = p.size();
    if (n < 4) return true;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        double cr = (b - a).cross(c - b);
        if (std::fabs(cr) < 1e-9) continue;
        int s = cr > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return true;
}

static bool point_in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    double d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

std::vector<uint32_t> triangulate_polygon(const std::vector<Vec2>& pts) {
    std::vector<uint32_t> out;
    size_t n = pts.size();
    if (n < 3) return out;
    if (is_convex(pts)) {
        for (uint32_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {0u, i, i + 1});
        return out;
    }
    // Ear clipping on a counter-clockwise (in y-up terms: positive area) copy of the index list.
    std::vector<uint32_t> idx(n);
    for (uint32_t i = 0; i < n; ++i) idx[i] = i;
    if (signed_area(pts) < 0) std::reverse(idx.begin(), idx.end());
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            if ((b - a).cross(c - b) <= 0) continue; // reflex or flat
            bool inside = false;
            for (uint32_t j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                if (point_in_triangle(pts[j], a, b, c)) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-intersecting or degenerate: fan the rest rather than drop it.
            for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
            return out;
        }
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

void DrawList::finish() {
    colours.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        colours[i] = {channel_byte(v.r), channel_byte(v.g), channel_byte(v.b), channel_byte(v.a)};
    }
    // Tinting and rounding keep the order of alphas, so the least one tells whether all of them
    // come out at full alpha. A NaN (drawn as 0) is kept as the least.
    for (DrawBatch& b : batches) {
        float least = std::numeric_limits<float>::infinity();
        for (uint32_t i = b.first_index; i < b.first_index + b.index_count && !std::isnan(least); ++i) {
            const float a = vertices[indices[i]].a;
            if (!(a >= least)) least = a;
        }
        b.min_alpha = least;
    }
}

uint32_t Canvas::_begin(const TextureRef& tex, size_t vertex_count, bool solid) {
    auto& b = out_.batches;
    if (b.empty() || b.back().texture != tex || b.back().blend != blend_ || b.back().solid != solid) {
        DrawBatch nb;
        nb.texture = tex;
        nb.blend = blend_;
        nb.solid = solid;
        nb.first_index = static_cast<uint32_t>(out_.indices.size());
        b.push_back(nb);
    }
    if (out_.vertices.capacity() < out_.vertices.size() + vertex_count)
        out_.vertices.reserve(std::max(out_.vertices.size() + vertex_count, 2 * out_.vertices.capacity()));
    return static_cast<uint32_t>(out_.vertices.size());
}

void Canvas::_emit(Vec2 p, Color c, Vec2 uv) {
    Vec2 q = xf_.apply(p);
    out_.vertices.push_back(
        {float(q.x), float(q.y), float(c.r), float(c.g), float(c.b), float(c.a), float(uv.x), float(uv.y)});
}

void Canvas::_emit_raw(Vec2 q, Color c, Vec2 uv, Vec2 extrude) {
    out_.vertices.push_back({float(q.x), float(q.y), float(c.r), float(c.g), float(c.b), float(c.a), float(uv.x),
                             float(uv.y), float(extrude.x), float(extrude.y)});
}

void Canvas::_index(uint32_t base, uint32_t i0, uint32_t i1, uint32_t i2) {
    out_.indices.insert(out_.indices.end(), {base + i0, base + i1, base + i2});
    out_.batches.back().index_count += 3;
}

void Canvas::add_triangles(const std::vector<Vertex>& verts, const std::vector<uint32_t>& idx, const TextureRef& tex) {
    uint32_t base = _begin(tex, verts.size());
    for (auto v : verts) {
        Vec2 q = xf_.apply({v.x, v.y});
        v.x = float(q.x);
        v.y = float(q.y);
        out_.vertices.push_back(v);
    }
    for (size_t i = 0; i + 2 < idx.size(); i += 3) _index(base, idx[i], idx[i + 1], idx[i + 2]);
}

void Canvas::draw_polygon(const std::vector<Vec2>& points, Color color, const TextureRef& texture,
                          const std::vector<Vec2>& uvs) {
    _fill(points, {color}, texture, uvs);
}

void Canvas::draw_polygon_colors(const std::vector<Vec2>& points, const std::vector<Color>& colors,
                                 const TextureRef& texture, const std::vector<Vec2>& uvs) {
    _fill(points, colors.empty() ? std::vector<Color>{Color{}} : colors, texture, uvs);
}

namespace {

// The texture coordinate at p, continued from the triangle (a, b, c) of a polygon's outline: an
// edge's fringe takes the picture on across the edge instead of smearing its last texel.
Vec2 uv_beyond(Vec2 p, Vec2 a, Vec2 b, Vec2 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    const Vec2 ab = a - b, cb = c - b, pb = p - b;
    const double det = ab.cross(cb);
    if (std::fabs(det) < 1e-9) return ub;
    const double alpha = pb.cross(cb) / det, beta = ab.cross(pb) / det;
    return ub + (ua - ub) * alpha + (uc - ub) * beta;
}

// The offset from a corner that lies w_prev beyond the edge before it and w_next beyond the edge
// after it (along their outward normals): a mitre, shortened at sharp corners so that a spike's
// fringe does not run away from it.
Vec2 corner_offset(Vec2 n_prev, Vec2 n_next, double w_prev, double w_next) {
    const double det = n_prev.cross(n_next), longest = std::max(std::fabs(w_prev), std::fabs(w_next));
    Vec2 o = n_next * w_next;
    if (std::fabs(det) > 1e-6)
        o = Vec2{w_prev * n_next.y - w_next * n_prev.y, n_prev.x * w_next - n_next.x * w_prev} / det;
    const double len = o.length(), cap = 3.0 * longest;
    return len > cap ? o * (cap / len) : o;
}

bool on_whole_pixels(double v) { return std::fabs(v - std::round(v)) < 1e-3; }

} // namespace

// A filled outline with an antialiased edge, the way immediate-mode UIs do it: each edge is pulled
// in by half a pixel and a ring of vertices at alpha 0 is laid half a pixel outside, so the edge
// ramps across one pixel of the output centred where it was. An edge that runs along whole pixels
// is already as sharp as the grid and keeps no fringe: rectangles stay exact and tiles keep
// meeting edge to edge. Shapes thinner than two pixels pull in less, so they never turn inside out.
void Canvas::_fill(const std::vector<Vec2>& points, const std::vector<Color>& colors, const TextureRef& texture,
                   const std::vector<Vec2>& uvs) {
    const size_t given = points.size();
    if (given < 3) return;
    auto& q = fill_points_;
    auto& src = fill_source_;
    q.clear();
    src.clear();
    for (size_t i = 0; i < given; ++i) {
        Vec2 p = xf_.apply(points[i]);
        if (!q.empty() && q.back().distance_to(p) < 1e-6) continue;
        q.push_back(p);
        src.push_back(i);
    }
    while (q.size() > 1 && q.front().distance_to(q.back()) < 1e-6) {
        q.pop_back();
        src.pop_back();
    }
    const size_t n = q.size();
    if (n < 3) return;
    const double area = signed_area(q);
    if (std::fabs(area) < 1e-9) return;
    auto tris = triangulate_polygon(q);
    if (tris.empty()) return;
    auto colour = [&](size_t i) { return src[i] < colors.size() ? colors[src[i]] : colors.back(); };
    auto uv = [&](size_t i) { return src[i] < uvs.size() ? uvs[src[i]] : Vec2{}; };

    // Per edge (from point i to i + 1): whether it keeps a fringe.
    auto& soft = fill_soft_;
    soft.assign(n, antialiased_ ? 1 : 0);
    bool any_soft = false;
    for (size_t i = 0; i < n && antialiased_; ++i) {
        const Vec2 a = q[i], b = q[(i + 1) % n];
        const bool column = std::fabs(a.x - b.x) < 1e-6 && on_whole_pixels(a.x);
        const bool row = std::fabs(a.y - b.y) < 1e-6 && on_whole_pixels(a.y);
        if (column || row) soft[i] = 0;
        any_soft = any_soft || soft[i];
    }
    if (!any_soft) {
        uint32_t base = _begin(texture, n);
        for (size_t i = 0; i < n; ++i) _emit_raw(q[i], colour(i), uv(i));
        for (size_t i = 0; i + 2 < tris.size(); i += 3) _index(base, tris[i], tris[i + 1], tris[i + 2]);
        return;
    }
    double perimeter = 0;
    for (size_t i = 0; i < n; ++i) perimeter += q[i].distance_to(q[(i + 1) % n]);
    // About a quarter of the thickness (2 area / perimeter), at most half the fringe; a little less
    // still, since a scaled-down view widens the fringe in the item's units.
    const double inset = std::min(0.5 * FRINGE, 0.4 * std::fabs(area) / perimeter);
    const double outward = area > 0 ? 1.0 : -1.0;
    auto& normal = fill_normals_;
    normal.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 d = (q[(i + 1) % n] - q[i]).normalized();
        normal[i] = Vec2{d.y, -d.x} * outward;
    }
    const bool textured = texture && !uvs.empty();
    uint32_t base = _begin(texture, 2 * n);
    auto& outer = fill_outer_;
    auto& outer_uv = fill_outer_uv_;
    outer.resize(n);
    outer_uv.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        const double in_prev = soft[prev] ? inset : 0, in_next = soft[i] ? inset : 0;
        const double out_prev = soft[prev] ? FRINGE - inset : 0, out_next = soft[i] ? FRINGE - inset : 0;
        // The offsets are per output pixel; the drawing scales them (see Vertex::ex).
        const Vec2 in = -corner_offset(normal[prev], normal[i], in_prev, in_next);
        outer[i] = corner_offset(normal[prev], normal[i], out_prev, out_next);
        Vec2 uv_in = uv(i);
        outer_uv[i] = uv(i);
        if (textured) {
            uv_in = uv_beyond(q[i] + in, q[prev], q[i], q[next], uv(prev), uv(i), uv(next));
            outer_uv[i] = uv_beyond(q[i] + outer[i], q[prev], q[i], q[next], uv(prev), uv(i), uv(next));
        }
        _emit_raw(q[i], colour(i), uv_in, in);
    }
    for (size_t i = 0; i < n; ++i) _emit_raw(q[i], colour(i).with_alpha(0), outer_uv[i], outer[i]);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) _index(base, tris[i], tris[i + 1], tris[i + 2]);
    const uint32_t ring = static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < ring; ++i) {
        if (!soft[i]) continue;
        const uint32_t j = (i + 1) % ring;
        _index(base, i, ring + i, ring + j);
        _index(base, i, ring + j, j);
    }
}

// A polyline as a strip of quads with mitred joints (mitres limited), plus feathered fringes.
void Canvas::_thick_polyline(const std::vector<Vec2>& in, const std::vector<Color>& cols, double width, bool aa,
                             bool closed) {
    std::vector<Vec2> pts;
    std::vector<Color> cs;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!pts.empty() && pts.back().distance_to(in[i]) < 1e-6) continue;
        pts.push_back(in[i]);
        cs.push_back(i < cols.size() ? cols[i] : cols.back());
    }
    if (closed && pts.size() > 2 && pts.front().distance_to(pts.back()) < 1e-6) {
        pts.pop_back();
        cs.pop_back();
    }
    size_t n = pts.size();
    if (n < 2) return;
    double half = std::max(0.5, width * 0.5);
    const double feather = aa ? 1.0 : 0.0;
    if (aa && width < 1.0) half = 0.5; // thin lines: a 1-px core plus the fringe
    size_t segs = closed ? n : n - 1;
    // Per-point offset direction (mitre) and length.
    std::vector<Vec2> normal(n);
    std::vector<double> mlen(n, 1.0);
    for (size_t i = 0; i < n; ++i) {
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        Vec2 d_prev = has_prev ? (pts[i] - pts[(i + n - 1) % n]).normalized() : Vec2{};
        Vec2 d_next = has_next ? (pts[(i + 1) % n] - pts[i]).normalized() : Vec2{};
        Vec2 n_prev{-d_prev.y, d_prev.x}, n_next{-d_next.y, d_next.x};
        if (!has_prev) n_prev = n_next;
        if (!has_next) n_next = n_prev;
        Vec2 m = (n_prev + n_next).normalized();
        if (m.length_squared() < 1e-12) m = n_next;
        double c = m.dot(n_next);
        normal[i] = m;
        mlen[i] = c > 0.25 ? 1.0 / c : 4.0;
    }
    int rings = aa ? 4 : 2; // outer fringe, core edge, core edge, outer fringe
    uint32_t base = _begin(nullptr, n * rings);
    for (size_t i = 0; i < n; ++i) {
        Vec2 off = normal[i] * mlen[i];
        Color c = cs[i];
        if (aa) {
            _emit(pts[i] + off * (half + feather), c.with_alpha(0), {});
            _emit(pts[i] + off * half, c, {});
            _emit(pts[i] - off * half, c, {});
            _emit(pts[i] - off * (half + feather), c.with_alpha(0), {});
        } else {
            _emit(pts[i] + off * half, c, {});
            _emit(pts[i] - off * half, c, {});
        }
    }
    for (size_t s = 0; s < segs; ++s) {
        uint32_t a = static_cast<uint32_t>(s * rings), b = static_cast<uint32_t>(((s + 1) % n) * rings);
        for (int r = 0; r + 1 < rings; ++r) {
            _index(base, a + r, b + r, b + r + 1);
            _index(base, a + r, b + r + 1, a + r + 1);
        }
    }
}

void Canvas::draw_polyline(const std::vector<Vec2>& points, Color color, double width, bool antialiased) {
    _thick_polyline(points, {color}, width, antialiased, false);
}

void Canvas::draw_polyline_colors(const std::vector<Vec2>& points, const std::vector<Color>& colors, double width,
                                  bool antialiased) {
    if (colors.empty()) return;
    _thick_polyline(points, colors, width, antialiased, false);
}

void Canvas::draw_line(Vec2 from, Vec2 to, Color color, double width, bool antialiased) {
    _thick_polyline({from, to}, {color}, width, antialiased, false);
}

void Canvas::draw_arc(Vec2 center, double radius, double a0, double a1, int count, Color color, double width,
                      bool antialiased) {
    count = std::max(2, count);
    std::vector<Vec2> pts;
    pts.reserve(count);
    for (int i = 0; i < count; ++i) {
        double a = a0 + (a1 - a0) * i / (count - 1);
        pts.push_back(center + Vec2::from_angle(a) * radius);
    }
    bool full = std::fabs(a1 - a0) >= TAU - 1e-6;
    if (full) pts.pop_back();
    _thick_polyline(pts, {color}, width, antialiased, full);
}

static int circle_segments(double radius) { return std::clamp(int(std::ceil(radius * 0.9)), 12, 96); }

// Sides enough that the polygon strays at most a quarter pixel from the circle: once the edge is
// antialiased more would not show, and the small discs (crumbs, sparks) are many.
static int disc_segments(double radius) {
    if (radius <= 0.25) return 4;
    return std::clamp(int(std::ceil(PI / std::acos(1.0 - 0.25 / radius))), 6, 96);
}

void Canvas::draw_circle(Vec2 center, double radius, Color color) {
    int n = antialiased_ ? disc_segments(radius) : circle_segments(radius);
    std::vector<Vec2> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<size_t>(i)] = center + Vec2::from_angle(TAU * i / n) * radius;
    _fill(pts, {color}, nullptr, {});
}

void Canvas::draw_circle_outline(Vec2 center, double radius, Color color, double width, bool antialiased) {
    int n = circle_segments(radius);
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) pts.push_back(center + Vec2::from_angle(TAU * i / n) * radius);
    _thick_polyline(pts, {color}, width, antialiased, true);
}

void Canvas::draw_rect(const Rect2& r, Color color, bool filled, double width) {
    Vec2 a = r.position, b = r.end();
    if (filled) {
        _fill({a, {b.x, a.y}, b, {a.x, b.y}}, {color}, nullptr, {});
    } else {
        _thick_polyline({a, {b.x, a.y}, b, {a.x, b.y}}, {color}, width, false, true);
    }
}

void Canvas::draw_texture_rect(const TextureRef& tex, const Rect2& r, Color tint, std::optional<Rect2> src) {
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
    Rect2 s = src.value_or(Rect2{{0, 0}, tex->size()});
    double tw = tex->width(), th = tex->height();
    Vec2 u0{s.position.x / tw, s.position.y / th}, u1{s.end().x / tw, s.end().y / th};
    Vec2 a = r.position, b = r.end();
    // The whole picture, either way round (a sprite's source, mirrored or not), may go in pieces.
    const bool whole = s.position.y == 0 && s.size.y == th &&
                       ((s.position.x == 0 && s.size.x == tw) || (s.position.x == tw && s.size.x == -tw));
    if (picture_pieces_ && whole) {
        // A texel's corner (x, y) goes where the whole rectangle puts it.
        auto emit_texel = [&](double x, double y) {
            _emit({a.x + (b.x - a.x) * (x - s.position.x) / s.size.x, a.y + (b.y - a.y) * y / th}, tint,
                  {x / tw, y / th});
        };
        // Small glows stay squares: the octagon's five inner edges each cost the rasteriser a
        // row of part-covered blocks, more than the corners' pixels.
        const double lit_across = tex->lit_radius() / tw * std::fabs(b.x - a.x) * xf_.scale_factor();
        if (tex->lit_radius() > 0 && lit_across >= MIN_CUT_GLOW) {
            const double lit = tex->lit_radius();
            // The octagon round the disc, clipped to the picture: its corners at the disc's
            // radius over cos(22.5 degrees), between the axes.
            const double reach = lit / std::cos(PI / 8);
            uint32_t base = _begin(tex, 8);
            for (int k = 0; k < 8; ++k) {
                const Vec2 d = Vec2::from_angle(PI / 8 + PI / 4 * k) * reach;
                emit_texel(std::clamp(tw / 2 + d.x, 0.0, tw), std::clamp(th / 2 + d.y, 0.0, th));
            }
            for (uint32_t k = 1; k + 1 < 8; ++k) _index(base, 0, k, k + 1);
            return;
        }
        if (const PixelRect solid = tex->solid_rect(); !solid.empty() && blend_ == BlendMode::MIX) {
            // The frame round the middle as four trapezoids from the picture's corners to the
            // middle's (no corner of one piece lies along another's edge, where a turned
            // picture's triangles could leave a pixel between them), then the middle.
            const double x0 = solid.x, y0 = solid.y, x1 = solid.x + solid.w, y1 = solid.y + solid.h;
            const Vec2 outer[4] = {{0, 0}, {tw, 0}, {tw, th}, {0, th}};
            const Vec2 inner[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            uint32_t base = _begin(tex, 8);
            for (int k = 0; k < 4; ++k) emit_texel(outer[k].x, outer[k].y), emit_texel(inner[k].x, inner[k].y);
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t o = 2 * k, i = 2 * k + 1, o_next = 2 * ((k + 1) % 4), i_next = o_next + 1;
                _index(base, o, o_next, i_next);
                _index(base, o, i_next, i);
            }
            base = _begin(tex, 4, true);
            for (const Vec2& c : inner) emit_texel(c.x, c.y);
            _index(base, 0, 1, 2);
            _index(base, 0, 2, 3);
            return;
        }
    }
    uint32_t base = _begin(tex, 4);
    _emit(a, tint, u0);
    _emit({b.x, a.y}, tint, {u1.x, u0.y});
    _emit(b, tint, u1);
    _emit({a.x, b.y}, tint, {u0.x, u1.y});
    _index(base, 0, 1, 2);
    _index(base, 0, 2, 3);
}

void Canvas::draw_texture(const TextureRef& tex, Vec2 position, Color tint) {
    if (tex) draw_texture_rect(tex, {position, tex->drawn_size()}, tint);
}

void Canvas::draw_set_transform(Vec2 position, double rotation, Vec2 scale) {
    xf_ = Transform2D::make(position, rotation, scale);
}

} // namespace eng
