// Time a frame loop did not get to run, given back to the game as frames it really plays. A
// browser gives a hidden tab (another tab, a phone locked) no animation frames at all; the first
// frame back plays at most MAX_FRAME_TIME, like any stall, and the rest is owed. The frames after
// it pay the debt in frames of at most MAX_FRAME_TIME each, over as many animation frames as it
// takes, so the game's clock (a run's recording, a ticket's age) follows the player's again. The
// hidden tab has paused a run by then: the first frame back takes the focus it lost.
#pragma once

#include <algorithm>
#include <utility>

#include "engine/replay.hpp"

namespace eng {

class LostTime {
public:
    // The most that is owed: a tab hidden longer gives back this much (36000 frames), and a run
    // paused so long no longer covers its clock's time, so it is not ranked.
    static constexpr double MOST = 3600.0;

    // An animation frame `real` seconds after the last, while nothing is owed: the time of the
    // frame it plays; what a longer one does not get is owed.
    double frame(double real) {
        if (real <= MAX_FRAME_TIME) return real;
        owed_ = std::min(owed_ + (real - MAX_FRAME_TIME), MOST);
        return MAX_FRAME_TIME;
    }
    // An animation frame while a debt is paid: its own time is owed too. The frames it must give
    // back however long they take, so that the debt shrinks even on a machine too slow for the
    // frames to fit in an animation frame: its own time's, and one more.
    int add(double real) {
        real = std::max(real, 0.0);
        owed_ = std::min(owed_ + real, MOST);
        return static_cast<int>(real / MAX_FRAME_TIME) + 2;
    }
    // A frame's worth of debt is left; less than the shortest frame goes to the next frame.
    bool owing() const { return owed_ >= MIN_FRAME_TIME; }
    // The time of the next frame that pays the debt.
    double next() {
        const double d = std::min(owed_, MAX_FRAME_TIME);
        owed_ -= d;
        return d;
    }
    // Once paid: what is left (under the shortest frame), added to the next frame's time.
    double rest() { return std::exchange(owed_, 0.0); }
    double owed() const { return owed_; }

private:
    double owed_ = 0;
};

} // namespace eng
