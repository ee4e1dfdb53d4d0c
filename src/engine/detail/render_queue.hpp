// Engine-internal: turns the scene tree into sorted, transformed, batched triangles for a frame.
// Items draw by layer, then level, then tree order. Buffers are reused from frame to frame.
#pragma once

#include <climits>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"

namespace eng {

struct FrameBatch {
    Texture* texture = nullptr;
    BlendMode blend = BlendMode::MIX;
    uint32_t first_index = 0, index_count = 0;
};

struct FrameGeometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<FrameBatch> batches;
    // Where the interface starts: the batches and vertices before these belong to the world.
    size_t split_batch = 0, split_vertex = 0;
    void clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
        split_batch = split_vertex = 0;
    }
};

class RenderQueue {
public:
    // Collects the visible items under root (skipping SubViewport subtrees, which it lists apart),
    // transforms them by view_xf and builds the batches. Culls items entirely outside cull_rect.
    // Layers from interface_layer up start a batch of their own and are marked by out's split.
    void build(Node* root, const Transform2D& view_xf, Rect2 cull_rect, FrameGeometry& out, RenderStats& stats,
               int interface_layer = INT_MAX);
    const std::vector<SubViewport*>& viewports() const { return viewports_; }
    // How wide antialiased fills' fringes are drawn, in output pixels.
    void set_fringe(double pixels) { fringe_ = pixels; }

private:
    struct Entry {
        int layer;
        int z;
        size_t order;
        CanvasItem* item;
        Transform2D xf;
        Color modulate;
    };
    void _collect(Node* n, int layer, const Transform2D& xf, const Color& mod, bool top);
    std::vector<Entry> entries_;
    std::vector<SubViewport*> viewports_;
    size_t order_ = 0;
    double fringe_ = 1.0;
};

} // namespace eng
