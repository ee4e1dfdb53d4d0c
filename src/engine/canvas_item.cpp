/*
 * Works out where canvas items stand in the tree and keeps their recordings. Transforms and
 * drawing levels are not stored but found by walking up the parents on each call. A drawing is
 * recorded on demand and handed out again until the item turns dirty; queueing a redraw only sets
 * that mark, while forgetting the recording also frees it at once.
 */
#include "engine/canvas_item.hpp"

#include <algorithm>

#include "engine/detail/render_queue.hpp"

namespace eng {

// Out of line, where what the renderer keeps with an item is known.
CanvasItem::CanvasItem() { draw_kind_ = DrawKind::ITEM; }
CanvasItem::CanvasItem(std::string name_) : Node(std::move(name_)) { draw_kind_ = DrawKind::ITEM; }
CanvasItem::~CanvasItem() = default;

Transform2D CanvasItem::global_transform() const {
    Transform2D xf = local_transform();
    for (Node* p = parent(); p; p = p->parent()) {
        const DrawKind kind = p->draw_kind();
        if (kind == DrawKind::ITEM) xf = as_canvas_item(p)->local_transform() * xf;
        else if (kind == DrawKind::LAYER) {
            xf = Transform2D::make(static_cast<CanvasLayer*>(p)->offset, 0, {1, 1}) * xf;
            break; // a layer starts a new coordinate space
        } else if (kind == DrawKind::VIEWPORT) break;
    }
    return xf;
}

int CanvasItem::effective_z() const {
    int z = z_index;
    if (!z_as_relative) return z;
    for (const CanvasItem* ci = as_canvas_item(parent()); ci; ci = as_canvas_item(ci->parent())) {
        z += ci->z_index;
        // An absolute ancestor still adds its own level but ends the walk: 2 under an absolute 10
        // gives 12.
        if (!ci->z_as_relative) break;
    }
    return z;
}

const DrawList& CanvasItem::draw_list() {
    if (dirty_) {
        // Reset before draw(), so a queue_redraw() made while recording survives to the next call.
        dirty_ = false;
        list_.clear();
        Canvas canvas(list_);
        draw(canvas);
        list_.finish();
        ++redraws_;
    }
    return list_;
}

void CanvasItem::_drop_retired() {
    const bool holds = std::any_of(list_.batches.begin(), list_.batches.end(),
                                   [](const DrawBatch& b) { return b.texture && b.texture->retired(); });
    if (holds) _forget_recording();
}

void CanvasItem::_forget_recording() {
    list_ = DrawList();
    _placed.reset();
    dirty_ = true;
}

void Sprite::draw(Canvas& canvas) {
    if (!texture_) return;
    const Vec2 pixels = texture_->size(), size = texture_->drawn_size();
    Vec2 at = offset_ - (centered_ ? size * 0.5 : Vec2{});
    Rect2 src{{0, 0}, pixels};
    // For a picture 64 wide the region starts at x = 64 with width -64, so it runs right to left.
    if (flip_h_) src = Rect2{{pixels.x, 0}, {-pixels.x, pixels.y}};
    canvas.draw_texture_rect(texture_, {at, size}, {1, 1, 1, 1}, src);
}

} // namespace eng
