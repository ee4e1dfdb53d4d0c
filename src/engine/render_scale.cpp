#include "engine/render_scale.hpp"

#include <algorithm>

namespace eng {

double RenderScaleChooser::add_second(double p99_ms) {
    if (p99_ms > BUDGET_MS) {
        scale_ = std::max(LOWEST, scale_ - STEP);
        roomy_seconds_ = 0;
        return scale_;
    }
    const double up = std::min(1.0, scale_ + STEP);
    const double grown = p99_ms * (up * up) / (scale_ * scale_);
    if (up > scale_ && grown < ROOM * BUDGET_MS) {
        if (++roomy_seconds_ >= RAISE_AFTER) {
            scale_ = up;
            roomy_seconds_ = 0;
        }
    } else {
        roomy_seconds_ = 0;
    }
    return scale_;
}

} // namespace eng
