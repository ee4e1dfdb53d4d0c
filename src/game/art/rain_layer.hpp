// The falling rain: short-lived raindrop and splash-ring sprites moved by the layer itself. Spent
// sprites are hidden and reused, so a storm of some 167 drops a second allocates nothing once the
// pool has grown to the number alive at once (about 70 drops and a handful of rings).
#pragma once

#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/rng.hpp"

namespace zelmor {

class RainLayer : public eng::CanvasItem {
public:
    static constexpr double RING_CHANCE = 0.22;
    static constexpr double RING_TIME = 0.22;

    // Draws from `random` (the gameplay generator) for every drop and splash; `view` is the view size.
    RainLayer(eng::Rng& random, eng::Vec2 view);

    // One drop at the top of the view; its nearness decides its size, brightness and speed.
    void spawn_drop();
    void process(double delta) override;

    size_t drops_alive() const { return drops_alive_; }
    size_t rings_alive() const { return rings_alive_; }
    size_t sprites_made() const { return slots_.size(); }

private:
    struct Slot {
        eng::Sprite* sprite = nullptr;
        eng::Vec2 velocity;
        double left = 0; // seconds still to fall (drop) or to fade (ring)
        bool ring = false;
        bool live = false;
    };
    Slot& _take(bool ring);
    void _splash(Slot& drop);
    void _retire(Slot& slot);

    eng::Rng& random_;
    eng::Vec2 view_;
    std::vector<Slot> slots_;
    std::vector<size_t> free_drops_, free_rings_;
    size_t drops_alive_ = 0, rings_alive_ = 0;
};

} // namespace zelmor
