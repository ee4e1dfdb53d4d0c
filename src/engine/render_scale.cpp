#include "engine/render_scale.hpp"

#include <algorithm>

namespace eng {

double RenderScaleChooser::add_second(double p99_ms) {
    _choose(p99_ms);
    const bool toward = low_detail_ ? scale_ >= FULL_DETAIL_FROM : scale_ <= LOWEST;
    detail_seconds_ = toward ? detail_seconds_ + 1 : 0;
    if (detail_seconds_ >= LOW_DETAIL_AFTER) {
        low_detail_ = !low_detail_;
        detail_seconds_ = 0;
    }
    return scale_;
}

void RenderScaleChooser::_choose(double p99_ms) {
    if (p99_ms > BUDGET_MS) {
        if (since_raise_ >= 0) try_wait_ = std::min(LONGEST_WAIT, try_wait_ * 2); // the raise did not hold
        since_raise_ = -1;
        if (nearest_) scale_ = std::max(COARSEST, scale_ - STEP);
        else if (scale_ <= LOWEST) nearest_ = true;
        else scale_ = std::max(LOWEST, scale_ - STEP);
        roomy_seconds_ = forecast_seconds_ = 0;
        return;
    }
    if (since_raise_ >= 0 && ++since_raise_ >= HOLD) {
        since_raise_ = -1;
        try_wait_ = TRY_AFTER;
    }
    // A step up: the next scale, but at the lowest, sampled nearest, smooth sampling again there.
    const bool to_smooth = nearest_ && scale_ >= LOWEST;
    const double up = to_smooth ? scale_ : std::min(1.0, scale_ + STEP);
    const bool at_top = !nearest_ && up <= scale_;
    if (at_top || p99_ms >= ROOM * BUDGET_MS) {
        roomy_seconds_ = forecast_seconds_ = 0;
        return;
    }
    ++roomy_seconds_;
    const double grown = p99_ms * (up * up) / (scale_ * scale_);
    forecast_seconds_ = grown < ROOM * BUDGET_MS && !to_smooth ? forecast_seconds_ + 1 : 0;
    if (forecast_seconds_ >= RAISE_AFTER || roomy_seconds_ >= try_wait_) {
        if (to_smooth) nearest_ = false;
        scale_ = up;
        roomy_seconds_ = forecast_seconds_ = 0;
        since_raise_ = 0;
    }
}

} // namespace eng
