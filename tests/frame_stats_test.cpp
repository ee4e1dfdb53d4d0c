// Frame-time telemetry: the per-second summary and its line, from a known sequence of frames.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/frame_stats.hpp"

TEST(FrameStats, QuantilesByNearestRank) {
    struct Case {
        std::vector<double> values;
        double q, expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},           {{7}, 0.99, 7},         {{3, 1, 2}, 0.5, 2},
        {{1, 2, 3, 4}, 0.5, 2}, {{1, 2, 3, 4}, 1.0, 4}, {{4, 3, 2, 1}, 0.0, 1},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.values;
        EXPECT_EQ(eng::FrameStats::quantile(v, c.q), c.expected) << c.values.size() << " values, q " << c.q;
    }
    // 99 quick frames and one hitch: the hitch is the worst and the 100th percentile, not the 99th.
    std::vector<double> frames(99, 8.0);
    frames.push_back(40.0);
    EXPECT_EQ(eng::FrameStats::quantile(frames, 0.99), 8.0);
}

TEST(FrameStats, OneLinePerSecondOfRealTime) {
    eng::FrameStats stats;
    double now = 0;
    std::vector<std::string> lines;
    // Two seconds of 10 ms frames with one 50 ms hitch in the second one.
    for (int i = 0; i < 200 && lines.size() < 2; ++i) {
        const double wall = i == 150 ? 50.0 : 10.0;
        now += wall;
        if (stats.add({wall, 0.25, 0.5, 1.5}, now, 0.75, [] { return 123.4; })) lines.push_back(stats.last().line());
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "t=1 fps=100 p50=10.0 p99=10.0 max=10.0 step=0.2 walk=0.5 submit=1.5 scale=0.75 mem=123 over=0");
    // The hitch ends the second four frames early and is its worst frame.
    EXPECT_EQ(lines[1], "t=2 fps=96 p50=10.0 p99=50.0 max=50.0 step=0.2 walk=0.5 submit=1.5 scale=0.75 mem=123 over=1");
}

TEST(FrameStats, TheSceneQuantileLeavesOutFramesThatPreparedPicturesForLater) {
    // A second of 10 ms frames, two of them 40 ms bakes; then a second of bakes alone.
    eng::FrameStats stats;
    double now = 0;
    std::vector<eng::FrameSecond> seconds;
    for (int i = 0; i < 300 && seconds.size() < 2; ++i) {
        const bool bake = i == 30 || i == 60 || !seconds.empty();
        const double wall = bake ? 40.0 : 10.0;
        now += wall;
        eng::FrameTimes f{wall, 0, 0, 0, wall, bake};
        if (stats.add(f, now, 1, nullptr)) seconds.push_back(stats.last());
    }
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_EQ(seconds[0].busy_p99, 40.0);
    EXPECT_EQ(seconds[0].scene_p99, 10.0);
    EXPECT_EQ(seconds[1].scene_p99, 40.0) << "every frame a bake: all of them are the measure";
}

TEST(FrameStats, AFrameThatComesLateCountsItsIntervalAsWork) {
    struct Case {
        double interval_ms, work_ms;
    };
    const Case cases[] = {
        {16.7, 0},                          // on the beat
        {20.0, 0},                          // a display's own jitter
        {21.0, 21},                         // the beat missed: the drawing outran it
        {33.4, 33.4}, {249, 249}, {250, 0}, // a pause (a hidden tab), not work
        {5000, 0},    {-3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::late_frame_work_ms(c.interval_ms), c.work_ms) << c.interval_ms << " ms";
}
