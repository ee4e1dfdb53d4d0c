// The render scale's automatic choice, from sequences of per-second 99th percentiles (ms).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/render_scale.hpp"

TEST(RenderScale, ChoiceFromFrameTimes) {
    struct Case {
        const char* what;
        std::vector<double> p99s;
        double settles_at;
    };
    const Case cases[] = {
        {"a machine that keeps up stays at full resolution", {9, 12, 16, 16.6, 11, 14}, 1.0},
        {"over budget: one step down per second", {25, 25}, 0.75},
        {"never below a quarter", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, 0.25},
        {"room for three seconds raises one step", {20, 8, 8, 8}, 1.0},
        {"two roomy seconds are not enough", {20, 8, 8}, 0.875},
        {"a tight second in between restarts the wait", {20, 8, 8, 12, 8, 8}, 0.875},
        // At 0.75 a p99 of 11 ms would be about 15 ms at 0.875: inside the budget but without the
        // margin, so it stays rather than flickering between the two.
        {"no raise that would land near the budget", {20, 20, 11, 11, 11, 11, 11, 11}, 0.75},
        // Room without such a forecast: the next scale is tried after ten seconds, and kept while
        // it fits (here it fits without room: it goes no further).
        {"nine seconds of room without a forecast", {20, 11, 11, 11, 11, 11, 11, 11, 11, 11}, 0.875},
        {"ten seconds of room without a forecast", {20, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}, 1.0},
        {"a try that fits is kept",
         {20, 20, 20, 20, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 14, 14, 14, 14, 14, 14},
         0.625},
    };
    for (const Case& c : cases) {
        eng::RenderScaleChooser chooser;
        for (double p : c.p99s) chooser.add_second(p);
        EXPECT_DOUBLE_EQ(chooser.scale(), c.settles_at) << c.what;
    }
}

TEST(RenderScale, SettlesInsteadOfFlickering) {
    // A machine where full resolution costs 24 ms and the cost follows the pixels filled: the
    // choice goes down to a scale that fits and stays there.
    eng::RenderScaleChooser chooser;
    std::vector<double> scales;
    for (int second = 0; second < 60; ++second) {
        const double s = chooser.scale();
        scales.push_back(chooser.add_second(24.0 * s * s));
    }
    EXPECT_DOUBLE_EQ(scales.back(), 0.75);
    for (size_t i = 5; i < scales.size(); ++i) EXPECT_DOUBLE_EQ(scales[i], scales.back()) << "second " << i;
}

TEST(RenderScale, ATryThatDoesNotHoldComesEverMoreRarely) {
    // One step has room, the next one up is over the budget: each try costs a second over it, and
    // the waits between tries double up to the longest.
    using C = eng::RenderScaleChooser;
    // Steps from the bottom: the scales sampled nearest, from the coarsest to the lowest, then
    // the scales sampled smoothly.
    auto step = [](const C& c) {
        const int nearest_steps = int((C::LOWEST - C::COARSEST) / C::STEP + 0.5) + 1;
        return c.nearest() ? int((c.scale() - C::COARSEST) / C::STEP + 0.5)
                           : nearest_steps + int((c.scale() - C::LOWEST) / C::STEP + 0.5);
    };
    struct Case {
        const char* what;
        int fits;     // the highest step with room
        int way_down; // seconds over the budget on the way down to it from full resolution
    } cases[] = {{"half resolution has room", 3, 4},
                 {"only nearest sampling has room", 2, 5},
                 {"only the coarsest scale has room", 0, 7}};
    for (const Case& c : cases) {
        C chooser;
        std::vector<int> tries;
        int over = 0;
        for (int second = 0; second < 1000; ++second) {
            const int before = step(chooser);
            const double p99 = before <= c.fits ? 12.0 : 20.0;
            over += p99 > C::BUDGET_MS;
            chooser.add_second(p99);
            if (step(chooser) > before) tries.push_back(second);
        }
        ASSERT_GE(tries.size(), 5u) << c.what;
        std::vector<int> waits;
        for (size_t i = 1; i < tries.size(); ++i) waits.push_back(tries[i] - tries[i - 1] - 1);
        EXPECT_EQ(waits.front(), 2 * C::TRY_AFTER) << c.what;
        EXPECT_EQ(waits.back(), C::LONGEST_WAIT) << c.what;
        for (size_t i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]) << c.what;
        EXPECT_LE(over - c.way_down, int(tries.size())) << c.what;
    }
}

namespace {

// Runs of seconds: how many seconds at which p99, in turn.
using Seconds = std::vector<std::pair<int, double>>;

eng::RenderScaleChooser chooser_after(const Seconds& seconds) {
    eng::RenderScaleChooser chooser;
    for (const auto& [n, p99] : seconds)
        for (int i = 0; i < n; ++i) chooser.add_second(p99);
    return chooser;
}

} // namespace

TEST(RenderScale, StillOverAtTheLowestScaleTheWorldIsSampledNearest) {
    using C = eng::RenderScaleChooser;
    struct Case {
        const char* what;
        Seconds seconds;
        double scale;
        bool nearest;
    };
    const Case cases[] = {
        {"four seconds over reach the lowest scale", {{4, 40}}, 0.5, false},
        {"a fifth samples nearest", {{5, 40}}, 0.5, true},
        // Room then tells nothing of what smooth sampling would cost: it is a try, after its wait.
        {"room for less than a try's wait", {{5, 40}, {C::TRY_AFTER - 1, 5}}, 0.5, true},
        {"room for a try's wait", {{5, 40}, {C::TRY_AFTER, 5}}, 0.5, false},
        {"then the scales as before", {{5, 40}, {C::TRY_AFTER, 5}, {C::RAISE_AFTER, 5}}, 0.625, false},
        {"still over: coarser, sampled nearest", {{6, 40}}, 0.375, true},
        {"down to a quarter", {{9, 40}}, 0.25, true},
        // Nearest sampling's own scales go up by the same forecast as the smooth ones.
        {"room at a quarter", {{7, 40}, {C::RAISE_AFTER, 5}}, 0.375, true},
        {"up to the lowest", {{7, 40}, {2 * C::RAISE_AFTER, 5}}, 0.5, true},
        {"room without such a forecast waits for a try", {{7, 40}, {C::TRY_AFTER - 1, 10}}, 0.25, true},
    };
    for (const Case& c : cases) {
        const C chooser = chooser_after(c.seconds);
        EXPECT_DOUBLE_EQ(chooser.scale(), c.scale) << c.what;
        EXPECT_EQ(chooser.nearest(), c.nearest) << c.what;
    }
}

TEST(RenderScale, PicturesGoToLowDetailOnlyOnAMachineThatStaysAtTheLowestScale) {
    using C = eng::RenderScaleChooser;
    struct Case {
        const char* what;
        Seconds seconds;
        bool low;
    };
    const Case cases[] = {
        {"a busy stretch that takes the scale down for a while", {{4, 40}, {C::LOW_DETAIL_AFTER - 2, 14}}, false},
        {"a machine that needs the lowest scale", {{4, 40}, {C::LOW_DETAIL_AFTER, 14}}, true},
        {"a few seconds back up do not restore it", {{4, 40}, {C::LOW_DETAIL_AFTER, 14}, {10, 6}}, true},
        {"staying at 0.75 or more does", {{4, 40}, {C::LOW_DETAIL_AFTER, 14}, {40, 6}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(chooser_after(c.seconds).low_detail(), c.low) << c.what;
}
