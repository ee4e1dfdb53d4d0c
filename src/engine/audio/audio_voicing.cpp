#include "engine/detail/audio_voicing.hpp"

#include <cmath>

namespace eng::detail {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double BUTTERWORTH_Q = 0.70710678;
constexpr float SQUARING = 5.0f;
} // namespace

// Second-order Butterworth sections, from the bilinear transform (as in the common cookbook).
BassVoicing::Biquad BassVoicing::_low_pass(double hz, int rate) {
    const double w = 2 * PI * hz / rate, alpha = std::sin(w) / (2 * BUTTERWORTH_Q), c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad q;
    q.b0 = static_cast<float>((1 - c) / 2 / a0);
    q.b1 = static_cast<float>((1 - c) / a0);
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2 * c / a0);
    q.a2 = static_cast<float>((1 - alpha) / a0);
    return q;
}

BassVoicing::Biquad BassVoicing::_high_pass(double hz, int rate) {
    const double w = 2 * PI * hz / rate, alpha = std::sin(w) / (2 * BUTTERWORTH_Q), c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad q;
    q.b0 = static_cast<float>((1 + c) / 2 / a0);
    q.b1 = static_cast<float>(-(1 + c) / a0);
    q.b2 = q.b0;
    q.a1 = static_cast<float>(-2 * c / a0);
    q.a2 = static_cast<float>((1 - alpha) / a0);
    return q;
}

void BassVoicing::configure(int rate) {
    attack_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.004 * rate)));
    release_ = static_cast<float>(1.0 - std::exp(-1.0 / (0.06 * rate)));
    for (Side& s : sides_) {
        s.band = _low_pass(LOW_BAND_HZ, rate);
        s.above[0] = s.above[1] = _high_pass(HARMONICS_FROM_HZ, rate);
        s.below = _low_pass(HARMONICS_TO_HZ, rate);
    }
}

void BassVoicing::set(float cut, float harmonics) {
    cut_ = cut;
    harmonics_ = harmonics;
}

void BassVoicing::process(float* s, int frames) {
    if (!active()) return;
    for (int f = 0; f < frames; ++f)
        for (int ch = 0; ch < 2; ++ch) {
            Side& side = sides_[ch];
            float& x = s[2 * f + ch];
            const float low = side.band.run(x);
            // The band squared off at its own level (a follower of its size), a wave of the same
            // pitches with their odd harmonics, three, five, seven times up: the size stays the
            // band's, loud bass makes loud harmonics and quiet bass quiet ones.
            const float size = std::fabs(low);
            side.envelope += (size - side.envelope) * (size > side.envelope ? attack_ : release_);
            const float squared = side.envelope * std::tanh(SQUARING * low / (side.envelope + 1e-5f));
            const float harmonic = side.below.run(side.above[1].run(side.above[0].run(squared)));
            x += -cut_ * low + harmonics_ * harmonic;
        }
}

} // namespace eng::detail
