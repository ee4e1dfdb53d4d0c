// The player's scooter and rider: the photo in play, the SBRO picture in SBRO mode.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Rider : public eng::CanvasItem {
public:
    static constexpr double W = 210;
    static constexpr double H = 340;

    bool wheelie = false;
    bool show_rider = true;
    bool sbro = false;
    bool boosting = false;
    bool flames_unlocked = false;
    bool tuned = false;
    bool new_jacket = false;

    void set_wheelie(bool on);
    void set_boosting(bool on);
    void set_sbro(bool on);
    void draw(eng::Canvas& canvas) override;
};

} // namespace zelmor
