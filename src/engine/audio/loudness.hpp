// Loudness as stores and broadcasters measure it (ITU-R BS.1770-4, EBU R128): the K-weighted,
// gated integrated loudness in LUFS and the true peak, 4x oversampled, in dBTP.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace eng {

struct Loudness {
    double integrated_lufs = -70.0; // -70 (the absolute gate) when nothing passes the gates
    double true_peak_dbtp = -200.0;
    double sample_peak_dbfs = -200.0;
    double seconds = 0.0;
};

class LoudnessMeter {
public:
    // One or two channels (a second channel counts with the same weight as the first).
    LoudnessMeter(int rate, int channels);
    void add(const float* interleaved, size_t frames);
    Loudness result() const;

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    static constexpr int PHASES = 4, TAPS = 12; // the oversampler: 4 phases of 12 taps

    int rate_, channels_;
    size_t hop_;         // 100 ms of frames: gating blocks are four hops, overlapping by three
    size_t in_hop_ = 0;  // frames of the current hop so far
    double hop_sum_ = 0; // its K-weighted energy, channels summed
    std::vector<double> hops_;
    std::array<std::array<Biquad, 2>, 2> weighting_{};
    std::array<double, PHASES * TAPS> taps_{};
    std::array<std::array<double, TAPS>, 2> history_{};
    size_t frames_ = 0;
    double peak_ = 0, true_peak_ = 0;
};

// The figures of a whole clip.
Loudness measure_loudness(const AudioClip& clip);

} // namespace eng
