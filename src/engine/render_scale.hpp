// The render scale's automatic choice: the world is drawn at a scale below 1 when the frames'
// 99th percentile runs over the budget, and back up when there is room. Every change is seen by
// the player, so the choice is made to settle: a step down only when the budget is missed for
// more than a moment, a step up only with a clear margin and after the scale has been held a
// while, and a step up that did not hold is not tried again soon. Below the lowest scale come the
// world sampled nearest (see Renderer::set_world_nearest) at that scale, then coarser scales.
#pragma once

namespace eng {

class RenderScaleChooser {
public:
    static constexpr double BUDGET_MS = 1000.0 / 60.0;
    static constexpr double LOWEST = 0.5; // of smooth sampling, and of --render-scale
    static constexpr double STEP = 0.125;
    // Sampled nearest, the world goes down to 0.375 in normal play. A quarter of the view's
    // resolution looks like a thumbnail: it is the last resort of a machine that stays over the
    // budget at 0.375 for LAST_RESORT_AFTER seconds in a row, and is left as soon as there is room.
    static constexpr double COARSE = 0.375;
    static constexpr double COARSEST = 0.25;
    static constexpr int LAST_RESORT_AFTER = 10;
    // A second has room when its p99 is under ROOM of the budget.
    static constexpr double ROOM = 0.75;
    // Lower after DOWN_AFTER seconds in a row over the budget, or at once for a second far over it
    // (FAR_OVER of the budget): a single busy second is not worth a visible change.
    static constexpr int DOWN_AFTER = 2;
    static constexpr double FAR_OVER = 1.5;
    // Raise once a scale has been held HELD_AT_LEAST seconds and has had RAISE_AFTER seconds in a
    // row with room, when the p99 would keep that room at the next scale up even if the whole
    // frame grew with the pixels (with their square). Part of a frame does not grow with them, so
    // with room but no such forecast the next scale is tried after TRY_AFTER seconds. A raise
    // that is back over the budget within HOLD seconds (a load that comes and goes as well as a
    // forecast that was wrong) goes straight back down, and that scale is
    // then tried only after a wait that doubles with each failure (up to LONGEST_WAIT), forecast
    // or not; a raise that holds resets the wait. The step from nearest sampling back to smooth
    // at the lowest scale is always such a try: what smooth sampling costs does not follow the
    // pixels.
    static constexpr int HELD_AT_LEAST = 5;
    static constexpr int RAISE_AFTER = 3;
    static constexpr int TRY_AFTER = 10;
    static constexpr int LONGEST_WAIT = 160;
    static constexpr int HOLD = 30;

    // Large pictures of the world are made at half their detail on a machine that needs the
    // lowest scale (see Renderer::world_picture_detail): once the scale has stayed there for
    // LOW_DETAIL_AFTER seconds in a row, until it has stayed at FULL_DETAIL_FROM or above as long.
    // A busy stretch that takes the scale down for a few seconds makes no picture again.
    static constexpr int LOW_DETAIL_AFTER = 20;
    static constexpr double FULL_DETAIL_FROM = 0.75;

    // A launch starts at the scale the last one settled on (kept by the game), free to go up or
    // down from there by the rules above. Only one of the steps is taken, a scale below LOWEST
    // being sampled nearest: false (and the chooser still at 1) for any other value.
    static bool is_step(double scale);
    bool start_at(double scale);
    // The scale settled on: held SETTLED_AFTER seconds, and not a raise still on trial.
    static constexpr int SETTLED_AFTER = 10;
    bool settled() const { return held_ >= SETTLED_AFTER && since_raise_ < 0; }

    // One second's 99th percentile of the frames' work, in ms; returns the scale to draw at.
    double add_second(double p99_ms);
    double scale() const { return scale_; }
    // The world sampled nearest: still over the budget at the lowest scale, and at any scale
    // below it.
    bool nearest() const { return nearest_; }
    bool low_detail() const { return low_detail_; }

private:
    // The steps from the bottom: the scales sampled nearest from COARSEST up to LOWEST, then the
    // smooth ones from LOWEST up to 1.
    struct Step {
        double scale;
        bool nearest;
        bool operator==(const Step&) const = default;
    };
    static Step _below(Step s);
    static Step _above(Step s);

    double scale_ = 1.0;
    bool nearest_ = false;
    int over_seconds_ = 0;     // in a row over the budget
    int roomy_seconds_ = 0;    // in a row with room
    int forecast_seconds_ = 0; // in a row with room kept at the next scale by the forecast
    int held_ = 0;             // seconds at this scale
    int try_wait_ = TRY_AFTER;
    int since_raise_ = -1; // seconds since the last raise while it is on trial, else -1
    bool failed_ = false;  // failed_step_ is a raise that did not hold and waits for try_wait_
    Step failed_step_{};
    bool low_detail_ = false;
    int detail_seconds_ = 0; // in a row at the scale that would change low_detail_
    void _choose(double p99_ms);
    void _go(Step to);
};

} // namespace eng
