#include "engine/detail/render_queue.hpp"

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The area of a triangle inside the rectangle: the part the renderer really fills, for triangles
// that cross its edges (they are clipped edge by edge).
double clipped_area(Vec2 a, Vec2 b, Vec2 c, const Rect2& r) {
    const Vec2 lo = r.position, hi = r.end();
    Vec2 poly[12], next[12];
    poly[0] = a, poly[1] = b, poly[2] = c;
    int n = 3;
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
    double s = 0;
    for (int i = 0; i < n; ++i) s += poly[i].cross(poly[(i + 1) % n]);
    return n >= 3 ? std::fabs(s) * 0.5 : 0.0;
}

double triangle_area(Vec2 a, Vec2 b, Vec2 c) { return std::fabs((b - a).cross(c - a)) * 0.5; }

// What of a triangle (with its bounding box) falls in the view.
double area_in(Vec2 a, Vec2 b, Vec2 c, float x0, float y0, float x1, float y1, const Rect2& view) {
    const Vec2 end = view.end();
    if (x1 <= view.position.x || y1 <= view.position.y || x0 >= end.x || y0 >= end.y) return 0;
    if (x0 >= view.position.x && y0 >= view.position.y && x1 <= end.x && y1 <= end.y) return triangle_area(a, b, c);
    return clipped_area(a, b, c, view);
}

// The summed area of a list's triangles with the fringes drawn at k item units per pixel.
double list_area(const DrawList& list, float k) {
    double sum = 0;
    const auto at = [&](uint32_t i) {
        const Vertex& v = list.vertices[i];
        return Vec2{v.x + v.ex * k, v.y + v.ey * k};
    };
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3)
        sum += triangle_area(at(list.indices[i]), at(list.indices[i + 1]), at(list.indices[i + 2]));
    return sum;
}

// Boxes closer than this may still reach a common pixel once the rasteriser snaps their corners.
constexpr float NEAR = 2.0f;

} // namespace

void FrameBox::add(const FrameBox& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

// Written as "not apart" so that a box with a NaN in it overlaps everything.
bool FrameBox::overlaps(const FrameBox& o) const {
    return !(x0 >= o.x1 + NEAR || o.x0 >= x1 + NEAR || y0 >= o.y1 + NEAR || o.y0 >= y1 + NEAR);
}

void RenderQueue::_collect(Node* n, int layer, int parent_z, const Transform2D& xf, const Color& mod, bool top) {
    if (!n->visible || n->is_queued_for_deletion()) return;
    const Node::DrawKind kind = n->draw_kind();
    if (!top && kind == Node::DrawKind::VIEWPORT) {
        viewports_.push_back(static_cast<SubViewport*>(n));
        return;
    }
    Transform2D here = xf;
    Color m = mod;
    // The level children add theirs to: an item's own; anything else starts them from 0.
    int z = 0;
    if (kind == Node::DrawKind::LAYER) {
        auto* layer_node = static_cast<CanvasLayer*>(n);
        layer = layer_node->layer;
        here = Transform2D::make(layer_node->offset, 0, {1, 1});
    } else if (kind == Node::DrawKind::ITEM) {
        auto* ci = static_cast<CanvasItem*>(n);
        here = xf * ci->local_transform();
        m = mod * ci->modulate;
        z = ci->z_as_relative ? parent_z + ci->z_index : ci->z_index;
        entries_.push_back({layer, z, order_++, ci, here, m * ci->self_modulate});
    }
    for (size_t i = 0; i < n->children().size(); ++i) _collect(n->children()[i].get(), layer, z, here, m, false);
}

void RenderQueue::_close_run() {
    if (!run_open_) return;
    run_open_ = false;
    _join(int(runs_.size()) - 1);
}

// A run goes into the latest draw call of its texture, blend and opacity that it can reach by
// passing only draw calls it does not overlap: it then draws before them rather than after, which
// changes no pixel. Opacity is part of the match because a draw call of opaque pictures at full
// alpha is copied rather than blended.
void RenderQueue::_join(int index) {
    const Run& r = runs_[size_t(index)];
    if (r.count == 0) return; // draws nothing
    auto opacity = [](Texture* tex, BlendMode blend, bool opaque) { return tex && blend == BlendMode::MIX && opaque; };
    const bool key = opacity(r.texture, r.blend, r.opaque);
    const size_t lowest = world_joined_ == SIZE_MAX ? 0 : world_joined_;
    for (size_t j = joined_.size(), reach = 0; j > lowest && reach < JOIN_REACH; --j, ++reach) {
        Joined& c = joined_[j - 1];
        if (c.texture == r.texture && c.blend == r.blend && c.premultiplied == r.premultiplied && c.solid == r.solid &&
            opacity(c.texture, c.blend, c.opaque) == key) {
            runs_[size_t(c.tail)].next = index;
            c.tail = index;
            c.box.add(r.box);
            c.opaque = c.opaque && r.opaque;
            c.count += r.count;
            return;
        }
        if (c.box.overlaps(r.box)) break;
    }
    joined_.push_back({r.texture, r.blend, r.opaque, r.premultiplied, r.box, index, index, r.count, r.solid});
}

void RenderQueue::_emit(FrameGeometry& out) {
    bool moved = false;
    for (const Joined& j : joined_) moved = moved || j.head != j.tail;
    out.batches.reserve(joined_.size());
    if (!moved) {
        // Every draw call is one run, in the order the runs were laid down.
        out.indices.swap(scratch_);
        for (const Joined& j : joined_)
            out.batches.push_back(
                {j.texture, j.blend, j.opaque, runs_[size_t(j.head)].first, j.count, j.premultiplied, j.solid});
        return;
    }
    out.indices.resize(scratch_.size());
    uint32_t at = 0;
    for (const Joined& j : joined_) {
        out.batches.push_back({j.texture, j.blend, j.opaque, at, j.count, j.premultiplied, j.solid});
        for (int ri = j.head; ri >= 0; ri = runs_[size_t(ri)].next) {
            const Run& r = runs_[size_t(ri)];
            std::copy_n(scratch_.data() + r.first, r.count, out.indices.data() + at);
            at += r.count;
        }
    }
}

void RenderQueue::build(Node* root, const Transform2D& view_xf, Rect2 cull, FrameGeometry& out, RenderStats& stats,
                        int interface_layer) {
    entries_.clear();
    order_keys_.clear();
    viewports_.clear();
    scratch_.clear();
    runs_.clear();
    joined_.clear();
    run_open_ = false;
    world_joined_ = SIZE_MAX;
    order_ = 0;
    out.clear();
    stats.pixels_drawn = 0;
    stats.triangles = stats.batches = stats.items = 0;
    if (!root) return;
    _collect(root, 0, 0, Transform2D{}, Color{1, 1, 1, 1}, true);
    // Layer and level in one key, tree order (the entry's index) breaking ties: a plain sort of
    // small keys keeps tree order without a stable sort's buffer.
    order_keys_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const uint64_t key = uint64_t(uint32_t(e.layer) ^ 0x80000000u) << 32 | uint64_t(uint32_t(e.z) ^ 0x80000000u);
        order_keys_.push_back({key, uint32_t(i)});
    }
    std::sort(order_keys_.begin(), order_keys_.end(),
              [](const OrderKey& a, const OrderKey& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    double area = 0;
    for (const OrderKey& ok : order_keys_) {
        const Entry& e = entries_[ok.index];
        if (world_joined_ == SIZE_MAX && e.layer >= interface_layer) {
            _close_run();
            world_joined_ = joined_.size();
            out.split_vertex = out.vertices.size();
        }
        const DrawList& list = e.item->draw_list();
        if (list.empty() || e.modulate.a <= 0.0) continue;
        const Transform2D xf = view_xf * e.xf;
        if (pictures_ && list.indices.size() >= 3 * ItemPictures::MIN_TRIANGLES) {
            if (auto pic = pictures_->picture(*e.item, list, xf)) {
                _push_picture(*pic, xf, e.modulate, cull, out, stats, area);
                continue;
            }
        }
        const size_t vstart = out.vertices.size();
        const PlacedVertices& placed = _place_item(*e.item, list, xf, e.modulate, cull, out.vertices);
        if (placed.outside) continue;
        ++stats.items;
        const bool inside = placed.inside;
        if (inside) {
            // Its area is the list's own, scaled: summed again only when the fringes' width changes.
            const double scale = xf.scale_factor();
            const float k = scale > 1e-9 ? float(fringe_ / scale) : 0.0f;
            if (list.fringe_k != k) {
                list.area_at_k = list_area(list, k);
                list.fringe_k = k;
            }
            area += list.area_at_k * std::fabs(xf.a * xf.d - xf.b * xf.c);
        } else {
            area += placed.edge_area;
        }
        // Where a position is NaN, nobody knows what the rasteriser covers: such runs stay put.
        const Box item_box = placed.numbers ? Box{float(placed.box.position.x), float(placed.box.position.y),
                                                  float(placed.box.end().x), float(placed.box.end().y)}
                                            : Box{-1e30f, -1e30f, 1e30f, 1e30f};
        const bool one_batch = list.batches.size() == 1;
        for (size_t bi = 0; bi < list.batches.size(); ++bi) {
            const DrawBatch& b = list.batches[bi];
            const BlendMode blend =
                (b.blend == BlendMode::ADD || e.item->blend == BlendMode::ADD) ? BlendMode::ADD : BlendMode::MIX;
            Texture* tex = b.texture.get();
            const bool solid = b.solid && blend == BlendMode::MIX;
            if (!run_open_ || runs_.back().texture != tex || runs_.back().blend != blend ||
                runs_.back().solid != solid) {
                _close_run();
                runs_.push_back(
                    {tex, blend, true, false, uint32_t(scratch_.size()), 0, {1e30f, 1e30f, -1e30f, -1e30f}, -1, solid});
                run_open_ = true;
            }
            Run& run = runs_.back();
            // Tinting keeps the order of alphas: the least one tells whether all come out whole.
            run.opaque = run.opaque && channel_byte(float(b.min_alpha * e.modulate.a)) == 255;
            const size_t at = scratch_.size();
            scratch_.resize(at + b.index_count);
            int* __restrict di = scratch_.data() + at;
            const uint32_t* __restrict si = list.indices.data() + b.first_index;
            const int base = int(vstart);
            const uint32_t n = b.index_count;
            for (size_t i = 0; i < n; ++i) di[i] = base + int(si[i]);
            run.count += b.index_count;
            stats.triangles += b.index_count / 3;
            run.box.add(one_batch && inside ? item_box : placed.numbers ? placed.boxes[bi] : item_box);
        }
    }
    _close_run();
    if (world_joined_ == SIZE_MAX) {
        world_joined_ = joined_.size();
        out.split_vertex = out.vertices.size();
    }
    _emit(out);
    out.split_batch = world_joined_;
    const double view_scale = view_xf.scale_factor();
    stats.pixels_drawn = area / (view_scale * view_scale);
    stats.batches = out.batches.size();
}

const PlacedVertices& RenderQueue::_place_item(CanvasItem& item, const DrawList& list, const Transform2D& xf,
                                               const Color& modulate, const Rect2& cull,
                                               FrameBuffer<FrameVertex>& out) const {
    if (!item._placed) item._placed = std::make_unique<PlacedVertices>();
    PlacedVertices& p = *item._placed;
    const bool same = p.known && p.redraws == item.redraw_count() && same_bits(p.xf, xf) &&
                      same_bits(p.modulate, modulate) && same_bits(p.fringe, fringe_) && same_bits(p.cull, cull);
    if (same && (p.outside || !p.vertices.empty())) {
        const size_t at = out.size();
        out.resize(at + p.vertices.size());
        if (!p.vertices.empty())
            std::memcpy(out.data() + at, p.vertices.data(), p.vertices.size() * sizeof(FrameVertex));
        return p;
    }
    const size_t vstart = out.size();
    out.resize(vstart + list.vertices.size());
    FrameVertex* dst = out.data() + vstart;
    p.box = _place(list, xf, dst, p.numbers);
    const Vec2 cull_end = cull.end();
    const double minx = p.box.position.x, miny = p.box.position.y, maxx = p.box.end().x, maxy = p.box.end().y;
    p.outside = maxx < cull.position.x || maxy < cull.position.y || minx > cull_end.x || miny > cull_end.y;
    p.inside = minx >= cull.position.x && miny >= cull.position.y && maxx <= cull_end.x && maxy <= cull_end.y;
    p.boxes.clear();
    p.edge_area = 0;
    if (p.outside) {
        out.resize(vstart);
    } else {
        _colour(list, modulate, dst);
        // Unless the item is one batch wholly inside the view: each batch's own box (an item's
        // batches often lie apart), and the area of what crosses the view's edges.
        if (list.batches.size() != 1 || !p.inside) {
            for (const DrawBatch& b : list.batches) {
                const uint32_t* si = list.indices.data() + b.first_index;
                Box box{1e30f, 1e30f, -1e30f, -1e30f};
                for (uint32_t i = 0; i + 2 < b.index_count; i += 3) {
                    const FrameVertex &a = dst[si[i]], &q = dst[si[i + 1]], &r = dst[si[i + 2]];
                    const Box tri{std::min({a.x, q.x, r.x}), std::min({a.y, q.y, r.y}), std::max({a.x, q.x, r.x}),
                                  std::max({a.y, q.y, r.y})};
                    box.add(tri);
                    if (!p.inside)
                        p.edge_area +=
                            area_in({a.x, a.y}, {q.x, q.y}, {r.x, r.y}, tri.x0, tri.y0, tri.x1, tri.y1, cull);
                }
                p.boxes.push_back(box);
            }
        }
    }
    // The second frame drawn alike keeps the vertices; one that differs lets them go.
    if (same) p.vertices.assign(dst, dst + (out.size() - vstart));
    else if (p.vertices.capacity() > 0) FrameBuffer<FrameVertex>().swap(p.vertices);
    p.redraws = item.redraw_count();
    p.xf = xf;
    p.modulate = modulate;
    p.fringe = fringe_;
    p.cull = cull;
    p.known = true;
    return p;
}

Rect2 RenderQueue::_place(const DrawList& list, const Transform2D& xf, FrameVertex* dst, bool& numbers) const {
    double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
    double probe = 0; // turns NaN with any NaN among the positions
    // Item units per output pixel, for the fringes of antialiased fills.
    const double scale = xf.scale_factor();
    const float k = scale > 1e-9 ? float(fringe_ / scale) : 0.0f;
    const size_t count = list.vertices.size();
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = list.vertices[i];
        const Vec2 p = xf.apply({v.x + v.ex * k, v.y + v.ey * k});
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
        probe += p.x + p.y;
        dst[i].x = float(p.x);
        dst[i].y = float(p.y);
        dst[i].u = v.u;
        dst[i].v = v.v;
    }
    numbers = !std::isnan(probe);
    return {{minx, miny}, {maxx - minx, maxy - miny}};
}

Rect2 RenderQueue::append_vertices(const DrawList& list, const Transform2D& xf, const Color& modulate,
                                   FrameBuffer<FrameVertex>& out) const {
    const size_t start = out.size();
    out.resize(start + list.vertices.size());
    bool numbers = true;
    const Rect2 box = _place(list, xf, out.data() + start, numbers);
    _colour(list, modulate, out.data() + start);
    return box;
}

// The picture as one quad at the item's place, tinted by its modulate (premultiplied, as the
// picture is). A draw call of its own: no other item shares its texture.
void RenderQueue::_push_picture(const ItemPictures::Picture& pic, const Transform2D& xf, const Color& modulate,
                                const Rect2& cull, FrameGeometry& out, RenderStats& stats, double& area) {
    const Vec2 at = xf.apply({0, 0}) + pic.offset;
    const Vec2 size = pic.texture->size();
    if (at.x + size.x < cull.position.x || at.y + size.y < cull.position.y || at.x > cull.end().x ||
        at.y > cull.end().y)
        return;
    ++stats.items;
    const float a = float(modulate.a);
    const Rgba8 colour{channel_byte(float(modulate.r) * a), channel_byte(float(modulate.g) * a),
                       channel_byte(float(modulate.b) * a), channel_byte(a)};
    const int base = int(out.vertices.size());
    const Vec2 corner[4] = {at, at + Vec2{size.x, 0}, at + size, at + Vec2{0, size.y}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) out.vertices.push_back({float(corner[i].x), float(corner[i].y), colour, u[i], v[i]});
    _close_run();
    const float x0 = float(at.x), y0 = float(at.y), x1 = float(at.x + size.x), y1 = float(at.y + size.y);
    runs_.push_back({pic.texture, BlendMode::MIX, false, true, uint32_t(scratch_.size()), 6, {x0, y0, x1, y1}, -1});
    scratch_.insert(scratch_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    _join(int(runs_.size()) - 1);
    for (int t = 0; t < 2; ++t) area += area_in(corner[0], corner[t + 1], corner[t + 2], x0, y0, x1, y1, cull);
    stats.triangles += 2;
}

// The vertices' colours: the list's own bytes, or tinted by the item's modulate and rounded.
void RenderQueue::_colour(const DrawList& list, const Color& m, FrameVertex* dst) {
    const size_t count = list.vertices.size();
    const bool plain_rgb = m.r == 1.0 && m.g == 1.0 && m.b == 1.0 && list.colours.size() == count;
    if (plain_rgb && m.a == 1.0) {
        for (size_t i = 0; i < count; ++i) dst[i].color = list.colours[i];
    } else if (plain_rgb) {
        for (size_t i = 0; i < count; ++i) {
            dst[i].color = list.colours[i];
            dst[i].color.a = channel_byte(float(list.vertices[i].a * m.a));
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const Vertex& v = list.vertices[i];
            dst[i].color = {channel_byte(float(v.r * m.r)), channel_byte(float(v.g * m.g)),
                            channel_byte(float(v.b * m.b)), channel_byte(float(v.a * m.a))};
        }
    }
}

} // namespace eng
