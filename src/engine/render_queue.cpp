#include "engine/render_queue.hpp"

#include <algorithm>

namespace eng {

void RenderQueue::_collect(Node* n, int layer, const Transform2D& xf, const Color& mod, bool top) {
    if (!n->visible || n->is_queued_for_deletion()) return;
    if (!top) {
        if (auto* vp = dynamic_cast<SubViewport*>(n)) {
            viewports_.push_back(vp);
            return;
        }
    }
    Transform2D here = xf;
    Color m = mod;
    if (auto* layer_node = dynamic_cast<CanvasLayer*>(n)) {
        layer = layer_node->layer;
        here = Transform2D::make(layer_node->offset, 0, {1, 1});
    } else if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
        here = xf * ci->local_transform();
        m = mod * ci->modulate;
        entries_.push_back({layer, ci->effective_z(), order_++, ci, here, m * ci->self_modulate});
    }
    for (size_t i = 0; i < n->children().size(); ++i) _collect(n->children()[i].get(), layer, here, m, false);
}

void RenderQueue::build(Node* root, const Transform2D& view_xf, Rect2 cull, FrameGeometry& out, RenderStats& stats) {
    entries_.clear();
    viewports_.clear();
    order_ = 0;
    out.clear();
    stats.pixels_drawn = 0;
    stats.triangles = stats.batches = stats.items = 0;
    if (!root) return;
    _collect(root, 0, Transform2D{}, Color{1, 1, 1, 1}, true);
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.z != b.z) return a.z < b.z;
        return a.order < b.order;
    });
    double view_scale = view_xf.scale_factor();
    for (auto& e : entries_) {
        const DrawList& list = e.item->draw_list();
        if (list.empty() || e.modulate.a <= 0.0) continue;
        Transform2D xf = view_xf * e.xf;
        size_t vstart = out.vertices.size();
        double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
        for (const Vertex& v : list.vertices) {
            Vec2 p = xf.apply({v.x, v.y});
            minx = std::min(minx, p.x); maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y); maxy = std::max(maxy, p.y);
            out.vertices.push_back({float(p.x), float(p.y), float(v.r * e.modulate.r), float(v.g * e.modulate.g),
                                    float(v.b * e.modulate.b), float(v.a * e.modulate.a), v.u, v.v});
        }
        if (maxx < cull.position.x || maxy < cull.position.y || minx > cull.end().x || miny > cull.end().y) {
            out.vertices.resize(vstart); // wholly outside the view
            continue;
        }
        ++stats.items;
        for (const DrawBatch& b : list.batches) {
            BlendMode blend = (b.blend == BlendMode::ADD || e.item->blend == BlendMode::ADD) ? BlendMode::ADD
                                                                                             : BlendMode::MIX;
            Texture* tex = b.texture.get();
            if (out.batches.empty() || out.batches.back().texture != tex || out.batches.back().blend != blend) {
                out.batches.push_back({tex, blend, static_cast<uint32_t>(out.indices.size()), 0});
            }
            FrameBatch& fb = out.batches.back();
            for (uint32_t i = 0; i < b.index_count; i += 3) {
                int i0 = int(vstart + list.indices[b.first_index + i]), i1 = int(vstart + list.indices[b.first_index + i + 1]),
                    i2 = int(vstart + list.indices[b.first_index + i + 2]);
                out.indices.insert(out.indices.end(), {i0, i1, i2});
                const Vertex &a = out.vertices[i0], &bb = out.vertices[i1], &c = out.vertices[i2];
                double area = std::fabs((bb.x - a.x) * (c.y - a.y) - (c.x - a.x) * (bb.y - a.y)) * 0.5;
                stats.pixels_drawn += area / (view_scale * view_scale);
                ++stats.triangles;
            }
            fb.index_count += b.index_count;
        }
    }
    stats.batches = out.batches.size();
}

} // namespace eng
