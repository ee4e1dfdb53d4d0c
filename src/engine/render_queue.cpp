#include "engine/detail/render_queue.hpp"

#include <algorithm>

namespace eng {

namespace {

// The area of a triangle inside the rectangle: the part the renderer really fills. Triangles
// wholly inside are the rule and cost one test; the others are clipped edge by edge.
double visible_area(Vec2 a, Vec2 b, Vec2 c, const Rect2& r) {
    const Vec2 lo = r.position, hi = r.end();
    auto inside = [&](Vec2 p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
    auto area_of = [](const Vec2* p, int n) {
        double s = 0;
        for (int i = 0; i < n; ++i) s += p[i].cross(p[(i + 1) % n]);
        return std::fabs(s) * 0.5;
    };
    Vec2 poly[12] = {a, b, c}, next[12];
    int n = 3;
    if (inside(a) && inside(b) && inside(c)) return area_of(poly, 3);
    // Clip against x >= lo.x, x <= hi.x, y >= lo.y, y <= hi.y in turn.
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        auto d = [&](Vec2 p) {
            switch (edge) {
            case 0: return p.x - lo.x;
            case 1: return hi.x - p.x;
            case 2: return p.y - lo.y;
            default: return hi.y - p.y;
            }
        };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            Vec2 p = poly[i], q = poly[(i + 1) % n];
            double dp = d(p), dq = d(q);
            if (dp >= 0) next[m++] = p;
            if ((dp >= 0) != (dq >= 0)) next[m++] = p + (q - p) * (dp / (dp - dq));
        }
        n = m;
        std::copy(next, next + n, poly);
    }
    return n >= 3 ? area_of(poly, n) : 0.0;
}

} // namespace

void RenderQueue::_collect(Node* n, int layer, const Transform2D& xf, const Color& mod, bool top) {
    if (!n->visible || n->is_queued_for_deletion()) return;
    const Node::DrawKind kind = n->draw_kind();
    if (!top && kind == Node::DrawKind::VIEWPORT) {
        viewports_.push_back(static_cast<SubViewport*>(n));
        return;
    }
    Transform2D here = xf;
    Color m = mod;
    if (kind == Node::DrawKind::LAYER) {
        auto* layer_node = static_cast<CanvasLayer*>(n);
        layer = layer_node->layer;
        here = Transform2D::make(layer_node->offset, 0, {1, 1});
    } else if (kind == Node::DrawKind::ITEM) {
        auto* ci = static_cast<CanvasItem*>(n);
        here = xf * ci->local_transform();
        m = mod * ci->modulate;
        entries_.push_back({layer, ci->effective_z(), order_++, ci, here, m * ci->self_modulate});
    }
    for (size_t i = 0; i < n->children().size(); ++i) _collect(n->children()[i].get(), layer, here, m, false);
}

void RenderQueue::build(Node* root, const Transform2D& view_xf, Rect2 cull, FrameGeometry& out, RenderStats& stats,
                        int interface_layer) {
    entries_.clear();
    viewports_.clear();
    order_ = 0;
    out.clear();
    stats.pixels_drawn = 0;
    stats.triangles = stats.batches = stats.items = 0;
    if (!root) return;
    _collect(root, 0, Transform2D{}, Color{1, 1, 1, 1}, true);
    // Tree order breaks every tie, so a plain sort keeps it (a stable sort takes a buffer a frame).
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.z != b.z) return a.z < b.z;
        return a.order < b.order;
    });
    double view_scale = view_xf.scale_factor();
    bool split = false;
    auto mark_split = [&] {
        split = true;
        out.split_batch = out.batches.size();
        out.split_vertex = out.vertices.size();
    };
    for (auto& e : entries_) {
        if (!split && e.layer >= interface_layer) mark_split();
        const DrawList& list = e.item->draw_list();
        if (list.empty() || e.modulate.a <= 0.0) continue;
        Transform2D xf = view_xf * e.xf;
        if (pictures_ && list.indices.size() >= 3 * ItemPictures::MIN_TRIANGLES) {
            if (auto pic = pictures_->picture(*e.item, list, xf)) {
                _push_picture(*pic, xf, e.modulate, cull, view_scale, out, stats);
                continue;
            }
        }
        size_t vstart = out.vertices.size();
        const Rect2 box = append_vertices(list, xf, e.modulate, out.vertices);
        const double minx = box.position.x, miny = box.position.y, maxx = box.end().x, maxy = box.end().y;
        if (maxx < cull.position.x || maxy < cull.position.y || minx > cull.end().x || miny > cull.end().y) {
            out.vertices.resize(vstart); // wholly outside the view
            continue;
        }
        ++stats.items;
        for (const DrawBatch& b : list.batches) {
            BlendMode blend =
                (b.blend == BlendMode::ADD || e.item->blend == BlendMode::ADD) ? BlendMode::ADD : BlendMode::MIX;
            Texture* tex = b.texture.get();
            const bool fresh = out.batches.size() == out.split_batch && split;
            if (out.batches.empty() || fresh || out.batches.back().texture != tex ||
                out.batches.back().blend != blend || out.batches.back().premultiplied) {
                out.batches.push_back({tex, blend, static_cast<uint32_t>(out.indices.size()), 0});
            }
            FrameBatch& fb = out.batches.back();
            for (uint32_t i = 0; i < b.index_count; i += 3) {
                int i0 = int(vstart + list.indices[b.first_index + i]),
                    i1 = int(vstart + list.indices[b.first_index + i + 1]),
                    i2 = int(vstart + list.indices[b.first_index + i + 2]);
                out.indices.insert(out.indices.end(), {i0, i1, i2});
                const Vertex &a = out.vertices[i0], &bb = out.vertices[i1], &c = out.vertices[i2];
                double area = visible_area({a.x, a.y}, {bb.x, bb.y}, {c.x, c.y}, cull);
                stats.pixels_drawn += area / (view_scale * view_scale);
                ++stats.triangles;
            }
            fb.index_count += b.index_count;
        }
    }
    if (!split) mark_split();
    stats.batches = out.batches.size();
}

Rect2 RenderQueue::append_vertices(const DrawList& list, const Transform2D& xf, const Color& modulate,
                                   std::vector<Vertex>& out) const {
    double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
    // Item units per output pixel, for the fringes of antialiased fills.
    const double scale = xf.scale_factor();
    const float k = scale > 1e-9 ? float(fringe_ / scale) : 0.0f;
    for (const Vertex& v : list.vertices) {
        Vec2 p = xf.apply({v.x + v.ex * k, v.y + v.ey * k});
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
        out.push_back({float(p.x), float(p.y), float(v.r * modulate.r), float(v.g * modulate.g),
                       float(v.b * modulate.b), float(v.a * modulate.a), v.u, v.v});
    }
    return {{minx, miny}, {maxx - minx, maxy - miny}};
}

// The picture as one quad at the item's place, tinted by its modulate (premultiplied, as the
// picture is). A batch of its own: no other item shares its texture.
bool RenderQueue::_push_picture(const ItemPictures::Picture& pic, const Transform2D& xf, const Color& modulate,
                                const Rect2& cull, double view_scale, FrameGeometry& out, RenderStats& stats) {
    const Vec2 at = xf.apply({0, 0}) + pic.offset;
    const Vec2 size = pic.texture->size();
    if (at.x + size.x < cull.position.x || at.y + size.y < cull.position.y || at.x > cull.end().x ||
        at.y > cull.end().y)
        return false;
    ++stats.items;
    const float a = float(modulate.a);
    const float r = float(modulate.r) * a, g = float(modulate.g) * a, b = float(modulate.b) * a;
    const int base = int(out.vertices.size());
    const Vec2 corner[4] = {at, at + Vec2{size.x, 0}, at + size, at + Vec2{0, size.y}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        out.vertices.push_back({float(corner[i].x), float(corner[i].y), r, g, b, a, u[i], v[i]});
    out.batches.push_back({pic.texture, BlendMode::MIX, static_cast<uint32_t>(out.indices.size()), 6, true});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    for (int t = 0; t < 2; ++t) {
        const Vec2 p0 = corner[0], p1 = corner[t + 1], p2 = corner[t + 2];
        stats.pixels_drawn += visible_area(p0, p1, p2, cull) / (view_scale * view_scale);
        ++stats.triangles;
    }
    return true;
}

} // namespace eng
