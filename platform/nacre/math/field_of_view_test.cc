/*
 * Checks how a field of view is built from angles, from tangents, and from full angles with an
 * optical centre. The one-axis helper is first tested against closed-form tangents; the two-axis
 * builder is then compared with that helper, so its test is mainly about which axis and side each
 * result lands in.
 */
#include "platform/nacre/math/field_of_view.h"

#include <cmath>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using A = Angle<float>;
using F = FieldOfView<float>;

TEST(FieldOfView, KeepsSidesInConstructorOrder) {
  const F f(A::FromRadians(0.1f), A::FromRadians(0.2f), A::FromRadians(0.3f),
            A::FromRadians(0.4f));
  EXPECT_EQ(f.GetLeft().Radians(), 0.1f);
  EXPECT_EQ(f.GetRight().Radians(), 0.2f);
  EXPECT_EQ(f.GetBottom().Radians(), 0.3f);
  EXPECT_EQ(f.GetTop().Radians(), 0.4f);
  // Swapping only bottom and top must make the fields unequal, so the comparison cannot ignore
  // those sides.
  EXPECT_NE(f, F(A::FromRadians(0.1f), A::FromRadians(0.2f),
                 A::FromRadians(0.4f), A::FromRadians(0.3f)));
}

TEST(FieldOfView, FromTangentsTakesArcTangentsWithoutSignChange) {
  const F f = F::FromTangents(1.f, -0.5f, 0.f, 2.f);
  EXPECT_EQ(f, F(A::FromRadians(atanf(1.f)), A::FromRadians(atanf(-0.5f)),
                 A::FromRadians(0.f), A::FromRadians(atanf(2.f))));
}

TEST(FieldOfView, HalfAnglesFollowTheOpticalCenter) {
  const float kFull = 1.2f;
  const float kHalfTan = tanf(kFull / 2.f);
  struct Case {
    float center;
    float want_low;
    float want_high;
  };
  // Since k = 1 / tan(fov / 2), atan2(1 + c, k) equals atan((1 + c) * kHalfTan). A centre of 0.5
  // therefore gives factors 1.5 and 0.5, and a centre on an edge gives 2 and 0.
  const Case kCases[] = {
      {0.f, kFull / 2.f, kFull / 2.f},
      {1.f, atanf(2.f * kHalfTan), 0.f},
      {-1.f, 0.f, atanf(2.f * kHalfTan)},
      {0.5f, atanf(1.5f * kHalfTan), atanf(0.5f * kHalfTan)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.center);
    A low, high;
    F::ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(A::FromRadians(kFull),
                                                         c.center, &low, &high);
    EXPECT_NEAR(low.Radians(), c.want_low, 1e-6f);
    EXPECT_NEAR(high.Radians(), c.want_high, 1e-6f);
  }
  // The edge the optical centre sits on is at exactly zero.
  A low, high;
  // Here 1 - center is exactly 0 and k is positive, so atan2 returns exactly 0 and no tolerance is
  // needed.
  F::ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(A::FromRadians(kFull),
                                                       1.f, &low, &high);
  EXPECT_EQ(high.Radians(), 0.f);
}

TEST(FieldOfView, FromCenteredFovSplitsEachAxisAroundItsCenter) {
  const A fx = A::FromDegrees(90.f);
  const A fy = A::FromDegrees(60.f);
  const F f =
      F::FromCenteredFovAndOpticalCenter(fx, fy, Point<2, float>(0.5f, -1.f));
  A left, right, bottom, top;
  F::ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(fx, 0.5f, &left, &right);
  F::ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(fy, -1.f, &bottom, &top);
  EXPECT_EQ(f, F(left, right, bottom, top));
  // With tan(45 degrees) = 1, the left side is atan(1.5), about 56.3 degrees, and the right
  // atan(0.5), about 26.6.
  EXPECT_GT(f.GetLeft(), f.GetRight());
  EXPECT_EQ(f.GetBottom().Radians(), 0.f);
}

}  // namespace
}  // namespace nacre
