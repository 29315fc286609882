// Portable trigonometry: quadrant reduction by pi/2 in two parts, then short polynomials on [-pi/4, pi/4].
#include "tools/level_gen/portable_math.h"

#include <cmath>

namespace level_gen::pmath {
namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 split so that k * kHalfPiHi is exact for every k a level reaches.
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;

// Minimax polynomials for sin and cos on [-pi/4, pi/4].
double sin_kernel(double x) {
    const double z = x * x;
    const double r = 8.33333333332248946124e-03 +
                     z * (-1.98412698298579493134e-04 +
                          z * (2.75573137070700676789e-06 +
                               z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
    return x + (z * x) * (-1.66666666666666324348e-01 + z * r);
}

double cos_kernel(double x) {
    const double z = x * x;
    const double r =
        z * (4.16666666666666019037e-02 +
             z * (-1.38888888888741095749e-03 +
                  z * (2.48015872894767294178e-05 +
                       z * (-2.75573143513906633035e-07 +
                            z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * r);
}

// x = k * pi/2 + r with |r| <= pi/4 (a hair more at the seams); returns k mod 4.
int reduce(double x, double& r) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = (x - k * kHalfPiHi) - k * kHalfPiLo;
    const long long q = static_cast<long long>(k);
    return static_cast<int>(((q % 4) + 4) % 4);
}

// atan on [0, tan(pi/8)]: its series, which converges fast enough there.
double atan_small(double t) {
    const double z = t * t;
    double sum = 0.0;
    for (int n = 27; n >= 0; --n) {
        const double term = (n % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(2 * n + 1);
        sum = term + z * sum;
    }
    return t * sum;
}

// atan on [0, 1].
double atan_unit(double t) {
    constexpr double kTanEighthPi = 4.14213562373095034e-01;
    if (t <= kTanEighthPi) {
        return atan_small(t);
    }
    return kQuarterPi + atan_small((t - 1.0) / (t + 1.0));
}

} // namespace

double sin(double x) {
    double r = 0.0;
    switch (reduce(x, r)) {
    case 0:
        return sin_kernel(r);
    case 1:
        return cos_kernel(r);
    case 2:
        return -sin_kernel(r);
    default:
        return -cos_kernel(r);
    }
}

double cos(double x) {
    double r = 0.0;
    switch (reduce(x, r)) {
    case 0:
        return cos_kernel(r);
    case 1:
        return -sin_kernel(r);
    case 2:
        return -cos_kernel(r);
    default:
        return sin_kernel(r);
    }
}

double atan2(double y, double x) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0) {
        return 0.0;
    }
    double a = ay <= ax ? atan_unit(ay / ax) : kHalfPi - atan_unit(ax / ay);
    if (x < 0.0) {
        a = kPi - a;
    }
    return y < 0.0 ? -a : a;
}

double hypot(double x, double y) {
    return std::sqrt(x * x + y * y);
}

} // namespace level_gen::pmath
