// Small signal measurements for the sound tests: the power of one frequency in a stretch of
// samples (Goertzel over a Hann window) and the largest step between neighbouring samples.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace test_audio {

// Mean power of frequency f (Hz) in x[begin, begin + count), sampled at rate; a Hann window keeps
// neighbouring notes and harmonics out of the figure.
template <class T>
double tone_power(const std::vector<T>& x, size_t begin, size_t count, double f, double rate, size_t stride = 1,
                  size_t offset = 0) {
    const double pi = 3.14159265358979323846;
    const double w = 2.0 * pi * f / rate, coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(n) / static_cast<double>(count - 1));
        const double s = static_cast<double>(x[(begin + n) * stride + offset]) * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double p = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return p / (static_cast<double>(count) * static_cast<double>(count));
}

// Largest |x[i+1] - x[i]| over the whole buffer, read every stride values from offset.
template <class T> double max_step(const std::vector<T>& x, size_t stride = 1, size_t offset = 0) {
    double m = 0.0;
    for (size_t i = offset + stride; i < x.size(); i += stride)
        m = std::max(m, std::fabs(static_cast<double>(x[i]) - static_cast<double>(x[i - stride])));
    return m;
}

} // namespace test_audio
