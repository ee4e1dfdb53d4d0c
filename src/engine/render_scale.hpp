// The render scale's automatic choice: the world is drawn at a scale below 1 when the frames'
// 99th percentile runs over the budget, and back up when there is room, with a gap between the
// two thresholds and a wait before raising so that it settles instead of flickering. Below the
// lowest scale come the world sampled nearest (see Renderer::set_world_nearest) at that scale,
// then at coarser scales down to COARSEST.
#pragma once

namespace eng {

class RenderScaleChooser {
public:
    static constexpr double BUDGET_MS = 1000.0 / 60.0;
    static constexpr double LOWEST = 0.5; // of smooth sampling, and of --render-scale
    static constexpr double STEP = 0.125;
    // Sampled nearest, the world goes down to a quarter of the view's resolution: on two cores of
    // a software driver a busy frame needs it (its pixels are a sixteenth of the view's).
    static constexpr double COARSEST = 0.25;
    // A second has room when its p99 is under ROOM of the budget.
    static constexpr double ROOM = 0.75;
    // Lower as soon as a second's p99 is over the budget. Raise after RAISE_AFTER seconds in a row
    // with room when the p99 would keep that room at the next scale up even if the whole frame
    // grew with the pixels (with their square). Part of a frame does not grow with them, so with
    // room but no such forecast the next scale is tried after TRY_AFTER seconds; a try that is
    // back down within HOLD seconds doubles that wait (up to LONGEST_WAIT), one that holds resets
    // it. The steps below the lowest scale are nearest sampling's, with the same forecast, and
    // the step from nearest sampling back to smooth at the lowest scale is always such a try:
    // what smooth sampling costs does not follow the pixels.
    static constexpr int RAISE_AFTER = 3;
    static constexpr int TRY_AFTER = 10;
    static constexpr int LONGEST_WAIT = 160;
    static constexpr int HOLD = 5;

    // Large pictures of the world are made at half their detail on a machine that needs the
    // lowest scale (see Renderer::world_picture_detail): once the scale has stayed there for
    // LOW_DETAIL_AFTER seconds in a row, until it has stayed at FULL_DETAIL_FROM or above as long.
    // A busy stretch that takes the scale down for a few seconds makes no picture again.
    static constexpr int LOW_DETAIL_AFTER = 20;
    static constexpr double FULL_DETAIL_FROM = 0.75;

    // One second's 99th percentile of the frames' work, in ms; returns the scale to draw at.
    double add_second(double p99_ms);
    double scale() const { return scale_; }
    // The world sampled nearest: still over the budget at the lowest scale, and at any scale
    // below it.
    bool nearest() const { return nearest_; }
    bool low_detail() const { return low_detail_; }

private:
    double scale_ = 1.0;
    bool nearest_ = false;
    int roomy_seconds_ = 0;    // in a row with room
    int forecast_seconds_ = 0; // in a row with room kept at the next scale by the forecast
    int try_wait_ = TRY_AFTER;
    int since_raise_ = -1; // seconds since the last raise while it is on trial, else -1
    bool low_detail_ = false;
    int detail_seconds_ = 0; // in a row at the scale that would change low_detail_
    void _choose(double p99_ms);
};

} // namespace eng
