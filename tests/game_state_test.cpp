// The run core through the real frame loop: start-up, run start, speed, pause, game over.
#include <gtest/gtest.h>

#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::testing::GameHarness;

TEST(GameStartup, EndsInTheMenuWithTheRoadStill) {
    GameHarness h;
    h.finish_startup();
    EXPECT_EQ(h->state, Game::State::MENU);
    EXPECT_EQ(h->speed, 0.0);
}

TEST(GameRun, TapInTheMenuStartsARunWithItsFieldsReset) {
    GameHarness h;
    h.start_run();
    EXPECT_NEAR(h->speed, Game::BASE_SPEED, 15); // one frame of easing from 705.6
    EXPECT_EQ(h->multiplier, 1);
    EXPECT_EQ(h->lane, h->lane_count / 2);
    EXPECT_GT(h->distance, 0.0);
}

TEST(GameRun, SpeedEasesTowardsTheStartTarget) {
    GameHarness h;
    h.start_run();
    h->distance = 0;
    // At 0 m with intensity 0 the target is 705.6 x 0.84.
    h->phase_clock = 0;
    double before = h->speed;
    h.step();
    EXPECT_LT(h->speed, before);
    h->speed = 592.7;
    h->distance = 0;
    h->phase_clock = -1.0 / 60; // the next frame's phase is 0
    h.step();
    EXPECT_NEAR(h->speed, 592.7, 0.05);
}
