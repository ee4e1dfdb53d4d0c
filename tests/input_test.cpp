// Gestures, buttons, lane changes and the wheelie, through injected input.
#include <gtest/gtest.h>

#include "engine/translate.hpp"
#include "game/art/rider.hpp"
#include "support/game_harness.hpp"

using eng::Vec2;
using zelmor::Game;
using zelmor::testing::GameHarness;
using State = Game::State;

// Sends presses, releases, swipes, taps and keys into the real game through GameHarness and checks
// the lane, the wheelie timer, the state or the button texts that result. Tests of riding begin
// with start_run(), those of the menu with finish_startup(). Where a test needs room to move, it
// sets the lane count and the rider's lane itself before sending input.
TEST(Gestures, ThresholdsDecideSwipeTapOrNothing) {
    struct Row {
        Vec2 d;
        int lane_change; // +1, -1 or 0
        bool wheelie;
    };
    // The first swipe travels only 70.7, under the 90 allowed for a tap, yet must change lane and
    // start no wheelie, so a clear sideways movement is decided before the tap.
    const Row rows[] = {
        {{70, 10}, +1, false},   // a swipe right
        {{-70, -10}, -1, false}, // a swipe left
        {{50, 0}, 0, true},      // short: a tap
        {{61, 70}, 0, false},    // travel 92.8, not horizontal enough: nothing
        {{0, 89}, 0, true},      // a long vertical tap still under 90
        {{0, 95}, 0, false},     // too long
    };
    for (const Row& r : rows) {
        // A fresh game for each row, since a lane change or a running wheelie would carry over
        // into the next. The middle of three lanes leaves room on both sides, so clamping cannot
        // hide a swipe.
        GameHarness h;
        h.start_run();
        h->geometry().lane_count = 3;
        h->lane = 1;
        h->rider->position.x = h->lane_x(1);
        h.swipe({540, 1000}, Vec2{540, 1000} + r.d);
        EXPECT_EQ(h->lane, 1 + r.lane_change) << r.d.x << "," << r.d.y;
        EXPECT_EQ(h->wheelie_timer > 0, r.wheelie) << r.d.x << "," << r.d.y;
    }
}

TEST(Gestures, OnlyTheFirstReleaseAfterAPressCounts) {
    GameHarness h;
    h.start_run();
    h->lane = 1;
    h.press({500, 1000});
    // This first release is a swipe of 100 px to the right, clamped at the last lane. The second
    // has no press of its own, and the timer shows that neither was taken for a tap.
    h.release({600, 1000});
    h.release({700, 1000});
    EXPECT_EQ(h->lane, 1) << "two lanes: one step right from lane 1 is clamped";
    EXPECT_EQ(h->wheelie_timer, 0.0);
}

TEST(Lanes, ChainWhileMovingAndClampAtTheEdges) {
    GameHarness h;
    h.start_run();
    h->geometry().lane_count = 3;
    h->lane = 0;
    h->rider->position.x = h->lane_x(0);
    h.key(eng::Key::RIGHT);
    // No step runs between the two keys: the lane holds the target at once, while the rider's
    // position follows over the next steps.
    h.key(eng::Key::RIGHT); // while the first move runs: chains from its target
    EXPECT_EQ(h->lane, 2);
    h.step(40);
    EXPECT_NEAR(h->rider->position.x, h->lane_x(2), 1e-6);
    double changed = h->last_lane_change;
    h.step(5);
    h.key(eng::Key::RIGHT); // at the edge: nothing
    EXPECT_EQ(h->lane, 2);
    EXPECT_EQ(h->last_lane_change, changed);
    // A swipe on the game-over screen does nothing.
    h->_game_over();
    // Lane 2 has a free lane to its left, so only the ended run can explain why nothing moves.
    h.key(eng::Key::LEFT);
    EXPECT_EQ(h->lane, 2);
}

TEST(Lanes, LaneAtAScreenX) {
    GameHarness h;
    h.start_run();
    h->geometry().lane_count = 3;
    // With three lanes the first border lies between 389 and 391, and an x beyond the 1080 px
    // screen is held to the last lane.
    EXPECT_EQ(h->_lane_at(0), 0);
    EXPECT_EQ(h->_lane_at(389), 0);
    EXPECT_EQ(h->_lane_at(391), 1);
    EXPECT_EQ(h->_lane_at(2000), 2);
}

TEST(Wheelie, DurationBySpeed) {
    GameHarness h;
    h.start_run();
    struct Row {
        double speed, seconds;
    };
    // The rows fit 818.4 / speed held between 0.55 and 1.05 seconds: 1000 gives 0.8184, 300 would
    // give 2.73 and is cut to 1.05, and 2500 would give 0.33 and is raised to 0.55.
    const Row rows[] = {{300, 1.05}, {779, 1.05}, {1000, 0.8184}, {1488, 0.55}, {2500, 0.55}};
    for (const Row& r : rows) {
        h->speed = r.speed;
        EXPECT_NEAR(h->_wheelie_duration(), r.seconds, 1e-3) << r.speed;
    }
}

TEST(Wheelie, ATapDuringOneDoesNothing) {
    GameHarness h;
    h.start_run();
    h.key(eng::Key::SPACE);
    double t = h->wheelie_timer;
    EXPECT_GT(t, 0);
    EXPECT_TRUE(h->rider->wheelie);
    h.step();
    h.key(eng::Key::SPACE);
    // A restart would have set the timer back to about its full duration; a smaller value shows
    // that the second key was ignored.
    EXPECT_LT(h->wheelie_timer, t);
}

TEST(Buttons, PauseAndSound) {
    GameHarness h;
    h.start_run();
    h.tap({800, 1820}); // the pause button
    EXPECT_EQ(h->state, State::PAUSED);
    EXPECT_EQ(h->pause_button->text(), "▶ RIPRENDI");
    double d = h->distance;
    h.step(10);
    // Compared exactly, as a paused game must not advance at all.
    EXPECT_EQ(h->distance, d);
    h.tap({540, 960}); // a tap while paused does nothing
    EXPECT_EQ(h->state, State::PAUSED);
    h.tap({800, 1820});
    EXPECT_EQ(h->state, State::PLAYING);
    EXPECT_EQ(h->pause_button->text(), "❚❚ PAUSA");
    h.tap({150, 1820}); // sound
    EXPECT_EQ(h->mute_button->text(), "♪ MUTO");
    h.tap({150, 1820});
    EXPECT_EQ(h->mute_button->text(), "♪ AUDIO");
    EXPECT_EQ(h->state, State::PLAYING);
}

TEST(MenuBands, TheNameAndBoardBandsDoNotStartARun) {
    struct Row {
        double y_fraction;
        bool starts;
    };
    // The rows lie on both sides of the name band: 0.655 and 0.715 still start a run, 0.68 between
    // them does not. The last row falls in the board band near the bottom.
    const Row rows[] = {{0.5, true}, {0.655, true}, {0.68, false}, {0.715, true}, {0.95, false}};
    for (const Row& r : rows) {
        GameHarness h;
        h.finish_startup();
        h.tap({540, r.y_fraction * 1920});
        EXPECT_EQ(h->state == State::PLAYING, r.starts) << r.y_fraction;
    }
}

TEST(MenuBands, TheSoundButtonAndTheBoardLineAreApart) {
    GameHarness h;
    h.finish_startup();
    const eng::Rect2 sound = h->_button_area(h->mute_button);
    // The second pair is a size, not a corner: the band runs from its left edge and 0.905 of the
    // height, 1737.6, to the right and bottom of the screen.
    const eng::Rect2 band{{h->menu_band_left, 0.905 * 1920}, {1080 - h->menu_band_left, 1920 - 0.905 * 1920}};
    EXPECT_FALSE(sound.intersects(band)) << "touch areas";
    // The two texts, as drawn: the button's from its position, the line's centred in its box.
    auto font = h->labels().style()->font;
    const double audio_right =
        h->mute_button->position.x + font->measure(h->mute_button->text(), h->mute_button->effective_font_size());
    const eng::Label* more = h->menu_more;
    const double more_width = font->measure(more->text(), more->effective_font_size());
    // Half of the box's spare width lies left of the text: a text of 300 px in a box of 400 starts
    // 50 px in.
    const double more_left = more->position.x + (more->size().x - more_width) / 2;
    EXPECT_GT(more_left, audio_right + 40) << "room between the two texts";
    EXPECT_LT(more_left + more_width, 1080 - 20) << "the line stays on screen";
    // A tap on the button sounds or mutes; one on the line is the board's (no run, no mute).
    h.tap({sound.center().x, sound.center().y});
    EXPECT_EQ(h->mute_button->text(), eng::tr("♪ MUTO"));
    EXPECT_EQ(h->state, State::MENU);
    // Aimed at the middle of the drawn text. The button must still read muted, since a tap that
    // also reached it would switch the sound back on.
    h.tap({more_left + more_width / 2, more->position.y + more->size().y / 2});
    EXPECT_EQ(h->mute_button->text(), eng::tr("♪ MUTO"));
    EXPECT_EQ(h->state, State::MENU);
}
