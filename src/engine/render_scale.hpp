// The render scale's automatic choice: the world is drawn at a scale below 1 when the frames'
// 99th percentile runs over the budget, and back up when there is room, with a gap between the
// two thresholds and a wait before raising so that it settles instead of flickering.
#pragma once

namespace eng {

class RenderScaleChooser {
public:
    static constexpr double BUDGET_MS = 1000.0 / 60.0;
    static constexpr double LOWEST = 0.5;
    static constexpr double STEP = 0.125;
    // Lower as soon as a second's p99 is over the budget; raise after RAISE_AFTER seconds in a row
    // whose p99 would still fit the budget at the next scale up (fill rate grows with its square).
    static constexpr double ROOM = 0.75;
    static constexpr int RAISE_AFTER = 3;

    // One second's 99th percentile of the frames' work, in ms; returns the scale to draw at.
    double add_second(double p99_ms);
    double scale() const { return scale_; }

private:
    double scale_ = 1.0;
    int roomy_seconds_ = 0;
};

} // namespace eng
