// The route as the run follows it: legs applied once per change, and the bonus at either end.
#include <gtest/gtest.h>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

class Trip : public RideTest {};

TEST_F(Trip, TurningBonusOncePerEnd) {
    g.distance = 11999.0;
    h.step();
    hold_waves();
    const int before = g.run().contact.graze_score;
    EXPECT_EQ(g.last_trip, 0);
    g.distance = 12000.2;
    h.step();
    hold_waves();
    EXPECT_EQ(g.run().contact.graze_score, before + 1000);
    EXPECT_EQ(g.last_trip, 1);
    h.step(30);
    hold_waves();
    EXPECT_EQ(g.run().contact.graze_score, before + 1000);
    g.distance = 24000.1;
    h.step();
    EXPECT_EQ(g.run().contact.graze_score, before + 2000);
    EXPECT_EQ(g.last_trip, 2);
}

TEST_F(Trip, LegsAreAppliedOncePerChangeOfLegOrTrip) {
    EXPECT_EQ(g.leg_index, 0); // the first frame applied leg 0 again
    g.distance = 3100;
    h.step();
    hold_waves();
    EXPECT_EQ(g.leg_index, 6);
    EXPECT_EQ(g.current_leg->road, "PIAZZA SEMPIONE");
    EXPECT_EQ(g.run().waves.pending_lanes, 3);
    g.run().waves.pending_lanes = 0;
    h.step(10);
    hold_waves();
    EXPECT_EQ(g.run().waves.pending_lanes, 0); // not asked again on the same leg
    g.distance = 20800;                        // the same square on the way back
    h.step();
    EXPECT_EQ(g.leg_index, 1 * Route::LEG_COUNT + 6);
    EXPECT_EQ(g.run().waves.pending_lanes, 3);
}

TEST_F(Trip, ArrivalTextAtTheGameOver) {
    g.distance = 8000;
    EXPECT_EQ(g._arrival_text(), "SEI ARRIVATO A LO STRADONE, ALTEZZA BUFALOTTA");
}

// The same seed and the same inputs give the same ride.
TEST(Replay, SameSeedSameRide) {
    auto ride = [](uint64_t seed) {
        HarnessOptions options;
        options.switches = {"auto", "audit"};
        options.seed = seed;
        GameHarness h(options);
        ::testing::internal::CaptureStdout();
        h.step(60 * 240);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string lines;
        // Gameplay lines only: the measured frame rate and memory may differ.
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            std::string line = out.substr(at, end - at);
            if (line.rfind("FPS ", 0) == 0)
                line = line.substr(line.find(" stato="), line.find(" | ") - line.find(" stato="));
            lines += line + "\n";
            at = end + 1;
        }
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.6f %d %zu", h->distance, h->current_score(), h->props.size());
        return lines + buf;
    };
    std::string a = ride(99), b = ride(99), c = ride(100);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
} // namespace zelmor::testing
