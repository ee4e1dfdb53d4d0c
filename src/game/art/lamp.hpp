// A street lamp at the roadside: a pole whose arm reaches over the road, its sodium head and the
// pool of light it throws on the kerb.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Lamp : public eng::CanvasItem {
public:
    // 1 right of the road, -1 left.
    int side = 1;

    Lamp() : eng::CanvasItem("Lamp") {}
    explicit Lamp(int side_) : eng::CanvasItem("Lamp"), side(side_) {}
    void draw(eng::Canvas& canvas) override;
};

} // namespace zelmor
