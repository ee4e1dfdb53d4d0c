// The run core through the real frame loop: start-up, states, speed model, phase, timers, shake,
// pause and the game over.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

#include "engine/device.hpp"
#include "engine/tween.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::testing::GameHarness;
using State = Game::State;

// Start-up ends with the cover still in the tree, so the test finds it first and only then lets it
// fade.
TEST(GameStartup, EndsInTheMenuWithTheRoadStill) {
    GameHarness h;
    h.finish_startup();
    EXPECT_EQ(h->state, State::MENU);
    EXPECT_EQ(h->speed, 0.0);
    ASSERT_NE(h->find_child("boot_cover"), nullptr) << "fading out over 0.18 s";
    // Twelve frames of 1/60 s make 0.2 s, just past the 0.18 s fade.
    h.step(12);
    EXPECT_EQ(h->find_child("boot_cover"), nullptr) << "then removed";
}

TEST(GameRun, TapInTheMenuStartsARunWithItsFieldsReset) {
    GameHarness h;
    h.finish_startup();
    h->best_score = 77;
    // The fields are dirtied before the tap, so that a start which skipped the reset would show. A
    // fresh game could hold the expected values by itself.
    h->run().contact.multiplier = 4;
    h->run().contact.shields = 2;
    h->run().power.sbro_timer = 3;
    h.tap({540, 960});
    EXPECT_EQ(h->state, State::PLAYING);
    EXPECT_EQ(h->speed, Game::BASE_SPEED);
    EXPECT_EQ(h->run().contact.multiplier, 1);
    EXPECT_EQ(h->run().contact.shields, 0);
    EXPECT_EQ(h->run().power.sbro_timer, 0);
    EXPECT_EQ(h->run().waves.spawn_accumulator, -600);
    EXPECT_EQ(h->leg_index, -1);
    EXPECT_EQ(h->best_score, 77) << "kept from run to run";
    // Integer division picks the middle lane: with three lanes, 3 / 2 gives lane 1, with one on
    // each side.
    EXPECT_EQ(h->lane, h->geometry().lane_count / 2);
    EXPECT_DOUBLE_EQ(h->rider->position.x, h->lane_x(h->lane));
}

// The whole RunState is compared with a freshly made one, instead of field by field, so the check
// reaches whatever its equality covers.
TEST(GameRun, ARestartPutsEveryRunFieldBackToItsStart) {
    GameHarness h;
    h.start_run();
    h.step(10 * 60); // a ride: distance, score, the phase and the waves move on
    h->run().contact.combo = 3;
    h->run().contact.multiplier = 4;
    h->run().contact.shields = 2;
    h->run().power.suppli = 17;
    h->run().power.sbro_charge = 19;
    h->run().power.boost_timer = 1.5;
    h->penalty = 40;
    h->run().waves.pending_lanes = 3;
    h->run().waves.last_open_lane = 0;
    // Any live node will do here: the field only has to differ from its empty start.
    h->run().waves._lane_tile = h->rider;
    // A reference, not a copy: the same name reads the dirtied run now and the restarted one
    // below.
    const zelmor::RunState& run = h.game();
    // Without this guard the last check could pass on a run that had never changed.
    ASSERT_FALSE(run == zelmor::RunState{});
    h->_game_over();
    // One second, because a tap in the first 0.8 s after a game over does not restart.
    h.step(60);
    h.tap({540, 960});
    ASSERT_EQ(h->state, State::PLAYING);
    EXPECT_TRUE(run == zelmor::RunState{}) << "a field of the run kept a value from the last run";
}

// Each row gets its own game, so that nothing advanced in one state leaks into the next.
TEST(GameRun, WhatEachStateAdvances) {
    struct Row {
        State state;
        bool distance_grows, timers_run, elapsed_grows;
    };
    const Row rows[] = {
        {State::MENU, false, true, true},
        {State::PLAYING, true, true, true},
        {State::PAUSED, false, false, true},
        {State::OVER, false, true, true},
    };
    for (const Row& row : rows) {
        GameHarness h;
        h.start_run();
        // The state is set directly, so all four rows start from the same running game and differ
        // in nothing else.
        h->state = row.state;
        // A speed is given even to the states that must not cover ground: at speed 0 the distance
        // would stand still in any state and prove nothing.
        h->speed = 700;
        h->run().contact.combo_timer = 1;
        double d = h->distance, e = h->elapsed;
        h.step();
        EXPECT_EQ(h->distance > d, row.distance_grows) << int(row.state);
        EXPECT_EQ(h->run().contact.combo_timer < 1, row.timers_run) << int(row.state);
        EXPECT_EQ(h->elapsed > e, row.elapsed_grows) << int(row.state);
    }
}

// Each case starts at the speed it expects to find, so the easing has nothing to move and one
// frame is enough to show the target.
TEST(SpeedModel, TargetsCapAndBoost) {
    GameHarness h;
    h.start_run();
    // At 0 m, intensity 0, no event: 705.6 x 0.84 = 592.7.
    h->distance = 0;
    // One frame before zero, so that the step lands on clock 0, where the intensity is 0.
    h->phase_clock = -1.0 / 60;
    h->speed = 592.704;
    h.step();
    EXPECT_NEAR(h->speed, 592.704, 0.02);
    // Far down the road at full intensity the cap of 2100 holds; with SBRO 2100 x 1.48.
    h->distance = 5000;
    // The step brings the clock to 26 s, the peak of the build-up, where the intensity is 1.
    h->phase_clock = 26 - 1.0 / 60;
    h->speed = 2100;
    h.step();
    EXPECT_NEAR(h->speed, 2100, 0.5);
    h->run().power.sbro_timer = 5;
    // 2100 x 1.48 = 3108: the SBRO factor is applied after the cap, or the speed would fall back
    // towards 2100.
    h->speed = 3108;
    // Set again because the step before moved the clock on to 26 s.
    h->phase_clock = 26 - 1.0 / 60;
    h.step();
    EXPECT_NEAR(h->speed, 3108, 0.5);
    // The boost multiplies the distance (and its score) but never the speed itself.
    h->run().power.sbro_timer = 0;
    h->run().power.boost_timer = 2;
    h->speed = 1000;
    h->phase_clock = 0;
    double d = h->distance, s = h->distance_score;
    h->run().contact.multiplier = 2;
    h.step();
    double v = h->speed; // after this frame's easing
    // Easing may move the speed a little from 1000, but a boost applied to it would aim at 1650.
    EXPECT_LT(v, 1100);
    // The metres of one frame, turned into pixels and multiplied by 60, give pixels per second,
    // which must be 1.65 times the eased speed.
    EXPECT_NEAR((h->distance - d) * Game::PIXELS_PER_METRE * 60, v * 1.65, 0.5);
    // The score takes the boosted metres times the multiplier, here 2.
    EXPECT_NEAR(h->distance_score - s, (h->distance - d) * 2, 1e-9);
}

TEST(Phase, BuildsRelievesAndWraps) {
    GameHarness h;
    h.start_run();
    struct Row {
        double clock_before;
        double intensity;
    };
    const double dt = 1.0 / 60;
    // Each clock is set one frame early so that the step lands on the wanted second: 13 of the 26
    // s of build-up give 0.5. The last row starts only half a frame early and so passes 38 s
    // clearly, whatever the rounding.
    const Row rows[] = {{13 - dt, 0.5}, {26 - dt, 1.0}, {32 - dt, 0.4}, {36 - dt, 0.15}, {38 - dt / 2, 0.0}};
    for (const Row& r : rows) {
        h->phase_clock = r.clock_before;
        h.step();
        EXPECT_NEAR(h->intensity, r.intensity, 1e-6) << r.clock_before;
    }
    // Exactly zero: the half frame past 38 s is dropped, not carried into the next round.
    EXPECT_EQ(h->phase_clock, 0.0) << "wrapped past 38 s";
    h->phase_clock = 26.5;
    EXPECT_TRUE(h->in_relief());
}

TEST(Timers, CountDownAndEndTheirEffects) {
    GameHarness h;
    h.start_run();
    h->run().contact.combo = 3;
    h->run().contact.multiplier = 3;
    // 0.01 s is shorter than a frame of about 0.0167 s, so a single step runs this timer out, and
    // the wheelie's below.
    h->run().contact.combo_timer = 0.01;
    h->run().contact.invulnerable = 0.5;
    h->wheelie_timer = 0.01;
    // Setting the timer does not lift the wheel, so the pose is set by hand for the timer to end.
    h->rider->set_wheelie(true);
    h.step();
    EXPECT_EQ(h->run().contact.combo, 0);
    EXPECT_EQ(h->run().contact.multiplier, 1);
    EXPECT_FALSE(h->rider->wheelie);
    EXPECT_LT(h->rider->modulate.a, 1.0 + 1e-9);
    // Forty frames are 0.67 s, past the 0.5 s of invulnerability.
    h.step(40);
    EXPECT_DOUBLE_EQ(h->rider->modulate.a, 1.0) << "blink over: fully opaque again";
}

TEST(Shake, RaisesOnlyAndDecaysToTwoPercentASecond) {
    GameHarness h;
    h.start_run();
    h->shake(20);
    // A weaker shake during a stronger one must leave the stronger one as it is.
    h->shake(5);
    EXPECT_EQ(h->_shake, 20);
    h.step(60);
    // One second leaves 2 percent: 20 becomes 0.4.
    EXPECT_NEAR(h->_shake, 20 * 0.02, 0.02);
    EXPECT_LE(std::fabs(h->position.x), 20.0);
    EXPECT_NEAR(h->hud->offset.x, h->position.x * 0.55, 1e-9);
    // Paused, the shake still decays.
    h->state = State::PAUSED;
    h->shake(10);
    h.step(30);
    // Half a second leaves the square root of 0.02, about 0.14, so 10 falls to about 1.4, under
    // the limit of 2.
    EXPECT_LT(h->_shake, 10 * 0.2);
    h.step(200);
    // After 230 frames the decay alone would still leave about 0.000003, so an exact zero needs
    // the remainder to be cut off; only then does the picture rest exactly at the origin.
    EXPECT_EQ(h->_shake, 0.0);
    EXPECT_EQ(h->position, eng::Vec2{});
}

TEST(Shake, SbroRumbleTakesPrecedenceOverCobbles) {
    GameHarness h;
    h.start_run();
    h->run().power.sbro_timer = 5;
    // Counted as a difference, since the start of the game may have vibrated already.
    int before = h.app().device().vibration_count();
    h.step(60);
    EXPECT_GE(h.app().device().vibration_count() - before, 5);
    EXPECT_EQ(h.app().device().last_vibration_msec(), 180);
}

// Each block has its own game, because the best score lasts from run to run and would decide the
// next title.
TEST(GameOver, TitlesRecordsAndTheScoreFloor) {
    {
        GameHarness h;
        h.start_run();
        h->distance_score = 500;
        h->_game_over();
        EXPECT_EQ(h->state, State::OVER);
        EXPECT_EQ(h->over_title->text(), "RECORD!");
        EXPECT_EQ(h->over_title->font_color, zelmor::Palette::SODIUM);
        EXPECT_EQ(h->best_score, 500);
        EXPECT_EQ(h->elapsed, 0.0);
        h->_game_over(); // a second one does nothing
        h.step();
        EXPECT_GT(h->elapsed, 0.0);
    }
    {
        GameHarness h;
        h.start_run();
        h->best_score = 500;
        h->distance_score = 500; // equal is not a record
        h->_game_over();
        EXPECT_NE(h->over_title->text(), "RECORD!");
        EXPECT_EQ(h->over_title->font_color, zelmor::Palette::BRAKE);
    }
    {
        GameHarness h;
        h.start_run();
        h->distance_score = 100;
        h->penalty = 400;
        // 100 less a penalty of 400 would be -300.
        EXPECT_EQ(h->current_score(), 0) << "never below zero";
        h->distance_score = 900;
        h->penalty = 0;
        h->arrest();
        EXPECT_EQ(h->state, State::OVER);
        const std::string t = h->over_title->text();
        // The title is one of three, so any of them passes.
        EXPECT_TRUE(t == "ARRESTATO" || t == "T'HANNO PRESO" || t == "IN CAMIONETTA") << t;
        EXPECT_EQ(h->over_title->font_color, zelmor::Palette::BRAKE);
        EXPECT_EQ(h->best_score, 900);
        EXPECT_FALSE(h->_arrested) << "cleared at the end of the game over";
    }
}

TEST(GameOver, RestartOnlyAfterEightTenthsOfASecond) {
    GameHarness h;
    h.start_run();
    h->_game_over();
    // Half a second is too early and the tap is ignored; the next 30 frames bring it to a full
    // second, past the 0.8 s.
    h.step(30);
    h.tap({540, 960});
    EXPECT_EQ(h->state, State::OVER);
    h.step(30);
    h.tap({540, 960});
    EXPECT_EQ(h->state, State::PLAYING);
}

TEST(GameOver, TheRiderSlidesDownWhileTheRoadRolls) {
    GameHarness h;
    h.start_run();
    h->speed = 900;
    h->_game_over();
    double y = h->rider->position.y, d = h->distance;
    h.step(10);
    // 900 px/s for 10 frames is 150 px: the rider moves with the road, while the distance ridden
    // stays as it was.
    EXPECT_NEAR(h->rider->position.y - y, 900 * 10 / 60.0, 1.0);
    EXPECT_EQ(h->distance, d);
}

TEST(Focus, LosingItPausesARun) {
    GameHarness h;
    h.start_run();
    h.app().focus_changed.emit(false);
    EXPECT_EQ(h->state, State::PAUSED);
    h.app().focus_changed.emit(true);
    EXPECT_EQ(h->state, State::PAUSED) << "the player resumes with the button";
}

TEST(Focus, TheAutopilotRidesOnWithoutIt) {
    GameHarness h({.switches = {"auto"}});
    h.finish_startup();
    // With this switch start-up goes straight into a run, without a tap.
    ASSERT_EQ(h->state, State::PLAYING);
    h.app().focus_changed.emit(false);
    h.step();
    EXPECT_EQ(h->state, State::PLAYING);
}

// Whatever a run makes (props, effects, their tweens) it lets go of again: over ten minutes of the
// autopilot, through several runs and long stretches of road, the quietest second of the last
// minutes holds no more nodes or animations than the quietest of the first. (Pictures are left
// out: the picture caches keep them across runs within their budgets, by design.)
TEST(LongRide, HoldsNoMoreNodesOrTweensAtItsEndThanAtItsStart) {
    GameHarness h({.switches = {"auto"}});
    h.finish_startup();
    ASSERT_EQ(h->state, State::PLAYING);
    // Keeps the lowest counts seen. The numbers rise and fall with what is on the road, so single
    // samples would not compare, while something never let go raises even the lowest. Starting at
    // SIZE_MAX, the first sample always replaces the start value.
    struct Floor {
        size_t nodes = SIZE_MAX, tweens = SIZE_MAX, running = SIZE_MAX;
        void take(size_t n, size_t t, size_t r) {
            nodes = std::min(nodes, n);
            tweens = std::min(tweens, t);
            running = std::min(running, r);
        }
    } first, last;
    // One sample a second: the first window takes samples 0 to 119, the last 480 to 599, so they
    // never overlap.
    constexpr int SECONDS = 600, WINDOW = 120;
    double furthest = 0;
    for (int s = 0; s < SECONDS; ++s) {
        h.step(60);
        // The maximum is kept because a new run starts its distance again, so the last value could
        // be small after a long ride.
        furthest = std::max(furthest, h->distance);
        const size_t n = eng::Device::node_count(), t = eng::Tween::live_count(), r = h.app().tree().tween_count();
        if (s < WINDOW) first.take(n, t, r);
        if (s >= SECONDS - WINDOW) last.take(n, t, r);
    }
    ASSERT_GT(furthest, 5000) << "the ride went far enough to show what a long run keeps";
    // The few extra allowed cover chance differences between two quiet moments; a steady leak over
    // ten minutes would pass them.
    EXPECT_LE(last.nodes, first.nodes + 4);
    EXPECT_LE(last.tweens, first.tweens + 2);
    EXPECT_LE(last.running, first.running + 2);
}
