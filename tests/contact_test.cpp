// Contact with the rider: pickups and their points at each multiplier, shields and the blink,
// jumps, hits, near misses and the combo that feeds the multiplier.
#include <gtest/gtest.h>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

// Drives contact between the rider and the props one check at a time. A test places props over or
// beside the rider, sets timers, shields or multiplier directly in the run state, then calls
// _check_collisions, _tick_timers, _bump_combo or _register_near_miss without playing a whole
// frame. Because time stands still between such calls, a wheelie or a blink lasts until the test
// ends it. Full frames are stepped where an animation has to play out, as with the flame and the
// crash spin. State carries over inside a test, so leftovers such as invulnerability are reset
// before the next case.
class Contact : public RideTest {
protected:
    // A prop right on the rider.
    Prop* on_rider(K kind, eng::Vec2 box = {200, 200}) { return put(kind, g.lane, g.player_y(), box); }
};

// The rider's box is 230 high around y 1536, so its top edge lies at 1421. The prop's centre at
// 1326 plus half its hit box, 95, puts its bottom edge on that same 1421: contact without overlap.
TEST_F(Contact, PlayerBox) {
    for (int lanes : {2, 3}) {
        g._apply_lanes(lanes, false);
        ride_in(0);
        auto b = g.player_box();
        EXPECT_DOUBLE_EQ(b.size.x, 140);
        EXPECT_DOUBLE_EQ(b.size.y, 230);
        EXPECT_DOUBLE_EQ(b.center().x, g.lane_x(0));
        EXPECT_DOUBLE_EQ(b.center().y, 1536);
    }
    // Touching edges do not count.
    Prop* p = put(K::SUPPLI, g.lane, 1536 - 115 - 95, {200, 200}); // hit box 190 high
    g._check_collisions();
    EXPECT_FALSE(p->is_queued_for_deletion());
    // Half a unit down is an overlap of 0.5, enough to collect.
    p->position.y += 0.5;
    g._check_collisions();
    EXPECT_TRUE(p->is_queued_for_deletion());
}

TEST_F(Contact, PickupPointsAtEachMultiplier) {
    for (int m = 1; m <= 5; ++m) {
        SCOPED_TRACE(m);
        clear_road();
        g.run().contact.multiplier = m;
        // With shields already full the helmet further down has to pay points instead of adding a
        // shield.
        g.run().contact.shields = 3;
        // Totals carry over from one multiplier to the next, so each pass measures from its own
        // start. At m = 2 the suppli adds 50 and the helmet 100, which gives the 75 * m checked
        // last.
        int score = g.run().contact.graze_score, taken = g.run().power.suppli, charge = g.run().power.sbro_charge;
        Prop* s = on_rider(K::SUPPLI);
        g._check_collisions();
        EXPECT_EQ(g.run().contact.graze_score, score + 25 * m);
        EXPECT_EQ(g.run().power.suppli, taken + 1);
        EXPECT_EQ(g.run().power.sbro_charge, charge + 1);
        EXPECT_TRUE(s->is_queued_for_deletion());
        // A collected prop leaves the list at once, while the object itself is only queued for
        // deletion; that is why s can still be read above.
        EXPECT_TRUE(g.props.empty());
        // A spare helmet pays 50 × the multiplier and leaves three shields.
        on_rider(K::HELMET);
        g._check_collisions();
        EXPECT_EQ(g.run().contact.graze_score, score + 75 * m);
        EXPECT_EQ(g.run().contact.shields, 3);
    }
}

// The count goes 1, 2, 3, 3: the fourth helmet is taken but adds no shield.
TEST_F(Contact, HelmetsBecomeShieldsUpToThree) {
    for (int i = 1; i <= 4; ++i) {
        on_rider(K::HELMET);
        g._check_collisions();
        EXPECT_EQ(g.run().contact.shields, std::min(i, 3));
    }
}

TEST_F(Contact, CoffeeRestartsTheBoostAndReplacesTheFlame) {
    on_rider(K::COFFEE);
    g._check_collisions();
    EXPECT_DOUBLE_EQ(g.run().power.boost_timer, 4.0);
    EXPECT_TRUE(g.rider->boosting);
    eng::CanvasItem* first = g.nitro.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), g.rider);
    hold_waves();
    h.step(60);
    EXPECT_NEAR(g.run().power.boost_timer, 3.0, 1e-6);
    on_rider(K::COFFEE);
    g._check_collisions();
    EXPECT_DOUBLE_EQ(g.run().power.boost_timer, 4.0); // set, not added
    eng::CanvasItem* second = g.nitro.get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The handle is made while the old flame still exists, since the raw pointer could not be
    // followed once the flame is freed. Asking even for a marked object proves that it is gone and
    // not merely queued.
    eng::Handle<eng::CanvasItem> old(first);
    hold_waves();
    h.step(15); // the old flame fades out over 0.2 s, then goes
    EXPECT_EQ(old.get_even_if_marked(), nullptr);
    hold_waves();
    // With the 15 frames before, this makes 4.25 s since the second coffee, past its 4 s.
    h.step(60 * 4);
    EXPECT_LE(g.run().power.boost_timer, 0);
    EXPECT_FALSE(g.rider->boosting);
    EXPECT_EQ(g.nitro.get(), nullptr);
}

// Both props overlap the rider in one pass. The car takes the shield and is removed, and the 0.8 s
// of invulnerability it starts must already cover the barrier in that same pass, or the run would
// end here.
TEST_F(Contact, OneShieldTwoObstaclesInTheSameFrame) {
    g.run().contact.shields = 1;
    Prop* lower = put(K::CAR, g.lane, g.player_y() + 20, {255, 300});
    Prop* upper = put(K::ROADWORKS, g.lane, g.player_y() - 20, {255, 145});
    g._check_collisions();
    EXPECT_EQ(g.run().contact.shields, 0);
    EXPECT_TRUE(lower->is_queued_for_deletion());
    EXPECT_FALSE(upper->is_queued_for_deletion());
    EXPECT_DOUBLE_EQ(g.run().contact.invulnerable, 0.8);
    EXPECT_EQ(g.state, Game::State::PLAYING);
    // The blink: the rider flickers for 0.8 s, then is whole again.
    bool dimmed = false;
    // Fifty ticks are 0.83 s, just over the blink. No collision check runs meanwhile, so the
    // barrier stays where it is, and elapsed is moved on by hand because no full frame does it.
    for (int i = 0; i < 50; ++i) {
        g._tick_timers(1.0 / 60);
        dimmed |= g.rider->modulate.a < 0.99;
        g.elapsed += 1.0 / 60;
    }
    EXPECT_TRUE(dimmed);
    EXPECT_LE(g.run().contact.invulnerable, 0);
    EXPECT_DOUBLE_EQ(g.rider->modulate.a, 1.0);
    // Now the barrier still overlapping hits, with no shield left: the run ends in that frame.
    g._check_collisions();
    EXPECT_EQ(g.state, Game::State::OVER);
}

TEST_F(Contact, WheelieClearsHazardsOnceButNotVehicles) {
    g.wheelie_timer = 0.8;
    Prop* hole = on_rider(K::POTHOLE, {246, 141});
    // The wheelie timer does not run down between these direct calls, so all five see the same
    // jump.
    for (int i = 0; i < 5; ++i) g._check_collisions();
    EXPECT_TRUE(hole->has_jumped);
    EXPECT_EQ(g.run().contact.combo, 1); // paid once however long the overlap
    EXPECT_EQ(g.run().contact.multiplier, 2);
    EXPECT_EQ(g.state, Game::State::PLAYING);

    Prop* works = on_rider(K::ROADWORKS, {255, 145});
    g._check_collisions();
    EXPECT_TRUE(works->broken);
    EXPECT_EQ(g.run().contact.combo, 2);
    // Broken, it never hits; the pothole hits once the wheelie is over.
    g.wheelie_timer = 0;
    hole->position.x += 1000; // out of the way
    g._check_collisions();
    EXPECT_EQ(g.state, Game::State::PLAYING);
    hole->position.x -= 1000;
    // A shield turns the hit into something countable: it is spent and the run survives. The hole
    // still hits although has_jumped is set, so that mark prevents a second payment, not a later
    // crash.
    g.run().contact.shields = 1;
    g._check_collisions();
    EXPECT_EQ(g.run().contact.shields, 0);
    EXPECT_TRUE(hole->is_queued_for_deletion());

    clear_road();
    // The pothole's hit left the rider invulnerable, which would hide the crash with the car.
    g.run().contact.invulnerable = 0;
    g.wheelie_timer = 0.8;
    on_rider(K::CAR, {255, 300});
    g._check_collisions();
    EXPECT_EQ(g.state, Game::State::OVER);
}

TEST_F(Contact, SbroAndTheBlinkIgnoreObstaclesButStillCollect) {
    g.run().power.sbro_timer = 5;
    on_rider(K::BUS, {276, 600});
    Prop* s = put(K::SUPPLI, g.lane, g.player_y() + 30, {175, 175});
    g._check_collisions();
    EXPECT_EQ(g.state, Game::State::PLAYING);
    EXPECT_TRUE(s->is_queued_for_deletion());
    g.run().power.sbro_timer = 0;
    // SBRO is off by now, so the blink alone has to keep the run going.
    g.run().contact.invulnerable = 0.3;
    g._check_collisions();
    EXPECT_EQ(g.state, Game::State::PLAYING);
}

TEST_F(Contact, CrashOnOilSpinsTheRiderOut) {
    for (bool oil : {true, false}) {
        SCOPED_TRACE(oil);
        // The previous pass ended in a crash, so each kind needs a fresh run. Both props have the
        // same box, which leaves the kind as the only difference.
        g._start_run();
        clear_road();
        ride_in(1);
        on_rider(oil ? K::OIL : K::CAR, {300, 200});
        g._check_collisions();
        ASSERT_EQ(g.state, Game::State::OVER);
        h.step(60);
        // Oil ends in a full turn and a quarter, 450 degrees; the car tips the rider to 99
        // degrees.
        EXPECT_NEAR(g.rider->rotation, oil ? 2 * eng::PI + eng::PI / 2 : 0.55 * eng::PI, 1e-6);
    }
}

TEST_F(Contact, ComboRaisesTheMultiplierToFiveAndRunsOut) {
    // The multiplier is the combo plus one, capped at five: a combo of 1 gives 2, a combo of 4
    // gives 5, and the fifth and sixth change nothing.
    const int want[] = {2, 3, 4, 5, 5, 5};
    for (int i = 0; i < 6; ++i) {
        g._bump_combo();
        EXPECT_EQ(g.run().contact.multiplier, want[i]);
        EXPECT_DOUBLE_EQ(g.run().contact.combo_timer, 6.0);
    }
    // 360 ticks of 1/60 s add up to 6 s only within rounding, so one more makes sure that the
    // timer has run out.
    for (int i = 0; i < 60 * 6 + 1; ++i) g._tick_timers(1.0 / 60);
    EXPECT_EQ(g.run().contact.combo, 0);
    EXPECT_EQ(g.run().contact.multiplier, 1);
}

TEST_F(Contact, NearMissGapRuleAndWhatCountsForTheCombo) {
    g._apply_lanes(3, false);
    ride_in(0); // x 240
    // One lane away is close enough to count and two lanes away is not. The far car goes first,
    // while the counters are still zero.
    Prop* beside = put(K::CAR, 1, 1600);
    Prop* two_away = put(K::CAR, 2, 1600);
    g._register_near_miss(two_away);
    EXPECT_EQ(g.run().contact.near_misses, 0);
    g._register_near_miss(beside);
    EXPECT_EQ(g.run().contact.near_misses, 1);
    EXPECT_EQ(g.run().contact.combo, 1);
    // A barrier dodged at the last moment counts as a near miss but not for the combo.
    Prop* works = put(K::ROADWORKS, 1, 1600);
    g._register_near_miss(works);
    EXPECT_EQ(g.run().contact.near_misses, 2);
    EXPECT_EQ(g.run().contact.combo, 1);
    // Same place as the rider: not a near miss.
    Prop* same = put(K::CAR, 0, 1600);
    g._register_near_miss(same);
    EXPECT_EQ(g.run().contact.near_misses, 2);
}

TEST_F(Contact, AuditLinesForTheContactEvents) {
    HarnessOptions options;
    options.switches = {"audit"};
    // The switch is handed over at construction, so this test needs a game of its own. The
    // fixture's helpers act on the other game, hence the local put_on.
    GameHarness audit(options);
    audit.start_run();
    Game& a = audit.game();
    a._clear_props();
    a.run().waves.spawn_accumulator = -1e12;
    auto put_on = [&](K kind) {
        auto p = std::make_unique<Prop>(kind);
        p->lane = a.lane;
        p->box = {200, 200};
        p->position = {a.lane_x(a.lane), a.player_y()};
        // The world takes ownership of the prop, and the list gets what add_child returns.
        a.props.emplace_back(a.world->add_child(std::move(p)));
    };
    ::testing::internal::CaptureStdout();
    // The order builds the log: the helmet gives the shield, the car spends it, and the oil is
    // jumped while the blink from that hit is still running.
    put_on(K::HELMET);
    a._check_collisions();
    put_on(K::CAR);
    a._check_collisions();
    a.wheelie_timer = 1;
    put_on(K::OIL);
    a._check_collisions();
    // The blink would swallow the final crash, so it is ended by hand, and the jumped oil is
    // cleared to leave the van as the one obstacle.
    a.run().contact.invulnerable = 0;
    a.wheelie_timer = 0;
    // A fraction above one half shows that the metres are cut down to 321, not rounded to 322.
    a.distance = 321.7;
    a.elapsed = 42.4;
    a._clear_props();
    put_on(K::VAN);
    a._check_collisions();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SCUDO PRESO, ora 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SCUDO SPESO, restano 0\n"), std::string::npos);
    EXPECT_NE(out.find("SALTO su 7\n"), std::string::npos);
    // The match stops before the time, so the test does not depend on its value.
    EXPECT_NE(out.find("CATENA 1 -> ×2  (t="), std::string::npos);
    EXPECT_NE(out.find("MOLTIPLICATORE ×2 (catena 1)\n"), std::string::npos);
    EXPECT_NE(out.find("BOTTO a 321 m (42 s)\n"), std::string::npos);
}

} // namespace
} // namespace zelmor::testing
