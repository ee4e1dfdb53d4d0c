// The maths the ride depends on (eng::det): close to the C library's over the ranges the game
// uses, with the same answers at the edges, and made of nothing that differs between platforms.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "engine/math.hpp"

namespace {

// Within n units in the last place of the exact value (taken as the C library's, which is
// within one).
::testing::AssertionResult near_ulps(double got, double want, int n) {
    if (got == want) return ::testing::AssertionSuccess();
    const double ulp = std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
    if (std::fabs(got - want) <= n * ulp) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " against " << want << " (" << std::fabs(got - want) / ulp
                                         << " ulps)";
}

TEST(DetMath, FollowsTheCLibraryOverTheRangesTheGameUses) {
    for (double x = -60; x <= 60; x += 0.0137) {
        EXPECT_TRUE(near_ulps(eng::det::sin(x), std::sin(x), 4) || std::fabs(eng::det::sin(x) - std::sin(x)) < 1e-16)
            << "sin " << x;
        EXPECT_TRUE(near_ulps(eng::det::cos(x), std::cos(x), 4) || std::fabs(eng::det::cos(x) - std::cos(x)) < 1e-16)
            << "cos " << x;
    }
    for (double x = -700; x <= 700; x += 0.731) EXPECT_TRUE(near_ulps(eng::det::exp(x), std::exp(x), 4)) << x;
    for (double x = 1e-300; x < 1e300; x *= 3.7) EXPECT_TRUE(near_ulps(eng::det::log(x), std::log(x), 4)) << x;
    for (double x = 0.5; x < 2; x += 0.001)
        EXPECT_NEAR(eng::det::log(x), std::log(x), 4e-16) << x; // near 1, where the value nears 0
    // What the game raises: a frame's decay, and the easing curves' powers of two.
    for (double d = 0; d <= 0.1; d += 0.0007) EXPECT_TRUE(near_ulps(eng::det::pow(0.02, d), std::pow(0.02, d), 8)) << d;
    for (double e = -10; e <= 0; e += 0.013) EXPECT_TRUE(near_ulps(eng::det::pow(2, e), std::pow(2, e), 8)) << e;
    EXPECT_TRUE(near_ulps(eng::det::pow(10, 15.5), std::pow(10, 15.5), 64));
}

TEST(DetMath, TheEdgesAnswerAsTheCLibraryDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(eng::det::sin(nan)));
    EXPECT_TRUE(std::isnan(eng::det::sin(inf)));
    EXPECT_TRUE(std::isnan(eng::det::cos(-inf)));
    EXPECT_EQ(eng::det::sin(0), 0);
    EXPECT_EQ(eng::det::cos(0), 1);
    EXPECT_EQ(eng::det::exp(0), 1);
    EXPECT_EQ(eng::det::exp(1000), inf);
    EXPECT_EQ(eng::det::exp(-1000), 0);
    EXPECT_EQ(eng::det::exp(-inf), 0);
    EXPECT_TRUE(std::isnan(eng::det::exp(nan)));
    EXPECT_EQ(eng::det::log(1), 0);
    EXPECT_EQ(eng::det::log(0), -inf);
    EXPECT_EQ(eng::det::log(inf), inf);
    EXPECT_TRUE(std::isnan(eng::det::log(-1)));
    EXPECT_EQ(eng::det::pow(5, 0), 1);
    EXPECT_EQ(eng::det::pow(nan, 0), 1);
    EXPECT_EQ(eng::det::pow(1, nan), 1);
    EXPECT_EQ(eng::det::pow(0, 2), 0);
    EXPECT_EQ(eng::det::pow(0, -2), inf);
    EXPECT_TRUE(std::isnan(eng::det::pow(-2, 0.5)));
    EXPECT_NEAR(eng::det::pow(-2, 3), -8, 1e-14);
    EXPECT_NEAR(eng::det::pow(-2, 2), 4, 1e-14);
    EXPECT_TRUE(std::isnan(eng::det::pow(nan, 1)));
}

} // namespace
