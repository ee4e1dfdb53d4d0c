// An exhaust flame pointing down behind the scooter: blue for the nitro, orange for a backfire.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Flame : public eng::CanvasItem {
public:
    bool blue = false;

    Flame() : eng::CanvasItem("Flame") {}
    explicit Flame(bool blue_) : eng::CanvasItem("Flame"), blue(blue_) {}
    void draw(eng::Canvas& canvas) override;
};

} // namespace zelmor
