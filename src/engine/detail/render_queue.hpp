// Engine-internal: turns the scene tree into sorted, transformed, batched triangles for a frame.
// Items draw by layer, then level, then tree order. Buffers are reused from frame to frame.
#pragma once

#include <climits>
#include <optional>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"

namespace eng {

struct FrameBatch {
    Texture* texture = nullptr;
    BlendMode blend = BlendMode::MIX;
    uint32_t first_index = 0, index_count = 0;
    // The texture's colours are multiplied by its alpha already (an item's picture).
    bool premultiplied = false;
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

// Pictures of large drawings, kept by a renderer that can draw into textures: an item whose
// recording has many triangles, drawn the same way as on the last frame, is drawn as one picture
// of itself (premultiplied), which costs the rasteriser two triangles instead of thousands.
class ItemPictures {
public:
    virtual ~ItemPictures() = default;
    struct Picture {
        Texture* texture = nullptr;
        Vec2 offset; // its top-left corner from the item's origin, in output pixels
    };
    // xf: the item's transform into the output. Empty: draw the triangles this frame.
    virtual std::optional<Picture> picture(CanvasItem& item, const DrawList& list, const Transform2D& xf) = 0;
    // Only recordings with at least this many triangles are worth a picture.
    static constexpr size_t MIN_TRIANGLES = 200;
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
    double fringe() const { return fringe_; }
    // Where large drawings may be taken from as pictures (none: always as triangles).
    void set_item_pictures(ItemPictures* pictures) { pictures_ = pictures; }
    // A recording's vertices through xf and tinted by modulate, fringes one output pixel wide,
    // appended to out; returns their bounding box.
    Rect2 append_vertices(const DrawList& list, const Transform2D& xf, const Color& modulate,
                          std::vector<Vertex>& out) const;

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
    bool _push_picture(const ItemPictures::Picture& pic, const Transform2D& xf, const Color& modulate,
                       const Rect2& cull, double view_scale, FrameGeometry& out, RenderStats& stats);
    size_t order_ = 0;
    double fringe_ = 1.0;
    ItemPictures* pictures_ = nullptr;
};

} // namespace eng
