#include "engine/render_scale.hpp"

#include <algorithm>
#include <cmath>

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

bool RenderScaleChooser::is_step(double scale) {
    if (!(scale >= COARSEST && scale <= 1.0)) return false; // NaN too
    const double steps = (scale - COARSEST) / STEP;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

bool RenderScaleChooser::start_at(double scale) {
    if (!is_step(scale)) return false;
    const double s = COARSEST + std::round((scale - COARSEST) / STEP) * STEP;
    _go({s, s < LOWEST});
    return true;
}

RenderScaleChooser::Step RenderScaleChooser::_below(Step s) {
    if (s.nearest) return {std::max(COARSEST, s.scale - STEP), true};
    if (s.scale <= LOWEST) return {s.scale, true};
    return {std::max(LOWEST, s.scale - STEP), false};
}

RenderScaleChooser::Step RenderScaleChooser::_above(Step s) {
    if (s.nearest && s.scale >= LOWEST) return {s.scale, false};
    return {std::min(1.0, s.scale + STEP), s.nearest};
}

void RenderScaleChooser::_go(Step to) {
    scale_ = to.scale;
    nearest_ = to.nearest;
    held_ = roomy_seconds_ = forecast_seconds_ = 0;
}

void RenderScaleChooser::_choose(double p99_ms) {
    const Step here{scale_, nearest_};
    ++held_;
    if (p99_ms > BUDGET_MS) {
        ++over_seconds_;
        roomy_seconds_ = forecast_seconds_ = 0;
        if (since_raise_ >= 0) {
            // The raise did not hold: back to the step below, which was known to fit.
            since_raise_ = -1;
            try_wait_ = std::min(LONGEST_WAIT, try_wait_ * 2);
            failed_ = true;
            failed_step_ = here;
            _go(_below(here));
            over_seconds_ = 0;
            return;
        }
        const Step down = _below(here);
        if (down == here) return;
        const bool last_resort = down.scale < COARSE;
        // The seconds over in a row go on counting across the steps down an overload takes;
        // the last resort counts those at this scale.
        const bool missed = last_resort ? std::min(over_seconds_, held_) >= LAST_RESORT_AFTER
                                        : over_seconds_ >= DOWN_AFTER || p99_ms > FAR_OVER * BUDGET_MS;
        if (missed) _go(down);
        return;
    }
    over_seconds_ = 0;
    if (since_raise_ >= 0 && ++since_raise_ >= HOLD) {
        since_raise_ = -1;
        try_wait_ = TRY_AFTER;
        if (failed_ && failed_step_ == here) failed_ = false;
    }
    const Step up = _above(here);
    if (up == here || p99_ms >= ROOM * BUDGET_MS) {
        roomy_seconds_ = forecast_seconds_ = 0;
        return;
    }
    ++roomy_seconds_;
    const bool to_smooth = here.nearest && !up.nearest;
    const double grown = p99_ms * (up.scale * up.scale) / (scale_ * scale_);
    forecast_seconds_ = grown < ROOM * BUDGET_MS && !to_smooth ? forecast_seconds_ + 1 : 0;
    const bool failed_up = failed_ && failed_step_ == up;
    // The last resort is left at the first chance: room for RAISE_AFTER seconds is enough (unless
    // that very try failed, then after its wait).
    const bool leave_last_resort = scale_ < COARSE && roomy_seconds_ >= (failed_up ? try_wait_ : RAISE_AFTER);
    const bool by_forecast = forecast_seconds_ >= RAISE_AFTER && !failed_up;
    const bool by_try = roomy_seconds_ >= try_wait_;
    if (leave_last_resort || (held_ >= HELD_AT_LEAST && (by_forecast || by_try))) {
        _go(up);
        since_raise_ = 0;
    }
}

} // namespace eng
