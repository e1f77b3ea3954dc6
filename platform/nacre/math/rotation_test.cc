/*
 * Checks that every way of building a rotation ends in a unit quaternion with the scalar last, and
 * that zero input falls back to the identity.
 */
#include "platform/nacre/math/rotation.h"

#include <cmath>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using Q = Vector<4, double>;

void ExpectNear(const Q& got, const Q& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(Rotation, DefaultIsIdentity) {
  EXPECT_EQ(Rotation<double>().GetQuaternion(), Q(0, 0, 0, 1));
}

TEST(Rotation, FromAxisAndAngleNormalisesTheAxis) {
  const double h = std::sqrt(0.5);
  struct Case {
    Vector<3, double> axis;
    double degrees;
    Q want;
  };
  // The quaternion holds half the angle: 90 degrees gives sin 45 = cos 45 = h. Lengthening the
  // axis to 5 changes nothing, and a zero axis discards the angle.
  const Case kCases[] = {
      {Vector<3, double>(0, 0, 1), 90, Q(0, 0, h, h)},
      {Vector<3, double>(0, 0, 5), 90, Q(0, 0, h, h)},
      {Vector<3, double>(-2, 0, 0), 180, Q(-1, 0, 0, 0)},
      {Vector<3, double>(0, 0, 0), 90, Q(0, 0, 0, 1)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.degrees);
    ExpectNear(Rotation<double>::FromAxisAndAngle(
                   c.axis, Angle<double>::FromDegrees(c.degrees))
                   .GetQuaternion(),
               c.want);
  }
}

TEST(Rotation, FromQuaternionNormalises) {
  // The length is sqrt(9 + 16) = 5, hence 3 / 5 and 4 / 5.
  ExpectNear(Rotation<double>::FromQuaternion(Q(0, 3, 0, 4)).GetQuaternion(),
             Q(0, 0.6, 0, 0.8));
  EXPECT_EQ(Rotation<double>::FromQuaternion(Q()).GetQuaternion(),
            Q(0, 0, 0, 1));
}

}  // namespace
}  // namespace nacre
