// SBRO mode: its start, the sweep of the rider's lane with its points, and the last frame that
// still sweeps; the nitro stacking on top of it.
#include <gtest/gtest.h>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

class Sbro : public RideTest {};

TEST_F(Sbro, StartsOnlyWithTwentyChargedAndKeepsTheRest) {
    g.run().power.sbro_charge = 19;
    g._start_sbro();
    EXPECT_DOUBLE_EQ(g.run().power.sbro_timer, 0);
    g.run().power.sbro_charge = 27;
    g.state = Game::State::PAUSED;
    g._start_sbro();
    EXPECT_DOUBLE_EQ(g.run().power.sbro_timer, 0);
    g.state = Game::State::PLAYING;
    g._start_sbro();
    EXPECT_EQ(g.run().power.sbro_charge, 7);
    EXPECT_DOUBLE_EQ(g.run().power.sbro_timer, 10.0);
    EXPECT_TRUE(g.rider->sbro);
    EXPECT_GE(g._shake, 26);
}

TEST_F(Sbro, SweepPaysAndClearsTheLaneAhead) {
    g.run().power.sbro_timer = 5;
    ride_in(1);
    g.run().contact.multiplier = 2;
    g.run().contact.combo = 1;
    Prop* hole = put(K::POTHOLE, 1, 1400, {246, 141});
    Prop* beside = put(K::CAR, 0, 1536, {255, 300});
    Prop* ahead = put(K::CAR, 1, 1536 - 250, {255, 300});
    Prop* coin = put(K::SUPPLI, 1, 1450, {175, 175});
    g._sbro_sweep();
    // The pothole at ×2: 60 × 2 = 120, and it feeds the combo (×3); the car pays 40 × 3.
    EXPECT_EQ(g.run().contact.graze_score, 120 + 120);
    EXPECT_EQ(g.run().contact.multiplier, 3);
    EXPECT_FALSE(beside->is_queued_for_deletion());
    EXPECT_FALSE(coin->is_queued_for_deletion()); // pickups are left for the rider
    ASSERT_EQ(g.props.size(), 2u);
    // Swept props leave the list at once but play their last animation where they were.
    EXPECT_FALSE(hole->is_queued_for_deletion());
    eng::Handle<Prop> h1(hole), h2(ahead);
    double y = hole->position.y;
    g.run().power.sbro_timer = 0;
    hold_waves();
    h.step(20);
    EXPECT_EQ(h2.get_even_if_marked(), nullptr); // gone after 0.18 s
    ASSERT_NE(h1.get(), nullptr);
    EXPECT_DOUBLE_EQ(h1->position.y, y); // no longer scrolls
    h.step(30);
    EXPECT_EQ(h1.get_even_if_marked(), nullptr); // 0.14 + 0.45 s
}

TEST_F(Sbro, BrokenBarriersAndOilPayToo) {
    g.run().power.sbro_timer = 5;
    Prop* works = put(K::ROADWORKS, g.lane, 1400, {255, 145});
    works->broken = true;
    g._sbro_sweep();
    EXPECT_EQ(g.run().contact.graze_score, 40);
    EXPECT_EQ(g.run().contact.combo, 0); // smashing feeds no combo
    put(K::OIL, g.lane, 1450, {414, 244});
    g._sbro_sweep();
    EXPECT_EQ(g.run().contact.graze_score, 100);
    EXPECT_EQ(g.run().contact.combo, 1);
}

TEST_F(Sbro, TheLastFrameStillSweepsThenItEnds) {
    g.run().power.sbro_charge = 20;
    g._start_sbro();
    ride_in(g.lane);
    g.run().power.sbro_timer = h.frame_time() * 0.5; // runs out in the next frame
    Prop* hole = put(K::POTHOLE, g.lane, 1300, {246, 141});
    hold_waves();
    h.step();
    EXPECT_TRUE(g.props.empty() || g.props[0].get() != hole);
    EXPECT_EQ(g.run().contact.graze_score, 60);
    EXPECT_DOUBLE_EQ(g.run().power.sbro_timer, 0);
    EXPECT_FALSE(g.rider->sbro);
}

TEST_F(Sbro, CoffeeStacksOnSbroSpeed) {
    g.run().power.sbro_timer = 5;
    g.run().power.boost_timer = 2;
    g.speed = 2000;
    EXPECT_DOUBLE_EQ(g.effective_speed(), 2000 * 1.65);
    g.distance = 3000;
    g.phase_clock = 26;
    g._advance_phase(0);
    for (int i = 0; i < 600; ++i) g._update_speed(1.0 / 60);
    EXPECT_NEAR(g.speed, 2100 * 1.48, 1.0);
}

} // namespace
} // namespace zelmor::testing
