// Drawable nodes: a transform, a modulate colour multiplied down the tree, a drawing level and a
// blend mode. draw() records into a cached list that is replayed every frame until queue_redraw().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/canvas.hpp"
#include "engine/node.hpp"

namespace eng {

struct Theme;
struct PlacedVertices;

class CanvasItem : public Node {
public:
    CanvasItem();
    explicit CanvasItem(std::string name_);
    ~CanvasItem() override;

    Vec2 position;
    double rotation = 0.0; // radians, clockwise on screen
    Vec2 scale{1, 1};
    Color modulate{1, 1, 1, 1};      // multiplied into this item and its children
    Color self_modulate{1, 1, 1, 1}; // this item only
    int z_index = 0;
    bool z_as_relative = true; // z adds to the parent's effective level
    BlendMode blend = BlendMode::MIX;
    // Supplies label defaults to this item and its descendants.
    std::shared_ptr<Theme> theme;

    // Records the item's drawing. Called when the item is first drawn and after queue_redraw().
    virtual void draw(Canvas& /*canvas*/) {}
    void queue_redraw() { dirty_ = true; }

    Transform2D local_transform() const { return Transform2D::make(position, rotation, scale); }
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().apply({0, 0}); }
    // The effective drawing level after relative levels are added up.
    int effective_z() const;

    // Renderer use: the recorded list, re-recorded when dirty.
    const DrawList& draw_list();
    size_t redraw_count() const { return redraws_; }
    // Renderer use: the recording as last placed in the output (see RenderQueue).
    std::unique_ptr<PlacedVertices> _placed;
    // Drops a recording that draws from a retired picture (Texture::retire), so that it is not
    // held, and records again when next drawn.
    void _drop_retired();

protected:
    // The recording goes now (and what it draws from, unless held elsewhere); recorded again
    // when next drawn.
    void _forget_recording();

private:
    DrawList list_;
    bool dirty_ = true;
    size_t redraws_ = 0;
};

// The node as a canvas item, or nullptr: a test of its tag rather than a cast, for the walks that
// run every frame.
inline CanvasItem* as_canvas_item(Node* n) {
    return n && n->draw_kind() == Node::DrawKind::ITEM ? static_cast<CanvasItem*>(n) : nullptr;
}
inline const CanvasItem* as_canvas_item(const Node* n) {
    return n && n->draw_kind() == Node::DrawKind::ITEM ? static_cast<const CanvasItem*>(n) : nullptr;
}

// A texture drawn at its own size (or a region of it), centred on the position by default.
class Sprite : public CanvasItem {
public:
    using CanvasItem::CanvasItem;
    // A new picture lets the old one go at once: the recording that draws it goes too, rather
    // than when the sprite is next drawn (an off-screen road tile kept a 7 MB road that way).
    void set_texture(TextureRef t) {
        if (t == texture_) return queue_redraw();
        texture_ = std::move(t);
        _forget_recording();
    }
    const TextureRef& texture() const { return texture_; }
    void set_centered(bool c) {
        centered_ = c;
        queue_redraw();
    }
    void set_offset(Vec2 o) {
        offset_ = o;
        queue_redraw();
    }
    void set_flip_h(bool f) {
        flip_h_ = f;
        queue_redraw();
    }
    void draw(Canvas& canvas) override;

private:
    TextureRef texture_;
    bool centered_ = true;
    bool flip_h_ = false;
    Vec2 offset_;
};

// A filled rectangle from the position (top-left) of the given size.
class ColorRect : public CanvasItem {
public:
    ColorRect() = default;
    ColorRect(Vec2 size, Color color) : size_(size), color_(color) {}
    void set_size(Vec2 s) {
        size_ = s;
        queue_redraw();
    }
    Vec2 size() const { return size_; }
    void set_color(Color c) {
        color_ = c;
        queue_redraw();
    }
    Color color() const { return color_; }
    void draw(Canvas& canvas) override { canvas.draw_rect({{0, 0}, size_}, color_); }

private:
    Vec2 size_;
    Color color_;
};

// Draws its subtree above the world with its own offset; layers draw in order of `layer`.
class CanvasLayer : public Node {
public:
    CanvasLayer() { draw_kind_ = DrawKind::LAYER; }
    explicit CanvasLayer(int layer_) : layer(layer_) { draw_kind_ = DrawKind::LAYER; }
    int layer = 1;
    Vec2 offset;
};

// An off-screen target: its subtree is drawn into a texture of `size` instead of the view. After
// `capture_after_frames` frames the renderer reads the pixels back (straight alpha) into captured().
class SubViewport : public Node {
public:
    SubViewport(int w, int h) : width(w), height(h) {
        draw_kind_ = DrawKind::VIEWPORT;
        ++live_;
    }
    int width, height;
    bool transparent_background = true;
    int capture_after_frames = 2;

    int frames_drawn = 0;
    bool has_capture() const { return captured_.has_value(); }
    const std::optional<Image>& captured() const { return captured_; }
    void set_captured(Image img) { captured_ = std::move(img); }
    // The picture moved out; the viewport still counts as captured, so it is not drawn again.
    Image take_captured() { return captured_ ? std::exchange(*captured_, Image()) : Image(); }

    // A window's renderer draws it into a target of its own only on the frame that reads it back.
    ~SubViewport() override { --live_; }
    // How many exist, in a tree or not: a renderer that draws nothing looks for none while there
    // are none. Main thread only, like the tree.
    static size_t live_count() { return live_; }

private:
    std::optional<Image> captured_;
    static inline size_t live_ = 0;
};

} // namespace eng
