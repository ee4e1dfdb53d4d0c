/*
 * Measures how loud audio is and how high it peaks. Each sample takes two routes: an oversampler
 * that catches peaks between samples, and two weighting filters whose squared output is averaged
 * per 100 ms hop. The result gates and averages the stored hops without changing them, so it can
 * be read midway. Filter state, history and the open hop carry over between calls, so the chunks
 * of one stream must arrive in order.
 */
#include "engine/audio/loudness.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math.hpp"

namespace eng {

namespace {

// Amplitude, hence 20 times the logarithm: 0.5 reads about -6 dB. Zero has no logarithm and reads
// -200.
double to_db(double v) { return v > 0 ? 20.0 * std::log10(v) : -200.0; }

} // namespace

LoudnessMeter::LoudnessMeter(int rate, int channels)
    : rate_(std::max(1, rate)), channels_(std::clamp(channels, 1, 2)),
      hop_(std::max<size_t>(1, static_cast<size_t>(std::lround(rate_ * 0.1)))) {
    // The K filter at any rate, from its analogue prototype: a high shelf of about +4 dB above
    // 1.5 kHz (the head), then a high pass at 38 Hz.
    const double fs = rate_;
    {
        const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(PI * f0 / fs), vh = std::pow(10.0, gain_db / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416), a0 = 1.0 + k / q + k * k;
        Biquad shelf;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
        for (auto& ch : weighting_) ch[0] = shelf;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(PI * f0 / fs), a0 = 1.0 + k / q + k * k;
        Biquad pass;
        // These sum to zero, so a constant offset adds nothing to the loudness once the filter
        // settles.
        pass.b0 = 1.0;
        pass.b1 = -2.0;
        pass.b2 = 1.0;
        pass.a1 = 2.0 * (k * k - 1.0) / a0;
        pass.a2 = (1.0 - k / q + k * k) / a0;
        for (auto& ch : weighting_) ch[1] = pass;
    }
    // The oversampler: a windowed sinc at the original Nyquist, split into four phases, each
    // normalised to unit gain so a steady level reads the same at every phase.
    auto& h = taps_;
    const double centre = (PHASES * TAPS - 1) / 2.0;
    for (int n = 0; n < PHASES * TAPS; ++n) {
        const double x = (n - centre) / PHASES;
        // With 48 taps the centre is 23.5 and x is never zero; the guard matters if the count
        // becomes odd.
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(PI * x) / (PI * x);
        const double w = 0.42 + 0.5 * std::cos(PI * (n - centre) / (centre + 1)) +
                         0.08 * std::cos(2 * PI * (n - centre) / (centre + 1)); // Blackman
        h[static_cast<size_t>(n)] = sinc * w;
    }
    for (int p = 0; p < PHASES; ++p) {
        double sum = 0;
        for (int k = 0; k < TAPS; ++k) sum += h[static_cast<size_t>(k * PHASES + p)];
        for (int k = 0; k < TAPS; ++k) h[static_cast<size_t>(k * PHASES + p)] /= sum;
    }
}

void LoudnessMeter::add(const float* in, size_t frames) {
    const auto& h = taps_;
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels_; ++c) {
            const double x = in[f * static_cast<size_t>(channels_) + static_cast<size_t>(c)];
            peak_ = std::max(peak_, std::fabs(x));
            auto& hist = history_[static_cast<size_t>(c)];
            // Makes room for the newest sample at index 0. The ranges overlap: a forward copy
            // would spread one value over the whole history.
            std::copy_backward(hist.begin(), hist.end() - 1, hist.end());
            hist[0] = x;
            for (int p = 0; p < PHASES; ++p) {
                double y = 0;
                for (int k = 0; k < TAPS; ++k)
                    y += hist[static_cast<size_t>(k)] * h[static_cast<size_t>(k * PHASES + p)];
                true_peak_ = std::max(true_peak_, std::fabs(y));
            }
            auto& kw = weighting_[static_cast<size_t>(c)];
            const double z = kw[1].run(kw[0].run(x));
            hop_sum_ += z * z;
        }
        // Counted in frames, so all channels are in before the hop closes. Dividing by frames, not
        // samples, makes the same signal on two channels read about 3 dB above one. An unfinished
        // last hop stays out of the loudness.
        if (++in_hop_ == hop_) {
            hops_.push_back(hop_sum_ / static_cast<double>(hop_));
            hop_sum_ = 0;
            in_hop_ = 0;
        }
    }
    frames_ += frames;
}

Loudness LoudnessMeter::result() const {
    Loudness r;
    r.seconds = static_cast<double>(frames_) / rate_;
    r.sample_peak_dbfs = to_db(peak_);
    // The phases fall between the input samples, so their highest value can be below the plain
    // peak.
    r.true_peak_dbtp = to_db(std::max(peak_, true_peak_));
    // Blocks of 400 ms every 100 ms: the mean power of four consecutive hops.
    std::vector<double> blocks;
    // Seven hops give four blocks; fewer than four hops give none, and the loudness keeps its
    // default of -70.
    for (size_t i = 0; i + 4 <= hops_.size(); ++i)
        blocks.push_back((hops_[i] + hops_[i + 1] + hops_[i + 2] + hops_[i + 3]) / 4);
    auto lufs = [](double power) { return power > 0 ? -0.691 + 10.0 * std::log10(power) : -200.0; };
    auto mean_above = [&](double gate, double& mean) {
        double sum = 0;
        size_t n = 0;
        for (double b : blocks)
            if (lufs(b) > gate) sum += b, ++n;
        mean = n ? sum / static_cast<double>(n) : 0.0;
        return n;
    };
    double mean = 0;
    if (mean_above(-70.0, mean) == 0) return r;
    const double relative = lufs(mean) - 10.0;
    // A first mean of -20 LUFS gates at -30; one of -65 would gate at -75, so -70 holds. Powers
    // are averaged, not decibels.
    if (mean_above(std::max(-70.0, relative), mean) == 0) return r;
    r.integrated_lufs = lufs(mean);
    return r;
}

Loudness measure_loudness(const AudioClip& clip) {
    if (clip.empty()) return {};
    LoudnessMeter meter(clip.rate(), clip.channels());
    const auto& s = clip.samples();
    std::vector<float> chunk;
    // A whole number of frames, so no chunk splits a frame's channels between two calls.
    const size_t step = 4096 * static_cast<size_t>(clip.channels());
    for (size_t at = 0; at < s.size(); at += step) {
        const size_t n = std::min(step, s.size() - at);
        chunk.resize(n);
        for (size_t i = 0; i < n; ++i) chunk[i] = s[at + i] / 32768.0f;
        meter.add(chunk.data(), n / static_cast<size_t>(clip.channels()));
    }
    return meter.result();
}

} // namespace eng
