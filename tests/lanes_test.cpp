// Lane availability: a new lane count waits for a clear road and a repainted tile under the rider;
// at the switch the rider glides to the lane under it, props keep their index, and one blocker goes
// wherever every lane would be closed.
#include <gtest/gtest.h>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

class Lanes : public RideTest {};

TEST_F(Lanes, WhereTheRiderLands) {
    struct Row {
        int from_count, from_lane, to_count, to_lane;
        double to_x;
    };
    const Row rows[] = {{2, 0, 3, 0, 240}, {2, 1, 3, 2, 840}, {3, 0, 2, 0, 315}, {3, 1, 2, 1, 765}, {3, 2, 2, 1, 765}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.from_count << " lanes, lane " << r.from_lane);
        g._apply_lanes(r.from_count, false);
        ride_in(r.from_lane);
        g._apply_lanes(r.to_count, false);
        EXPECT_EQ(g.geometry().lane_count, r.to_count);
        EXPECT_EQ(g.lane, r.to_lane);
        ASSERT_TRUE(g._lane_move && g._lane_move->is_running());
        h.step(12); // 0.2 s: on the way, at an even pace
        EXPECT_GT(std::fabs(g.rider->position.x - r.to_x), 1.0);
        h.step(12);
        EXPECT_NEAR(g.rider->position.x, r.to_x, 1e-6);
        hold_waves();
    }
}

TEST_F(Lanes, PropsKeepTheirIndexAndAreDroppedOffTheRoad) {
    ride_in(1);
    Prop* car = put(K::CAR, 1, 500);
    Prop* high = put(K::SUPPLI, 0, -150);
    g._apply_lanes(3, false);
    EXPECT_DOUBLE_EQ(car->position.x, 540);
    EXPECT_DOUBLE_EQ(g.rider->position.x, 765); // still gliding to 840
    EXPECT_EQ(g.props.size(), 1u);
    EXPECT_TRUE(high->is_queued_for_deletion());

    Prop* right = put(K::POTHOLE, 2, 800);
    eng::Handle<Prop> watch(right);
    g._apply_lanes(2, false);
    EXPECT_TRUE(right->is_queued_for_deletion());
    EXPECT_DOUBLE_EQ(car->position.x, 765);
    EXPECT_EQ(g.open_lanes, (std::vector<int>{0, 1}));
    h.step();
    // Nothing holds a freed prop: the list and every handle let go of it.
    EXPECT_EQ(watch.get_even_if_marked(), nullptr);
    for (auto& hp : g.props) EXPECT_NE(hp.get(), nullptr);
}

TEST_F(Lanes, AFreedLaneWhenEveryLaneWouldBeClosed) {
    Prop* car = put(K::CAR, 0, 500);
    Prop* works = put(K::ROADWORKS, 1, 700);
    Prop* hole = put(K::POTHOLE, 1, 1400);
    Prop* car2 = put(K::CAR, 0, 1400);
    g._free_a_lane();
    EXPECT_TRUE(car->is_queued_for_deletion()); // the highest of the closing pair
    EXPECT_FALSE(works->is_queued_for_deletion());
    EXPECT_FALSE(hole->is_queued_for_deletion()); // ground hazards never close a lane
    EXPECT_FALSE(car2->is_queued_for_deletion());
    EXPECT_EQ(g.props.size(), 3u);
    // Far apart, nothing is removed.
    clear_road();
    put(K::CAR, 0, -200);
    put(K::VAN, 1, 900);
    g._free_a_lane();
    EXPECT_EQ(g.props.size(), 2u);
}

TEST_F(Lanes, SpawnHeldBackAfterASwitch) {
    g.run().waves.spawn_accumulator = 300;
    g._apply_lanes(3, false);
    EXPECT_DOUBLE_EQ(g.run().waves.spawn_accumulator, -400);
    g.run().waves.spawn_accumulator = -600;
    g._apply_lanes(2, false);
    EXPECT_DOUBLE_EQ(g.run().waves.spawn_accumulator, -600);
}

TEST_F(Lanes, DeferredCountWaitsForAClearRoadThenForcesAClearing) {
    g._apply_lanes(3); // deferred
    EXPECT_EQ(g.run().waves.pending_lanes, 3);
    EXPECT_EQ(g.geometry().lane_count, 2);
    g._apply_lanes(2); // the current count: the pending one stays
    EXPECT_EQ(g.run().waves.pending_lanes, 3);

    // A screen full of suppli does not hold it: the road is clear.
    put(K::SUPPLI, 0, 300);
    EXPECT_TRUE(g._road_is_clear());
    Prop* far = put(K::SUPPLI, 1, -900);
    Prop* car = put(K::CAR, 0, -650);
    EXPECT_FALSE(g._road_is_clear());
    g._lane_wait = 0;
    for (int i = 0; i < 60 * 4; ++i) {
        g._frame_delta = 1.0 / 60;
        g._serve_pending_lanes();
    }
    EXPECT_FALSE(far->is_queued_for_deletion());
    for (int i = 0; i < 61; ++i) g._serve_pending_lanes();
    // At 5 s: everything above y −300 goes, pickups too, and the wait starts again.
    EXPECT_TRUE(far->is_queued_for_deletion());
    EXPECT_TRUE(car->is_queued_for_deletion());
    EXPECT_LT(g._lane_wait, 0.05);
    EXPECT_EQ(g.geometry().lane_count, 2);
}

TEST_F(Lanes, SwitchHappensWhenTheRepaintedTileReachesTheRider) {
    g._apply_lanes(3);
    // A tile stands in for the road picture that the road would repaint ahead.
    auto* tile = g.world->make_child<eng::CanvasItem>("tile");
    tile->position = {540, 1536 - 1260 - 6}; // its bottom edge 6 px above the rider's line
    g.run().waves._lane_tile = tile;
    g._serve_pending_lanes();
    EXPECT_EQ(g.geometry().lane_count, 2);
    tile->position.y += 12; // now the rider is on it
    g._serve_pending_lanes();
    EXPECT_EQ(g.geometry().lane_count, 3);
    EXPECT_EQ(g.run().waves.pending_lanes, 0);
    EXPECT_FALSE(g.run().waves._lane_tile.get());
    EXPECT_DOUBLE_EQ(g._lane_wait, 0);
    tile->queue_free();
}

TEST_F(Lanes, LegsAskForTheirCountAndARunStartsWithTheFirstLegAtOnce) {
    g.distance = 1460; // VIALE KANT: three lanes
    h.step();
    EXPECT_EQ(g.run().waves.pending_lanes, 3);
    EXPECT_EQ(g.current_leg, &Route::legs()[4]);
    g._apply_lanes(3, false);
    g._start_run();
    EXPECT_EQ(g.geometry().lane_count, 2);
    EXPECT_EQ(g.run().waves.pending_lanes, 0);
    EXPECT_EQ(g.lane, 1);
    EXPECT_EQ(g.run().waves.last_open_lane, -1);
}

TEST_F(Lanes, StressFlipsTheCountWithoutDesync) {
    HarnessOptions options;
    options.switches = {"auto", "audit", "lanetest"};
    options.seed = 7;
    GameHarness stress(options);
    stress.finish_startup();
    ::testing::internal::CaptureStdout();
    stress.step(60 * 120);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("DESYNC"), std::string::npos);
    EXPECT_EQ(stress->_audit_hits, 0);
}

} // namespace
} // namespace zelmor::testing
