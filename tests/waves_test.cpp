// Wave spawning: the gap between waves, the reach by speed, the open lane's corridor, the spacing
// of new props, and the shares of what the waves bring over many thousands of rolls.
#include <cmath>
#include <gtest/gtest.h>
#include <map>

#include "support/ride_fixture.hpp"

namespace zelmor::testing {
namespace {

class Waves : public RideTest {};

TEST_F(Waves, GapTable) {
    struct Row {
        double speed, three, two, two_relief, three_sbro;
    };
    const Row rows[] = {
        {705.6, 773.0, 1004.9, 1457.1, 479.3}, {1000, 720.0, 936.0, 1357.2, 446.4},
        {1299.8, 666.0, 865.8, 1255.5, 412.9}, {1500, 768.6, 999.2, 1448.8, 476.5},
        {2100, 1076.0, 1398.9, 2028.3, 667.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.speed);
        g.speed = r.speed;
        g.phase_clock = 10;
        g.run().power.sbro_timer = 0;
        g.geometry().lane_count = 3;
        EXPECT_NEAR(g.wave_gap(), r.three, 0.06);
        g.run().power.sbro_timer = 5;
        EXPECT_NEAR(g.wave_gap(), r.three_sbro, 0.06);
        g.run().power.sbro_timer = 0;
        g.geometry().lane_count = 2;
        EXPECT_NEAR(g.wave_gap(), r.two, 0.06);
        g.phase_clock = 30;
        EXPECT_NEAR(g.wave_gap(), r.two_relief, 0.06);
    }
}

TEST_F(Waves, ReachBySpeed) {
    g._apply_lanes(3, false);
    struct Row {
        double speed;
        int at_400, at_560;
    };
    // From spawn heights −400 and −560 (1936 and 2096 px from the rider), inside the bands.
    const Row rows[] = {{700, 3, 4},  {840, 3, 3},  {950, 2, 2},    {1150, 2, 2},
                        {1300, 1, 1}, {1800, 1, 1}, {2015.5, 0, 0}, {2100, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.speed);
        EXPECT_EQ(g._lanes_reachable(-400, r.speed), r.at_400);
        EXPECT_EQ(g._lanes_reachable(-560, r.speed), r.at_560);
    }
    EXPECT_EQ(g._lanes_reachable(-400, 1.0), 3); // standing still: every lane
}

TEST_F(Waves, CorridorAndCrowding) {
    // Obstacles already behind the rider, up to 300 px, still close a corridor; pickups never do.
    put(K::POTHOLE, 0, 1700);
    put(K::SUPPLI, 1, 500);
    EXPECT_FALSE(g._corridor_clear(0, -400));
    EXPECT_TRUE(g._corridor_clear(1, -400));
    put(K::CAR, 1, -650); // within 200 px above the spawn height
    EXPECT_FALSE(g._corridor_clear(1, -500));
    EXPECT_TRUE(g._corridor_clear(1, -400 + 300));

    // A lane held closed behind the rider cannot be the open lane: the wave is parked.
    clear_road();
    ride_in(1);
    g.speed = 705.6;
    put(K::CAR, 0, 1700);
    int parked = g._parked_waves;
    g._spawn_obstacles(1);
    EXPECT_EQ(g._parked_waves, parked + 1);
    EXPECT_EQ(g.props.size(), 1u);

    // With both corridors closed the wave is skipped.
    put(K::CAR, 1, 1750);
    int skipped = g._skipped_waves;
    g._spawn_obstacles(1);
    EXPECT_EQ(g._skipped_waves, skipped + 1);
    EXPECT_EQ(g.props.size(), 2u);
}

TEST_F(Waves, SpacingDropsAPropTooCloseToAnObstacle) {
    g._apply_lanes(3, false);
    Prop* car = put(K::CAR, 0, -400, {255, 500});
    // Suppli: (175 + 500) / 2 + 60 = 397.5 px must separate them.
    EXPECT_EQ(g._spawn(K::SUPPLI, 0, -400 + 397), nullptr);
    EXPECT_NE(g._spawn(K::SUPPLI, 0, -400 + 398), nullptr);
    EXPECT_NE(g._spawn(K::SUPPLI, 1, -400), nullptr); // another lane
    // Pickups never block a new prop.
    EXPECT_NE(g._spawn(K::POTHOLE, 1, -400), nullptr);
    (void)car;
}

TEST_F(Waves, BoxesByKindAndLaneCount) {
    g.distance = 0;
    for (int lanes : {2, 3}) {
        g._apply_lanes(lanes, false);
        clear_road();
        double lw = g.lane_width();
        Prop* oil = g._spawn(K::OIL, 0, 0);
        Prop* hole = g._spawn(K::POTHOLE, 1, 0);
        Prop* works = g._spawn(K::ROADWORKS, 0, -2000);
        ASSERT_TRUE(oil && hole && works);
        EXPECT_NEAR(oil->box.x, 0.92 * lw, 1e-9) << lanes;
        EXPECT_NEAR(oil->box.y, lanes == 2 ? 244.0 : 162.7, 0.06);
        EXPECT_NEAR(hole->box.x, 0.82 * lw, 1e-9);
        EXPECT_NEAR(works->box.x, std::min(255.0, 0.85 * lw), 1e-9);
        EXPECT_EQ(oil->z_index, 5);
        EXPECT_EQ(works->z_index, 15);
    }
    // A bus: 385 px wide on two lanes, 276 on three; its number is the leg's bus line.
    for (int lanes : {2, 3}) {
        g._apply_lanes(lanes, false);
        for (int tries = 0; tries < 400; ++tries) {
            clear_road();
            Prop* p = g._spawn(K::CAR, 0, 0);
            if (p && p->kind == K::BUS) {
                EXPECT_NEAR(p->box.x, lanes == 2 ? 385.0 : 276.0, 1e-9);
                EXPECT_EQ(p->bus_line, "341");
                break;
            }
        }
    }
}

TEST_F(Waves, PickupLineStaysOnTheRoadInItsBands) {
    for (int i = 0; i < 300; ++i) {
        clear_road();
        g.open_lanes = {0};
        g._spawn_pickup_line();
        std::vector<double> ys;
        for (auto& hp : g.props) {
            Prop* p = hp.get();
            ASSERT_EQ(p->kind, K::SUPPLI);
            EXPECT_TRUE(p->lane == 0 || p->lane == 1);
            ys.push_back(p->position.y);
        }
        ASSERT_TRUE(ys.size() == 3 || ys.size() == 4);
        EXPECT_DOUBLE_EQ(ys[0], -300);
        for (size_t k = 1; k < ys.size(); ++k) {
            EXPECT_LE(ys[k], -300 - 320.0 * k + 1e-9);
            EXPECT_GE(ys[k], -300 - 460.0 * k - 1e-9);
        }
        EXPECT_EQ(g.open_lanes, (std::vector<int>{0, 1}));
    }
}

TEST_F(Waves, OpenLaneIsUsuallyNotTheRidersOwn) {
    ride_in(0);
    g.speed = 705.6;
    int laid_in_own = 0, waves = 0;
    for (int i = 0; i < 4000; ++i) {
        clear_road();
        g.run().waves.last_open_lane = -1;
        g._spawn_obstacles(1);
        ASSERT_EQ(g.open_lanes.size(), 1u);
        ++waves;
        if (g.open_lanes[0] == 1) ++laid_in_own;
    }
    EXPECT_GE(double(laid_in_own) / waves, 0.86);
}

TEST_F(Waves, AtHighSpeedOnThreeLanesTheFarLaneIsNeverOpenAndDoublesBlockOne) {
    g._apply_lanes(3, false);
    ride_in(0);
    g.speed = 1500; // reach 1
    for (int i = 0; i < 2000; ++i) {
        clear_road();
        g._spawn_obstacles(2);
        ASSERT_EQ(g.open_lanes.size(), 1u);
        EXPECT_NE(g.open_lanes[0], 2);
        std::map<int, int> lanes;
        for (auto& hp : g.props) lanes[hp->lane]++;
        EXPECT_LE(lanes.size(), 1u);
    }
    // Above 2015.4 px/s only the rider's own lane is within reach: parked, nothing laid.
    g.speed = 2100;
    clear_road();
    for (int i = 0; i < 50; ++i) g._spawn_obstacles(1);
    EXPECT_TRUE(g.props.empty());
}

TEST_F(Waves, DoubleWavesOnlyWhereAllowed) {
    g._apply_lanes(3, false);
    ride_in(1);
    auto roll = [&](int n) {
        int doubles = 0, obstacle_waves = 0;
        for (int i = 0; i < n; ++i) {
            clear_road();
            g.run().waves.spawn_accumulator = 1e9;
            bool was = g.last_wave_double;
            int before = int(g._skipped_waves + g._parked_waves);
            g._try_spawn();
            bool obstacle = false;
            for (auto& hp : g.props) obstacle |= hp->is_obstacle();
            if (!obstacle && int(g._skipped_waves + g._parked_waves) == before) continue;
            ++obstacle_waves;
            if (g.last_wave_double) {
                ++doubles;
                EXPECT_FALSE(was) << "two double waves in a row";
            }
        }
        return std::pair{doubles, obstacle_waves};
    };
    g.speed = 900;
    g.phase_clock = 20;
    g.intensity = 0.8;
    g.distance = 150; // within the first 200 m
    EXPECT_EQ(roll(500).first, 0);
    g.distance = 1000;
    g.intensity = 0.32;
    EXPECT_EQ(roll(500).first, 0);
    g.intensity = 0.8;
    g.phase_clock = 30; // relief
    EXPECT_EQ(roll(500).first, 0);
    g.phase_clock = 20;
    g.speed = 1974;
    EXPECT_EQ(roll(500).first, 0);
    g.speed = 900;
    auto [doubles, waves] = roll(6000);
    // After a single, 74 % are double; never two in a row: doubles / waves = 0.74 / 1.74.
    EXPECT_NEAR(double(doubles) / waves, 0.74 / 1.74, 0.03);
}

// Many thousands of waves from one seed: the shares the rules promise.
TEST(WaveShares, ManyWavesShowTheStatedShares) {
    HarnessOptions options;
    options.seed = 20251230;
    GameHarness h(options);
    h.start_run();
    Game& g = h.game();
    g.state = Game::State::PAUSED; // nothing moves; waves are rolled by hand
    g.speed = 705.6;
    g.distance = 100;
    std::map<std::string, int> kinds;
    int lines = 0, bonuses = 0, obstacles = 0, blocked_lanes = 0, relief_lines = 0, relief_obstacles = 0;
    auto roll = [&](bool relief) {
        g.phase_clock = relief ? 30 : 10;
        g._clear_props();
        g.run().waves.spawn_accumulator = 1e9;
        g._try_spawn();
        std::map<int, const Prop*> first; // the lowest prop of each lane is the one the wave drew
        bool pickup = false, bonus = false;
        for (auto& hp : g.props) {
            const Prop* p = hp.get();
            if (p->kind == Prop::Kind::SUPPLI) pickup = true;
            else if (p->is_pickup()) bonus = true;
            else if (!first.count(p->lane) || p->position.y > first[p->lane]->position.y) first[p->lane] = p;
        }
        if (relief) {
            relief_lines += pickup;
            relief_obstacles += !first.empty();
            EXPECT_FALSE(bonus);
            return;
        }
        lines += pickup;
        bonuses += bonus;
        if (first.empty()) return;
        ++obstacles;
        for (auto& [lane, p] : first) {
            ++blocked_lanes;
            static const char* NAMES[] = {"car", "scooter", "bus", "police", "van", "roadworks", "pothole", "oil"};
            kinds[NAMES[int(p->kind)]]++;
        }
    };
    const int N = 30000;
    for (int i = 0; i < N; ++i) {
        roll(false);
        if (i % 500 == 0) h.step(); // frees what was cleared
    }
    for (int i = 0; i < 6000; ++i) {
        roll(true);
        if (i % 500 == 0) h.step();
    }
    // A wave is either of the three here (corridors are clear, so nothing is skipped or parked).
    EXPECT_EQ(lines + bonuses + obstacles, N);
    auto near = [](double got, double want, double n) {
        double sd = std::sqrt(want * (1 - want) / n);
        EXPECT_NEAR(got, want, 4.5 * sd) << "want " << want;
    };
    near(double(lines) / N, 0.13, N);
    near(double(bonuses) / N, 0.07, N);
    near(double(obstacles) / N, 0.80, N);
    const double B = blocked_lanes;
    near(kinds["car"] / B, 0.368, B);
    near(kinds["scooter"] / B, 0.0368, B);
    near(kinds["bus"] / B, 0.0368, B);
    near(kinds["van"] / B, 0.0184, B);
    near(kinds["roadworks"] / B, 0.24, B);
    near(kinds["pothole"] / B, 0.15, B);
    near(kinds["oil"] / B, 0.15, B);
    EXPECT_EQ(kinds["police"], 0);
    near(double(relief_lines) / 6000, 0.55, 6000);
    EXPECT_EQ(relief_lines + relief_obstacles, 6000);
}

TEST_F(Waves, PizzeriaOpensWithFourSuppliInTheRidersLane) {
    // The run start laid them; the fixture cleared them, so open again.
    g._open_pizzeria();
    ASSERT_EQ(g.props.size(), 4u);
    const double ys[] = {864, 664, 464, 264};
    for (int i = 0; i < 4; ++i) {
        Prop* p = g.props[i].get();
        EXPECT_EQ(p->kind, K::SUPPLI);
        EXPECT_EQ(p->lane, g.lane);
        EXPECT_DOUBLE_EQ(p->position.y, ys[i]);
        EXPECT_NE(p->_aura.get(), nullptr); // the glow breathes
    }
}

TEST_F(Waves, FirstWaveComesAfterSixHundredPixelsPlusAGap) {
    g._start_run(); // a fresh run: accumulator at −600
    EXPECT_DOUBLE_EQ(g.run().waves.spawn_accumulator, -600);
    EXPECT_EQ(g.props.size(), 4u);
    int frames = 0;
    while (g.run().waves.spawn_accumulator < 0 || g.run().waves.spawn_accumulator > 1) {
        h.step();
        ++frames;
        if (g.run().waves.spawn_accumulator < 1 && g.run().waves.spawn_accumulator >= 0) break;
        ASSERT_LT(frames, 600);
    }
    // Travelled about 600 + 1004.9 px at ~700 px/s: between 2.0 and 2.6 s.
    EXPECT_GT(frames, 110);
    EXPECT_LT(frames, 160);
}

} // namespace
} // namespace zelmor::testing
