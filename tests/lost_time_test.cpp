// The time a browser's hidden tab did not run, given back as frames: every one a frame a real run
// may have, adding up to the time that passed, and no more than the bound however long the tab hid.
#include <gtest/gtest.h>

#include "engine/lost_time.hpp"

namespace {

using eng::LostTime;
using eng::MAX_FRAME_TIME;
using eng::MIN_FRAME_TIME;

// Plays `gap` seconds of a hidden tab, then animation frames of `step` until the debt is paid, each
// giving back as few frames as it must (a machine too slow for more); what the game got in all, and
// whether every frame was a real run's.
struct Played {
    double seconds = 0;
    bool frames_in_bounds = true;
    int catch_up_frames = 0;
};
Played play_gap(double gap, double step) {
    LostTime lost;
    Played p;
    auto take = [&](double d) {
        p.seconds += d;
        p.frames_in_bounds &= d >= MIN_FRAME_TIME && d <= MAX_FRAME_TIME;
    };
    take(lost.frame(gap));
    double wall = gap;
    while (lost.owing()) {
        const int least = lost.add(step);
        wall += step;
        for (int i = 0; i < least && lost.owing(); ++i, ++p.catch_up_frames) take(lost.next());
    }
    take(lost.frame(0.0167 + lost.rest())); // paid: an ordinary frame, with what was left under a frame
    wall += 0.0167;
    p.seconds -= wall; // what the game's clock falls short of the wall's
    return p;
}

TEST(LostTime, HiddenTimeComesBackAsRealFramesAddingUpToTheClock) {
    struct Case {
        double gap, step;
    } cases[] = {
        {0.0167, 0.0167}, // no gap: nothing owed, the frame as it came
        {0.25, 0.0167},   // a short stall
        {125.3, 0.0167},  // longer than a ticket's lead
        {600.0, 0.008},   // ten minutes, on a 120 Hz display
        {10.0, 0.35},     // animation frames slower than a frame may be: the debt shrinks all the same
    };
    for (const Case& c : cases) {
        const Played p = play_gap(c.gap, c.step);
        EXPECT_NEAR(p.seconds, 0.0, 1e-6) << c.gap;
        EXPECT_TRUE(p.frames_in_bounds) << c.gap;
    }
    EXPECT_EQ(play_gap(0.0167, 0.0167).catch_up_frames, 0);
}

TEST(LostTime, ADayHiddenGivesBackNoMoreThanTheBound) {
    LostTime lost;
    EXPECT_EQ(lost.frame(24 * 3600.0), MAX_FRAME_TIME);
    EXPECT_EQ(lost.owed(), LostTime::MOST);
    lost.add(24 * 3600.0); // hidden again before it was paid
    EXPECT_EQ(lost.owed(), LostTime::MOST);
    int frames = 0;
    while (lost.owing()) {
        lost.next();
        ++frames;
    }
    EXPECT_EQ(frames, int(LostTime::MOST / MAX_FRAME_TIME + 0.5));
}

} // namespace
