// The render scale's automatic choice, from sequences of per-second 99th percentiles (ms).
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/render_scale.hpp"

using C = eng::RenderScaleChooser;

namespace {

// Runs of seconds: how many seconds at which p99, in turn.
using Seconds = std::vector<std::pair<int, double>>;

C chooser_after(const Seconds& seconds) {
    C chooser;
    for (const auto& [n, p99] : seconds)
        for (int i = 0; i < n; ++i) chooser.add_second(p99);
    return chooser;
}

// A machine whose frame costs `cost(scale, nearest, second)` ms at p99, played for `seconds`
// seconds: what the choice did.
struct Played {
    int changes_after_20s = 0;
    int seconds_over = 0;
    int seconds_below_coarse = 0;
    std::vector<double> scales; // after each second
};

Played play(int seconds, const std::function<double(double, bool, int)>& cost) {
    C chooser;
    Played p;
    for (int second = 0; second < seconds; ++second) {
        const double before = chooser.scale();
        const bool nearest_before = chooser.nearest();
        const double p99 = cost(before, nearest_before, second);
        p.seconds_over += p99 > C::BUDGET_MS;
        p.seconds_below_coarse += before < C::COARSE;
        chooser.add_second(p99);
        if (second >= 20 && (chooser.scale() != before || chooser.nearest() != nearest_before)) ++p.changes_after_20s;
        p.scales.push_back(chooser.scale());
    }
    return p;
}

// The same small generator everywhere, so that a noisy machine is the same machine in every run.
struct Noise {
    uint64_t state;
    double next() { // uniform in [0, 1)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    }
};

} // namespace

TEST(RenderScale, ChoiceFromFrameTimes) {
    struct Case {
        const char* what;
        Seconds seconds;
        double scale;
        bool nearest;
    };
    const Case cases[] = {
        {"a machine that keeps up stays at full resolution", {{1, 9}, {1, 12}, {1, 16.6}, {1, 11}}, 1.0, false},
        {"a single busy second changes nothing", {{1, 22}, {1, 9}, {1, 22}, {1, 9}}, 1.0, false},
        {"two seconds over step down once", {{2, 22}}, 0.875, false},
        {"each further second over steps again", {{4, 22}}, 0.625, false},
        {"a second far over steps at once", {{1, 30}}, 0.875, false},
        {"down to the lowest smooth scale", {{4, 40}}, 0.5, false},
        {"then sampled nearest", {{5, 40}}, 0.5, true},
        {"then coarser", {{6, 40}}, 0.375, true},
        // A quarter of the resolution only after a sustained overload at 0.375.
        {"0.375 stays while the overload lasts less than the last resort's wait",
         {{6, 40}, {C::LAST_RESORT_AFTER - 1, 40}},
         0.375,
         true},
        {"a quarter as the last resort", {{6, 40}, {C::LAST_RESORT_AFTER, 40}}, 0.25, true},
        {"the last resort is left after a few seconds of room",
         {{6, 40}, {C::LAST_RESORT_AFTER, 40}, {C::RAISE_AFTER, 12}},
         0.375,
         true},
        // Up: only once a scale is held and has had room with a forecast that keeps it.
        {"room does not raise a scale held too briefly", {{2, 22}, {C::HELD_AT_LEAST - 1, 8}}, 0.875, false},
        {"held long enough with room", {{2, 22}, {C::HELD_AT_LEAST, 8}}, 1.0, false},
        {"a tight second in between restarts the count", {{2, 22}, {4, 8}, {1, 12}, {2, 8}}, 0.875, false},
        // At 0.75 a p99 of 11 ms would be about 15 ms at 0.875: inside the budget but without the
        // margin, so it stays rather than flickering between the two.
        {"no raise that would land near the budget", {{3, 22}, {C::TRY_AFTER - 1, 11}}, 0.75, false},
        {"room without a forecast tries the next scale after a wait", {{3, 22}, {C::TRY_AFTER, 11}}, 0.875, false},
        // Room at the lowest scale sampled nearest tells nothing of what smooth sampling costs.
        {"nearest to smooth only after a try's wait", {{5, 40}, {C::TRY_AFTER - 1, 5}}, 0.5, true},
        {"nearest to smooth after it", {{5, 40}, {C::TRY_AFTER, 5}}, 0.5, false},
    };
    for (const Case& c : cases) {
        const C chooser = chooser_after(c.seconds);
        EXPECT_DOUBLE_EQ(chooser.scale(), c.scale) << c.what;
        EXPECT_EQ(chooser.nearest(), c.nearest) << c.what;
    }
}

TEST(RenderScale, ARaiseThatDoesNotHoldGoesBackAtOnceAndIsTriedEverMoreRarely) {
    // Full resolution fits with room, seven eighths do not, whatever the forecast says: each try
    // costs one second over the budget, and the waits between tries double up to the longest.
    struct Case {
        const char* what;
        double fits; // the highest smooth scale with room
    } cases[] = {{"half resolution has room", 0.5}, {"three quarters have room", 0.75}};
    for (const Case& c : cases) {
        std::vector<int> tries;
        int over_after_settling = 0;
        C chooser;
        for (int second = 0; second < 1200; ++second) {
            const double before = chooser.scale();
            // Room enough for any forecast below, well over the budget above.
            const double p99 = before <= c.fits ? 4.0 : 20.0;
            if (second > 10) over_after_settling += p99 > C::BUDGET_MS;
            chooser.add_second(p99);
            if (chooser.scale() > before) tries.push_back(second);
            if (before > c.fits && p99 > C::BUDGET_MS && second > 10) {
                EXPECT_DOUBLE_EQ(chooser.scale(), c.fits) << c.what << ": back at once, second " << second;
            }
        }
        ASSERT_GE(tries.size(), 5u) << c.what;
        std::vector<int> waits;
        for (size_t i = 1; i < tries.size(); ++i) waits.push_back(tries[i] - tries[i - 1] - 1);
        EXPECT_EQ(waits.front(), 2 * C::TRY_AFTER) << c.what;
        EXPECT_EQ(waits.back(), C::LONGEST_WAIT) << c.what;
        for (size_t i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]) << c.what;
        EXPECT_LE(over_after_settling, int(tries.size())) << c.what;
    }
}

TEST(RenderScale, SettlesOnMachinesOfEveryKind) {
    // Machines as cost models: the p99 of a second at a scale (the pixels' share of the frame
    // grows with the scale's square), some with a load of their own that comes and goes. Once
    // settled, a few changes a minute at most, and the last resort only where nothing else fits.
    struct Case {
        const char* what;
        std::function<double(double, bool, int)> cost;
        int most_changes_a_minute;
        bool may_need_last_resort;
    };
    Noise noise{7};
    const auto pixels = [](double scale, bool nearest) { return scale * scale * (nearest ? 0.7 : 1.0); };
    const Case cases[] = {
        {"fits at full resolution", [&](double s, bool n, int) { return 2 + 10 * pixels(s, n); }, 0, false},
        {"needs three quarters", [&](double s, bool n, int) { return 2 + 24 * pixels(s, n); }, 0, false},
        // The forecast takes the whole frame to grow with the pixels; here more of it does, so a
        // raise the forecast allows goes over the budget again and again.
        {"grows faster than the forecast",
         [&](double s, bool n, int) { return 2 + 34 * pixels(s, n) * (s > 0.5 ? 1.6 : 1.0); }, 1, false},
        {"a noisy load from another program",
         [&](double s, bool n, int) { return (3 + 36 * pixels(s, n)) * (0.7 + 0.8 * noise.next()); }, 2, false},
        {"bursts of load every half minute",
         [&](double s, bool n, int t) { return (2 + 30 * pixels(s, n)) * (t % 30 < 8 ? 1.7 : 1.0); }, 2, false},
        {"overloaded whatever the scale", [&](double s, bool n, int) { return 14 + 30 * pixels(s, n); }, 1, true},
    };
    for (const Case& c : cases) {
        const int minutes = 20;
        const Played p = play(minutes * 60, c.cost);
        EXPECT_LE(p.changes_after_20s, c.most_changes_a_minute * minutes) << c.what;
        if (!c.may_need_last_resort) { EXPECT_EQ(p.seconds_below_coarse, 0) << c.what; }
    }
}

TEST(RenderScale, PicturesGoToLowDetailOnlyOnAMachineThatStaysAtTheLowestScale) {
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

TEST(RenderScale, StartsWhereTheLastLaunchSettledAndMovesOnByTheSameRules) {
    struct Case {
        const char* what;
        double start;
        bool taken;
        Seconds seconds;
        double scale;
        bool nearest;
    };
    const Case cases[] = {
        {"a remembered smooth scale", 0.75, true, {}, 0.75, false},
        {"below the lowest smooth scale it is sampled nearest", 0.375, true, {}, 0.375, true},
        {"the last resort", 0.25, true, {}, 0.25, true},
        {"written with a few digits less", 0.6250000000001, true, {}, 0.625, false},
        {"between two steps: refused, at 1", 0.4, false, {}, 1.0, false},
        {"below the coarsest: refused", 0.125, false, {}, 1.0, false},
        {"above 1: refused", 1.125, false, {}, 1.0, false},
        {"negative: refused", -0.375, false, {}, 1.0, false},
        {"not a number: refused", std::nan(""), false, {}, 1.0, false},
        {"the last resort still waits its time from there", 0.375, true, {{1, 22}, {1, 22}}, 0.375, true},
        {"a raise waits for the hold as after any change", 0.75, true, {{C::HELD_AT_LEAST - 1, 5}}, 0.75, false},
        {"and then comes", 0.75, true, {{C::HELD_AT_LEAST, 5}}, 0.875, false},
        {"a machine now faster leaves the last resort soon", 0.25, true, {{C::RAISE_AFTER, 12}}, 0.375, true},
        {"a machine now slower goes on down", 0.75, true, {{2, 22}}, 0.625, false},
    };
    for (const Case& c : cases) {
        C chooser;
        EXPECT_EQ(chooser.start_at(c.start), c.taken) << c.what;
        for (const auto& [n, p99] : c.seconds)
            for (int i = 0; i < n; ++i) chooser.add_second(p99);
        EXPECT_DOUBLE_EQ(chooser.scale(), c.scale) << c.what;
        EXPECT_EQ(chooser.nearest(), c.nearest) << c.what;
    }
}

TEST(RenderScale, SettledOnlyOnceHeldAndNotOnTrial) {
    C chooser;
    for (int i = 0; i < C::SETTLED_AFTER - 1; ++i) chooser.add_second(12);
    EXPECT_FALSE(chooser.settled());
    chooser.add_second(12);
    EXPECT_TRUE(chooser.settled()) << "held at 1";
    chooser.add_second(40);
    EXPECT_FALSE(chooser.settled()) << "just stepped down";
}
