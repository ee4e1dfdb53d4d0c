// Engine-internal: turns the scene tree into sorted, transformed, batched triangles for a frame.
// Items draw by layer, then level, then tree order. Buffers are reused from frame to frame.
#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/canvas.hpp"
#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"

namespace eng {

// Per-frame buffers grow without zeroing what is written over at once.
template <class T> struct NoInitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = NoInitAllocator<U>; };
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T> using FrameBuffer = std::vector<T, NoInitAllocator<T>>;

// A vertex as the backend takes it: position in output pixels, colour in bytes, texture coordinate.
struct FrameVertex {
    float x, y;
    Rgba8 color;
    float u, v;
};

struct FrameBatch {
    Texture* texture = nullptr;
    BlendMode blend = BlendMode::MIX;
    // Every vertex its triangles use is at full alpha.
    bool opaque = false;
    uint32_t first_index = 0, index_count = 0;
    // The texture's colours are multiplied by its alpha already (an item's picture).
    bool premultiplied = false;
    // Every texel sampled is opaque (a picture's opaque middle): see DrawBatch::solid.
    bool solid = false;
};

struct FrameGeometry {
    FrameBuffer<FrameVertex> vertices;
    FrameBuffer<int> indices;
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

// A box in output pixels, as the batching compares them.
struct FrameBox {
    float x0, y0, x1, y1;
    void add(const FrameBox& o);
    bool overlaps(const FrameBox& o) const;
};

// What a build made of an item's recording, kept with the item (CanvasItem::_placed): an item
// drawn as on the last frame, with the same recording, transform, tint, fringe and view, comes
// out vertex for vertex the same, and most stand still from frame to frame (the menu's all of
// them, the interface's while a run goes on). Its vertices are copied rather than placed and
// tinted again, and its boxes and the area it covers are taken as they were.
struct PlacedVertices {
    // What the item was placed with, compared bit for bit.
    size_t redraws = 0;
    Transform2D xf;
    Color modulate;
    double fringe = 0;
    Rect2 cull;
    bool known = false;   // the fields below are what those gave
    Rect2 box;            // the vertices' bounding box
    bool numbers = true;  // no position is NaN
    bool outside = false; // wholly outside the view: nothing is drawn
    bool inside = false;  // wholly inside it
    // Unless the item has one batch and lies wholly inside the view: each batch's box, and the
    // area of its triangles inside the view (when it crosses the view's edges).
    std::vector<FrameBox> boxes;
    double edge_area = 0;
    // Kept from the second frame drawn alike on (empty before), so an item that moves every
    // frame copies none.
    FrameBuffer<FrameVertex> vertices;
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
                          FrameBuffer<FrameVertex>& out) const;

    // How many draw calls back a run of triangles may move to join one with its texture and blend,
    // passing only triangles it does not overlap.
    static constexpr size_t JOIN_REACH = 16;

private:
    struct Entry {
        int layer;
        int z;
        size_t order;
        CanvasItem* item;
        Transform2D xf;
        Color modulate;
    };
    using Box = FrameBox;
    // Consecutive triangles of one texture, blend and opacity, as they come in drawing order:
    // indices [first, first + count) of scratch_.
    struct Run {
        Texture* texture;
        BlendMode blend;
        bool opaque, premultiplied;
        uint32_t first, count;
        Box box;
        int next; // the next run of its batch, or -1
        bool solid = false;
    };
    // A draw call being gathered: the runs that join it, in drawing order.
    struct Joined {
        Texture* texture;
        BlendMode blend;
        bool opaque, premultiplied;
        Box box;
        int head, tail;
        uint32_t count;
        bool solid = false;
    };
    struct OrderKey {
        uint64_t key;
        uint32_t index;
    };
    void _collect(Node* n, int layer, int parent_z, const Transform2D& xf, const Color& mod, bool top);
    // The item's vertices through xf, tinted by modulate, appended to out unless wholly outside
    // cull; the record says where they lie (copied from the last frame when nothing changed).
    const PlacedVertices& _place_item(CanvasItem& item, const DrawList& list, const Transform2D& xf,
                                      const Color& modulate, const Rect2& cull, FrameBuffer<FrameVertex>& out) const;
    // The list's positions through xf into dst; their bounding box, and whether none is NaN.
    Rect2 _place(const DrawList& list, const Transform2D& xf, FrameVertex* dst, bool& numbers) const;
    static void _colour(const DrawList& list, const Color& modulate, FrameVertex* dst);
    void _push_picture(const ItemPictures::Picture& pic, const Transform2D& xf, const Color& modulate,
                       const Rect2& cull, FrameGeometry& out, RenderStats& stats, double& area);
    void _close_run();
    void _join(int run);
    void _emit(FrameGeometry& out);

    std::vector<Entry> entries_;
    std::vector<OrderKey> order_keys_;
    std::vector<SubViewport*> viewports_;
    FrameBuffer<int> scratch_;
    std::vector<Run> runs_;
    std::vector<Joined> joined_;
    bool run_open_ = false;
    size_t world_joined_ = SIZE_MAX; // joined_ from here on belong to the interface
    size_t order_ = 0;
    double fringe_ = 1.0;
    ItemPictures* pictures_ = nullptr;
};

} // namespace eng
