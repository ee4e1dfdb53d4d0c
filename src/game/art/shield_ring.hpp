// The cyan ring round the rider while helmets are carried: one ring per shield, pulsing; hidden
// with no shields and during SBRO.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class Game;

class ShieldRing : public eng::CanvasItem {
public:
    static constexpr double RADIUS = 140;

    explicit ShieldRing(Game* game = nullptr);
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

    double clock = 0;
    // The number of shields it shows.
    int shown = 0;
    // Whether the ring shows now.
    bool on() const;

private:
    Game* game_;
};

} // namespace zelmor
