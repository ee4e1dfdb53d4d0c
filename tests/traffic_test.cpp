// Traffic movement: shares of the scroll, queueing behind what is below, smashing barriers,
// the heckle chance, the near-miss window and leaving the screen.
#include <gtest/gtest.h>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

// Each test places props by hand and runs the movement pass with a chosen scroll in pixels, so
// positions, flags and counters can be compared with worked-out values. Larger y is further down
// the screen. Ground props and pickups take the whole scroll, vehicles 0.45 of it times their
// speed_scale, which is why a barrier catches up with a car below it.
class Traffic : public RideTest {};

TEST_F(Traffic, SharesOfTheScrollAndBottomFirstOrder) {
    Prop* works = put(K::ROADWORKS, 0, 100);
    Prop* car = put(K::CAR, 1, -800);
    car->speed_scale = 1.2;
    Prop* coin = put(K::SUPPLI, 1, 300);
    g._drive_props(100);
    EXPECT_DOUBLE_EQ(works->position.y, 200);
    EXPECT_DOUBLE_EQ(coin->position.y, 400);
    EXPECT_DOUBLE_EQ(car->position.y, -800 + 100 * 0.45 * 1.2);
    ASSERT_EQ(g.props.size(), 3u);
    // Added as works, car, coin; the pass leaves the list sorted by falling y: 400, 200, -746.
    EXPECT_EQ(g.props[0].get(), coin);
    EXPECT_EQ(g.props[1].get(), works);
    EXPECT_EQ(g.props[2].get(), car);
}

TEST_F(Traffic, ABusClosesUpOnAScooterAndThenFollowsIt) {
    Prop* bus = put(K::BUS, 0, 0, {385, 400});
    bus->speed_scale = 1.4;
    Prop* scooter = put(K::SCOOTER, 0, 800, {148, 300});
    scooter->speed_scale = 0.7;
    const double margin = (400 + 300) / 2.0 + 110;
    // The margin is 350 + 110 = 460 px between centres. The bus gains 63 - 31.5 = 31.5 px a pass,
    // so the 340 px to spare run out on the 11th pass; the others show that the gap then holds.
    for (int i = 0; i < 40; ++i) g._drive_props(100);
    EXPECT_NEAR(scooter->position.y - bus->position.y, margin, 1e-9);
    double before = bus->position.y;
    g._drive_props(100);
    EXPECT_NEAR(bus->position.y - before, 100 * 0.45 * 0.7, 1e-9); // the scooter's pace
}

TEST_F(Traffic, VehiclesDriveOverGroundHazards) {
    Prop* car = put(K::CAR, 0, 0, {255, 500});
    put(K::POTHOLE, 0, 300, {246, 141});
    // The half lengths add up to 320.5 px, more than the 300 px between centres, yet the whole 40
    // px step is granted.
    EXPECT_DOUBLE_EQ(g._traffic_step(car, 40), 40);
}

TEST_F(Traffic, BarriersComingDownOntoACarAreSmashed) {
    Prop* car = put(K::CAR, 0, 600, {255, 500});
    car->speed_scale = 1.0;
    Prop* works = put(K::ROADWORKS, 0, 0, {255, 145});
    // 322.5 - 30 = 292.5 px between centres. The barrier gains 10 - 4.5 = 5.5 px a pass, so it
    // breaks on pass 56, at 292 px.
    const double reach = (145 + 500) / 2.0 - 30;
    // Reading works after the smash is valid because a marked node lives until the frame ends, and
    // this loop steps no frame.
    while (!works->is_queued_for_deletion()) {
        g._drive_props(10);
        if (!works->is_queued_for_deletion()) { EXPECT_GT(car->position.y - works->position.y, reach); }
        ASSERT_LT(works->position.y, 2000);
    }
    EXPECT_LE(car->position.y - works->position.y, reach);
    EXPECT_DOUBLE_EQ(car->speed_scale, 0.7);
    EXPECT_EQ(g.props.size(), 1u);
    // The planks fly in the world container and go after 0.7 s.
    int planks = 0;
    for (auto& c : g.world->children()) planks += dynamic_cast<eng::ColorRect*>(c.get()) != nullptr;
    EXPECT_EQ(planks, 2);
    Prop* again = put(K::ROADWORKS, 0, car->position.y - 200, {255, 145});
    g._drive_props(1);
    EXPECT_TRUE(again->is_queued_for_deletion());
    EXPECT_DOUBLE_EQ(car->speed_scale, 0.55); // the floor
    h.step(50);
    planks = 0;
    for (auto& c : g.world->children()) planks += dynamic_cast<eng::ColorRect*>(c.get()) != nullptr;
    EXPECT_EQ(planks, 0);
}

TEST_F(Traffic, AScooterQueuesBehindABarrierACarSmashesIt) {
    Prop* scooter = put(K::SCOOTER, 0, 0, {148, 300});
    Prop* works = put(K::ROADWORKS, 0, 300, {255, 145});
    // The queueing margin, (300 + 145) / 2 + 110 = 332.5 px, exceeds the 300 px between them, so
    // no movement is granted.
    EXPECT_DOUBLE_EQ(g._traffic_step(scooter, 40), 0);
    EXPECT_FALSE(works->is_queued_for_deletion());
    Prop* car = put(K::CAR, 1, 0, {255, 300});
    put(K::ROADWORKS, 1, 300, {255, 145});
    EXPECT_DOUBLE_EQ(g._traffic_step(car, 40), 40);
    // Two barriers were placed, so one left means the car's call smashed its own: _traffic_step
    // can change the road as well as return a distance.
    EXPECT_EQ(count(K::ROADWORKS), 1);
}

TEST_F(Traffic, EachVehicleHasOneHeckleChance) {
    Prop* car = put(K::CAR, 0, 1170, {255, 300});
    put(K::ROADWORKS, 1, 1170);
    g._drive_props(1); // 0.45 px: still above 1176
    EXPECT_FALSE(car->has_shouted);
    g._drive_props(20);
    EXPECT_TRUE(car->has_shouted);
    // Outside a run nobody shouts.
    Prop* later = put(K::VAN, 1, 1170, {330, 300});
    g.state = Game::State::OVER;
    g._drive_props(40);
    EXPECT_FALSE(later->has_shouted);
}

TEST_F(Traffic, NearMissWindowAfterASwipe) {
    ride_in(0);
    struct Row {
        double since_swipe, since_tail;
        bool counts;
    };
    // A swipe 1.5 s old and tailing 2.5 s old still count; at 1.6 s or 2.6 s either one alone
    // loses the near miss.
    const Row rows[] = {{0.3, 1.0, true}, {1.6, 1.0, false}, {0.3, 2.6, false}, {1.5, 2.5, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.since_swipe);
        clear_road();
        Prop* car = put(K::CAR, 1, 1590, {255, 300});
        car->tailed_at = g.elapsed - r.since_tail;
        g.last_lane_change = g.elapsed - r.since_swipe;
        int before = g.run().contact.near_misses;
        g._drive_props(20);
        // Set even in the rows that score nothing: it records that the car was judged, not that it
        // counted.
        EXPECT_TRUE(car->has_grazed);
        EXPECT_EQ(g.run().contact.near_misses, before + (r.counts ? 1 : 0));
        g._drive_props(20); // judged once
        EXPECT_EQ(g.run().contact.near_misses, before + (r.counts ? 1 : 0));
    }
}

TEST_F(Traffic, TailingMarksObstaclesJustAheadInTheRidersLane) {
    ride_in(1);
    g.elapsed = 12.5;
    Prop* near = put(K::POTHOLE, 1, 1100);
    Prop* far = put(K::POTHOLE, 1, 900);
    Prop* other = put(K::POTHOLE, 0, 1100);
    g._drive_props(1);
    EXPECT_DOUBLE_EQ(near->tailed_at, 12.5);
    // -99 is the mark of a prop not yet tailed, too long ago to pass the 2.5 s limit.
    EXPECT_DOUBLE_EQ(far->tailed_at, -99.0);
    EXPECT_DOUBLE_EQ(other->tailed_at, -99.0);
}

TEST_F(Traffic, PropsLeaveBelowTheScreenAndAreFreedAtTheFrameEnd) {
    Prop* p = put(K::OIL, 0, 2310);
    eng::Handle<Prop> watch(p);
    g._drive_props(10);
    // At exactly 2320 the prop stays; it leaves only beyond that.
    EXPECT_EQ(g.props.size(), 1u);
    g._drive_props(1); // 2321
    EXPECT_TRUE(g.props.empty());
    EXPECT_EQ(watch.get(), nullptr);                // marked: no longer usable
    EXPECT_NE(watch.get_even_if_marked(), nullptr); // still there until the frame ends
    h.step();
    EXPECT_EQ(watch.get_even_if_marked(), nullptr);
}

TEST_F(Traffic, DeadEntriesArePrunedAtTheNextFrame) {
    Prop* p = put(K::SUPPLI, 0, -1000);
    p->queue_free(); // freed by someone else, still listed
    EXPECT_EQ(g.props.size(), 1u);
    int pruned = g._pruned;
    // Being marked is enough: no frame has ended, so the node still exists when its entry is
    // dropped.
    g._prune_props();
    EXPECT_TRUE(g.props.empty());
    EXPECT_EQ(g._pruned, pruned + 1);
}

} // namespace
} // namespace zelmor::testing
