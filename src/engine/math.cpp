#include "engine/math.hpp"

#include <cstdio>
#include <limits>

namespace eng {

namespace det {

namespace {

constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// pi/2 in three parts (Cody and Waite): k * PIO2_1 is exact for the k the game meets.
constexpr double PIO2_1 = 1.57079632673412561417e+00;
constexpr double PIO2_2 = 6.07710050650619224932e-11;
constexpr double PIO2_3 = 2.02226624879595063154e-21;
constexpr double LN2_HI = 6.93147180369123816490e-01;
constexpr double LN2_LO = 1.90821492927058770002e-10;

// The series of sin and cos on [-pi/4, pi/4], in Horner's form.
double sin_kernel(double r) {
    const double z = r * r;
    return r + r * z *
                   (-1.0 / 6 +
                    z * (1.0 / 120 +
                         z * (-1.0 / 5040 +
                              z * (1.0 / 362880 +
                                   z * (-1.0 / 39916800 + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));
}
double cos_kernel(double r) {
    const double z = r * r;
    return 1 - z * 0.5 +
           z * z *
               (1.0 / 24 +
                z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 +
                                                                                z * (-1.0 / 87178291200.0 +
                                                                                     z * (1.0 / 20922789888000.0)))))));
}

// x = k * pi/2 + r with |r| <= pi/4; k modulo 4 in `quadrant`.
double reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * (2 / PI));
    quadrant = int(std::fmod(k, 4.0));
    if (quadrant < 0) quadrant += 4;
    return ((x - k * PIO2_1) - k * PIO2_2) - k * PIO2_3;
}

} // namespace

double sin(double x) {
    if (!std::isfinite(x)) return NAN_;
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return NAN_;
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
    }
}

double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.78) return INF;
    if (x < -745.2) return 0;
    // x = k ln2 + r, |r| <= ln2 / 2; e^r by its series, then scaled by 2^k (exact).
    const double k = std::nearbyint(x * (1 / 0.69314718055994530942));
    const double r = (x - k * LN2_HI) - k * LN2_LO;
    double term = 1, sum = 1;
    for (int n = 1; n <= 18; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, int(k));
}

double log(double x) {
    if (std::isnan(x) || x < 0) return NAN_;
    if (x == 0) return -INF;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e); // x = m 2^e, m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1) / (m + 1), z = s * s;
    double term = s, sum = 0;
    for (int n = 1; n <= 39; n += 2) {
        sum += term / n;
        term *= z;
    }
    return 2 * sum + e * LN2_LO + e * LN2_HI;
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (std::isnan(x) || std::isnan(y)) return NAN_;
    if (x == 0) return y > 0 ? 0 : INF;
    if (x < 0) {
        // Only whole powers of a negative number are real.
        if (std::nearbyint(y) != y) return NAN_;
        const double magnitude = exp(y * log(-x));
        return std::fmod(y, 2.0) != 0 ? -magnitude : magnitude;
    }
    return exp(y * log(x));
}

} // namespace det

static int channel8(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

std::string Color::to_hex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", channel8(r), channel8(g), channel8(b), channel8(a));
    return buf;
}

uint32_t Color::to_rgba8() const {
    return (uint32_t(channel8(r)) << 24) | (uint32_t(channel8(g)) << 16) | (uint32_t(channel8(b)) << 8) |
           uint32_t(channel8(a));
}

} // namespace eng
