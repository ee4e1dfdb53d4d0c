// The master bus's peak limiter: looks 1.5 ms ahead so that no sample leaves above the ceiling,
// pulls the gain down smoothly before a peak and lets it back up over about 60 ms. Below the
// ceiling it only delays the sound. Internal to the mixer.
#pragma once

#include <cstddef>
#include <vector>

namespace eng::detail {

class PeakLimiter {
public:
    // A ceiling of -1.5 dBFS keeps true peaks (between the samples) at or under -1 dBTP.
    static constexpr float CEILING = 0.8414f;
    static constexpr double LOOKAHEAD_SECONDS = 0.0015, RELEASE_SECONDS = 0.06;

    void configure(int rate);
    // Limits interleaved stereo in place; the output lags the input by latency() frames.
    void process(float* stereo, int frames);
    int latency() const { return length_ - 1; }

private:
    int length_ = 1;              // lookahead window, frames
    float release_ = 0.0f;        // per-frame recovery toward unity
    std::vector<float> delay_;    // the last length_ frames of input (stereo)
    std::vector<float> wanted_;   // the gain each of those frames needs
    std::vector<float> released_; // the recovering gain, for the box average
    size_t at_ = 0;
    float gain_ = 1.0f;
    double sum_ = 0.0;
};

} // namespace eng::detail
