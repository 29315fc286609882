// The generator's own trigonometry: close to the C library's, and the same bits on every CPU.
#include "tools/level_gen/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace level_gen;

uint64_t bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Angles and coordinates of the kind a level holds: whole turns either way, metres up to a few hundred.
double sample(int i) {
    return (static_cast<double>(i) - 5000.0) * 0.0031415;
}

TEST(PortableMath, AgreesWithTheCLibraryToAFewUlps) {
    for (int i = 0; i <= 10000; ++i) {
        const double x = sample(i);
        const double y = sample((i * 7919) % 10001);
        EXPECT_NEAR(pmath::sin(x), std::sin(x), 4e-16) << x;
        EXPECT_NEAR(pmath::cos(x), std::cos(x), 4e-16) << x;
        EXPECT_NEAR(pmath::atan2(y, x), std::atan2(y, x), 1e-15) << y << ", " << x;
        EXPECT_NEAR(pmath::hypot(x, y), std::hypot(x, y), 1e-15 * std::hypot(x, y)) << x << ", " << y;
    }
}

TEST(PortableMath, QuadrantsAndAxesAreExact) {
    struct Case {
        double y, x, angle;
    };
    const double pi = 3.14159265358979311600;
    for (const Case& c :
         {Case{0.0, 1.0, 0.0}, Case{1.0, 0.0, pi / 2}, Case{0.0, -1.0, pi}, Case{-1.0, 0.0, -pi / 2},
          Case{1.0, 1.0, pi / 4}, Case{-1.0, -1.0, -3 * pi / 4}, Case{0.0, 0.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(pmath::atan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
    }
    EXPECT_EQ(pmath::sin(0.0), 0.0);
    EXPECT_EQ(pmath::cos(0.0), 1.0);
    EXPECT_EQ(pmath::hypot(3.0, 4.0), 5.0);
}

// A digest of the bits of many results, taken on x86-64. Run on another CPU (scripts/test-arm64) it shows
// the level generator's arithmetic is the same there; the C library's hypot fails this.
TEST(PortableMath, ResultsHaveTheSameBitsOnEveryCpu) {
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&](double v) { digest = (digest ^ bits(v)) * 1099511628211ull; };
    for (int i = 0; i <= 10000; ++i) {
        const double x = sample(i);
        const double y = sample((i * 7919) % 10001);
        mix(pmath::sin(x));
        mix(pmath::cos(x));
        mix(pmath::atan2(y, x));
        mix(pmath::hypot(x, y));
    }
    EXPECT_EQ(digest, 0xa1d3739a20bd02a8ull) << std::hex << "digest 0x" << digest;
}

} // namespace
