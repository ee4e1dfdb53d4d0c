// A run in progress with an empty road and no waves of its own, and a way to put props exactly
// where a test wants them: the common ground of the ride's tests.
#pragma once

#include <gtest/gtest.h>

#include "game/art/rider.hpp"
#include "support/game_harness.hpp"

namespace zelmor::testing {

class RideTest : public ::testing::Test {
protected:
    using K = Prop::Kind;

    explicit RideTest(HarnessOptions options = {}) : h(std::move(options)), g(h.game()) {}

    void SetUp() override {
        h.start_run();
        clear_road();
    }

    // No props and no waves until a test asks for them.
    void clear_road() {
        g._clear_props();
        hold_waves();
    }
    void hold_waves() { g.spawn_accumulator = -1e12; }

    // A prop of `kind` in `lane` at `y`, straight into the prop list (no spacing rule, no draws).
    Prop* put(K kind, int lane, double y, eng::Vec2 box = {0, 0}) {
        auto p = std::make_unique<Prop>(kind);
        p->lane = lane;
        p->box = box.x > 0 ? box : eng::Vec2{200, 200};
        p->position = {g.lane_x(lane), y};
        p->z_index = p->is_ground_hazard() ? 5 : 15;
        Prop* raw = g.world->add_child(std::move(p));
        g.props.emplace_back(raw);
        return raw;
    }

    int count(K kind) const {
        int n = 0;
        for (const auto& hp : g.props)
            if (const Prop* p = hp.get(); p && p->kind == kind) ++n;
        return n;
    }

    // Puts the rider in a lane at once, with no movement under way.
    void ride_in(int lane) {
        if (g._lane_move) g._lane_move->kill();
        g._lane_move.reset();
        g.lane = lane;
        g.rider->position = {g.lane_x(lane), g.player_y()};
    }

    GameHarness h;
    Game& g;
};

} // namespace zelmor::testing
