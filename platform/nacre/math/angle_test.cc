/*
 * Pins the float results of Angle to the last bit: conversion, subtraction and comparison are
 * checked with exact equality, so reordering the arithmetic or changing its precision can fail
 * here. Only the double conversion gets a tolerance.
 */
#include "platform/nacre/math/angle.h"

#include <cmath>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using A = Angle<float>;

TEST(Angle, ConvertsDegreesWithSinglePrecisionFactors) {
  EXPECT_EQ(A::kRadiansPerDegree, 0.017453292f);
  EXPECT_EQ(A::kDegreesPerRadian, 57.29578f);
  EXPECT_EQ(A().Radians(), 0.f);
  EXPECT_EQ(A::FromDegrees(90.f).Radians(), 90.f * 0.017453292f);
  EXPECT_EQ(A::FromRadians(1.f).Degrees(), 57.29578f);
  EXPECT_NEAR(Angle<double>::FromDegrees(180.0).Radians(), M_PI, 1e-15);
}

TEST(Angle, DifferenceOfDegreeAnglesCarriesSinglePrecisionRounding) {
  // 45-degree steps down from 0: the difference, read back in degrees, is
  // exactly 45 for the first three and off in its last bits for the others.
  struct Case {
    float start_degrees;
    float want_degrees;
  };
  // Both angles are rounded to float radians before they are subtracted, so the error depends on
  // the start: -135 minus -180 reads back as 45.000004, while -180 minus -225 gives 44.999992.
  const Case kCases[] = {{0.f, 45.f},
                         {-90.f, 45.f},
                         {-135.f, 45.000004f},
                         {-180.f, 44.999992f},
                         {-315.f, 45.00002f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.start_degrees);
    const A difference = A::FromDegrees(c.start_degrees) -
                         A::FromDegrees(c.start_degrees - 45.f);
    EXPECT_EQ(difference.Degrees(), c.want_degrees);
  }
}

TEST(Angle, ComparesStoredRadians) {
  const A small = A::FromRadians(-0.5f);
  const A large = A::FromRadians(0.25f);
  EXPECT_TRUE(small < large);
  EXPECT_TRUE(large > small);
  // Comparing a value with itself tells <= and >= apart from the strict operators, which must be
  // false for equal radians.
  EXPECT_TRUE(small <= large && small <= small);
  EXPECT_TRUE(large >= small && large >= large);
  EXPECT_FALSE(large < small || small < small);
  EXPECT_EQ(small, A::FromRadians(-0.5f));
  EXPECT_NE(small, large);
}

}  // namespace
}  // namespace nacre
