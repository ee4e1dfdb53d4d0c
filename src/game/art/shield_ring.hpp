// The cyan ring round the rider while helmets are carried: one ring per shield, pulsing; hidden
// with no shields and during SBRO.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class ShieldRing : public eng::CanvasItem {
public:
    static constexpr double RADIUS = 140;

    // Follows `rider`, centred on it.
    explicit ShieldRing(eng::Handle<eng::CanvasItem> rider = {});
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

    // What the rider carries, told by the game every frame: the shields, and whether SBRO is on
    // (which hides them).
    void carry(int shields, bool sbro) {
        shields_ = shields;
        sbro_ = sbro;
    }

    double clock = 0;
    // The number of shields it shows.
    int shown = 0;
    // Whether the ring shows now.
    bool on() const { return shields_ > 0 && !sbro_; }

private:
    eng::Handle<eng::CanvasItem> rider_;
    int shields_ = 0;
    bool sbro_ = false;
};

} // namespace zelmor
