// Progress curves and the count rule with known values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frame/counts.h"
#include "frame/progress.h"

namespace erasefx {
namespace {

// Takes and returns fractions of the duration, so one table of values serves whatever duration is
// passed.
double EasedFraction(double t, double duration) {
  return EasedPosition(t * duration, duration) / duration;
}

// The expected values fit s = t - sin(2*pi*t)/(2*pi) put through 3s^2 - 2s^3. At t = 0.25, s is
// about 0.090845 and the result about 0.023259; 0.75 mirrors it.
TEST(EasedPosition, QuarterPointsOfTheSineSmoothstep) {
  EXPECT_NEAR(EasedFraction(0.25, 1.0), 0.023259016, 1e-9);
  EXPECT_NEAR(EasedFraction(0.75, 1.0), 0.976740984, 1e-9);
  EXPECT_EQ(EasedFraction(0.5, 1.0), 0.5);
}

TEST(EasedPosition, EndPointIsOneUpToDoubleRounding) {
  struct Case {
    double duration;
    double fraction;
  };
  // The comparison is exact on purpose. At duration 30 the end falls just short of 1 and at 0.1
  // just above it, so code that uses the curve must not rely on reaching exactly 1.
  for (const Case c :
       {Case{1.0, 1.0}, Case{40.0, 1.0}, Case{30.0, 0.9999999999999994},
        Case{0.1, 1.0000000000000002}}) {
    EXPECT_EQ(EasedPosition(c.duration, c.duration) / c.duration, c.fraction)
        << "duration " << c.duration;
  }
}

TEST(EasedPosition, StartIsExactlyZero) {
  EXPECT_EQ(EasedPosition(0.0, 40.0), 0.0);
  EXPECT_EQ(SmoothPosition(0.0, 40.0), 0.0);
}

TEST(EasedPosition, IsNotClampedOutsideTheTransition) {
  struct Case {
    double t;
    double fraction;
    double tolerance;
  };
  // At t = -1 the sine term vanishes and 3 + 2 = 5; at t = 2 it is 12 - 16 = -4. Callers that need
  // a fraction within 0 to 1 must limit the position themselves.
  for (const Case c :
       {Case{-0.5, 1.0, 1e-12}, Case{-1.0, 5.0, 1e-12}, Case{1.25, 0.973742, 1e-6},
        Case{1.5, 0.0, 1e-12}, Case{2.0, -4.0, 1e-12}}) {
    EXPECT_NEAR(EasedFraction(c.t, 1.0), c.fraction, c.tolerance) << "t " << c.t;
  }
}

TEST(SmoothPosition, CubicAndUnclamped) {
  EXPECT_EQ(SmoothPosition(1.0, 1.0), 1.0);
  EXPECT_EQ(SmoothPosition(0.5, 1.0), 0.5);
  EXPECT_DOUBLE_EQ(SmoothPosition(0.25, 1.0), 3 * 0.0625 - 2 * 0.015625);
  // At one and a half durations the cubic is 3*2.25 - 2*3.375 = 0, and at minus a half it is 0.75
  // + 0.25 = 1.
  EXPECT_DOUBLE_EQ(SmoothPosition(15.0, 10.0) / 10.0, 0.0);
  EXPECT_DOUBLE_EQ(SmoothPosition(-5.0, 10.0) / 10.0, 1.0);
}

TEST(LinearFraction, PositionOverDuration) {
  TransParams params{};
  params.duration = 40;
  params.position = 40;
  EXPECT_EQ(LinearFraction(params), 1.0);
  params.position = 10;
  // 10/40 also shows that the division is not done in integers, which would give 0.
  EXPECT_EQ(LinearFraction(params), 0.25);
}

TEST(CountRule, AddHalfThenTruncateTowardZero) {
  struct Case {
    double value;
    int32_t count;
  };
  // Negative values do not round to nearest: -1.7 + 0.5 = -1.2 truncates to -1, not -2, and -0.7
  // gives 0.
  for (const Case c : {Case{12.5, 13}, Case{12.4999, 12}, Case{-0.7, 0},
                       Case{-1.7, -1}, Case{0.0, 0}, Case{2020.0 * 0.5, 1010}}) {
    EXPECT_EQ(ToCount(c.value), c.count) << c.value;
  }
}

TEST(CountRule, SaturatesAndMapsNaNToZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int32_t truncated;
  };
  // A plain C++ cast is undefined for NaN and for values whose whole part does not fit, so these
  // results must be produced explicitly. 2147483647.9 still fits once its fraction is dropped.
  for (const Case c :
       {Case{nan, 0}, Case{-nan, 0}, Case{inf, INT32_MAX}, Case{-inf, INT32_MIN},
        Case{1e300, INT32_MAX}, Case{-1e300, INT32_MIN},
        Case{2147483647.9, INT32_MAX}, Case{2147483646.9, 2147483646},
        Case{-2147483648.9, INT32_MIN}, Case{-2147483647.9, -2147483647},
        Case{std::numeric_limits<double>::denorm_min(), 0}}) {
    EXPECT_EQ(TruncToInt32(c.value), c.truncated) << c.value;
  }
  EXPECT_EQ(ToCount(nan), 0);
  EXPECT_EQ(ToCount(inf), INT32_MAX);
  EXPECT_EQ(ToCount(-inf), INT32_MIN);
}

TEST(CountRule, FloatTruncationMatchesTheDoubleOneAtTheLimits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Floats here are 128 apart, so INT32_MAX itself has no float value and the upper limit has to
  // be tested against 2^31.
  const float belowTwoTo31 = 2147483520.0f;  // the largest float below 2^31
  struct Case {
    float value;
    int32_t truncated;
  };
  for (const Case c :
       {Case{nan, 0}, Case{-nan, 0}, Case{inf, INT32_MAX}, Case{-inf, INT32_MIN},
        Case{2147483648.0f, INT32_MAX}, Case{belowTwoTo31, 2147483520},
        Case{-2147483648.0f, INT32_MIN}, Case{-4294967296.0f, INT32_MIN},
        Case{-belowTwoTo31, -2147483520}, Case{254.99998f, 254}, Case{255.0f, 255},
        Case{-0.99999994f, 0}, Case{-1.5f, -1}, Case{-0.0f, 0},
        Case{8388607.5f, 8388607},
        Case{std::numeric_limits<float>::denorm_min(), 0}}) {
    EXPECT_EQ(TruncFloatToInt32(c.value), c.truncated) << c.value;
    // Widening a float to double is exact, so both truncations see the same number and must agree.
    EXPECT_EQ(TruncFloatToInt32(c.value), TruncToInt32(c.value)) << c.value;
  }
}

}  // namespace
}  // namespace erasefx
