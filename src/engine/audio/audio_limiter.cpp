#include "engine/detail/audio_limiter.hpp"

#include <algorithm>
#include <cmath>

namespace eng::detail {

void PeakLimiter::configure(int rate) {
    length_ = std::max(1, static_cast<int>(std::lround(LOOKAHEAD_SECONDS * rate)));
    release_ = static_cast<float>(1.0 - std::exp(-1.0 / (RELEASE_SECONDS * rate)));
    delay_.assign(static_cast<size_t>(length_) * 2, 0.0f);
    wanted_.assign(static_cast<size_t>(length_), 1.0f);
    released_.assign(static_cast<size_t>(length_), 1.0f);
    at_ = 0;
    gain_ = 1.0f;
    sum_ = static_cast<double>(length_);
}

// For the frame leaving the delay line (length_ - 1 frames old) the gain is the average, over the
// window, of a gain that at every step is at most the smallest any frame in the window wants. Each
// frame of that average is therefore low enough for the leaving frame, so it never passes the
// ceiling, and the average turns the steps into ramps as long as the lookahead.
void PeakLimiter::process(float* s, int frames) {
    const size_t n = static_cast<size_t>(length_);
    for (int f = 0; f < frames; ++f) {
        float& l = s[2 * f];
        float& r = s[2 * f + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        wanted_[at_] = peak > CEILING ? CEILING / peak : 1.0f;
        float lowest = 1.0f;
        for (float w : wanted_) lowest = std::min(lowest, w);
        gain_ = std::min(lowest, gain_ + (1.0f - gain_) * release_);
        sum_ += gain_ - released_[at_];
        released_[at_] = gain_;
        // The oldest frame in the line leaves, replaced by the newest.
        const size_t oldest = (at_ + 1) % n;
        const float g = static_cast<float>(sum_ / static_cast<double>(n));
        const float out_l = delay_[2 * oldest] * g, out_r = delay_[2 * oldest + 1] * g;
        delay_[2 * at_] = l;
        delay_[2 * at_ + 1] = r;
        if (n == 1) {
            l *= g;
            r *= g;
        } else {
            l = out_l;
            r = out_r;
        }
        at_ = oldest;
    }
}

} // namespace eng::detail
