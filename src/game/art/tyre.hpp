// The rear tyre's tread, in three frames that roll: part of the rider's drawn scooter, shown only
// when neither the photo nor the SBRO picture is drawn.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Tyre : public eng::CanvasItem {
public:
    int frame = 0;

    Tyre() : eng::CanvasItem("Tyre") {}
    void set_frame(int f);
    void draw(eng::Canvas& canvas) override;
};

} // namespace zelmor
