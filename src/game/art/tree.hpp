// A roadside pine with a wide flat crown, or a pole-mounted light; it stands just outside the
// kerb, so only the crown (or the rim of the light's glow) leans into the view.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Tree : public eng::CanvasItem {
public:
    bool is_pine = true;
    // The side it stands on (1 right, -1 left); the drawing is the same on both.
    int side = 1;

    Tree() : eng::CanvasItem("Tree") {}
    Tree(bool pine, int side_) : eng::CanvasItem("Tree"), is_pine(pine), side(side_) {}
    void draw(eng::Canvas& canvas) override;

private:
    void _draw_pine(eng::Canvas& canvas);
    void _draw_pole_light(eng::Canvas& canvas);
    bool seeded_ = false;
    long long seed_ = 0;
};

} // namespace zelmor
