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
    void hold_waves() { g.run().waves.spawn_accumulator = -1e12; }

    // A prop of `kind` in `lane` at `y`, straight into the prop list (no spacing rule, no draws),
    // with a box of 200 x 200 unless the test gives one.
    Prop* put(K kind, int lane, double y, eng::Vec2 box = {0, 0}) {
        auto p = Prop::make(kind, 0, g.lane_width());
        p->box = box.x > 0 ? box : eng::Vec2{200, 200};
        return g._put_on_road(std::move(p), lane, y);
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
