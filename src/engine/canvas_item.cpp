#include "engine/canvas_item.hpp"

namespace eng {

Transform2D CanvasItem::global_transform() const {
    Transform2D xf = local_transform();
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) xf = ci->local_transform() * xf;
        else if (auto* layer = dynamic_cast<CanvasLayer*>(p)) {
            xf = Transform2D::make(layer->offset, 0, {1, 1}) * xf;
            break; // a layer starts a new coordinate space
        } else if (dynamic_cast<SubViewport*>(p)) break;
    }
    return xf;
}

int CanvasItem::effective_z() const {
    int z = z_index;
    if (!z_as_relative) return z;
    for (Node* p = parent(); p; p = p->parent()) {
        auto* ci = dynamic_cast<CanvasItem*>(p);
        if (!ci) break;
        z += ci->z_index;
        if (!ci->z_as_relative) break;
    }
    return z;
}

const DrawList& CanvasItem::draw_list() {
    if (dirty_) {
        dirty_ = false;
        list_.clear();
        Canvas canvas(list_);
        draw(canvas);
        ++redraws_;
    }
    return list_;
}

void Sprite::draw(Canvas& canvas) {
    if (!texture_) return;
    Vec2 size = texture_->size();
    Vec2 at = offset_ - (centered_ ? size * 0.5 : Vec2{});
    Rect2 src{{0, 0}, size};
    if (flip_h_) src = Rect2{{size.x, 0}, {-size.x, size.y}};
    canvas.draw_texture_rect(texture_, {at, size}, {1, 1, 1, 1}, src);
}

} // namespace eng
