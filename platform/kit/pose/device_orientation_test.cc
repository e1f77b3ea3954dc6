/*
 * Feeds rotations about single axes, and products of two, to the orientation mapping and compares
 * the value it returns. About builds one turn from degrees, Compose chains two turns, and the
 * table pairs each result with the expected orientation. The tilt and roll angles keep well clear
 * of the 45 degree limits, so rounding cannot flip a case.
 */
#include "platform/kit/pose/device_orientation.h"

#include <gtest/gtest.h>

#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/vector.h"

namespace lumo {
namespace device_orientation {
namespace {

using nacre::Angle;
using nacre::Rotation;
using nacre::Vector;

// In the table below, a negative angle about +z rolls right and a negative angle about +x looks
// down.
Rotation<double> About(double x, double y, double z, double degrees) {
  return Rotation<double>::FromAxisAndAngle(
      Vector<3, double>(x, y, z), Angle<double>::FromDegrees(degrees));
}

// Returns the rotation that applies `b` first and then `a` (the Hamilton
// product a * b of the quaternions).
Rotation<double> Compose(const Rotation<double>& a, const Rotation<double>& b) {
  const Vector<4, double>& p = a.GetQuaternion();
  const Vector<4, double>& q = b.GetQuaternion();
  // The scalar part sits at index 3, after x, y and z. Swapping p and q would flip the sign of the
  // cross-product terms and so reverse the order of the turns.
  return Rotation<double>::FromQuaternion(
      Vector<4, double>(p[3] * q[0] + q[3] * p[0] + p[1] * q[2] - p[2] * q[1],
                        p[3] * q[1] + q[3] * p[1] + p[2] * q[0] - p[0] * q[2],
                        p[3] * q[2] + q[3] * p[2] + p[0] * q[1] - p[1] * q[0],
                        p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]));
}

TEST(RotationToDeviceOrientation, MapsGravityInTheDeviceFrame) {
  struct Case {
    const char* name;
    Rotation<double> rotation;
    DeviceOrientation want;
  };
  // In the last case the matrix's second row is about (0.75, 0.43, 0.5), so gravity is (-0.75,
  // -0.43, -0.5): x is largest and negative, which gives kPortraitUpsideDown.
  const Case kCases[] = {
      {"level viewer", Rotation<double>(), kLandscape},
      {"head turned", About(0, 1, 0, 135), kLandscape},
      {"looking down 40", About(1, 0, 0, -40), kLandscape},
      {"looking up 40", About(1, 0, 0, 40), kLandscape},
      {"looking down 60", About(1, 0, 0, -60), kUnknown},
      {"face up", About(1, 0, 0, 90), kUnknown},
      {"rolled right 30", About(0, 0, 1, -30), kLandscape},
      {"rolled right 60", About(0, 0, 1, -60), kPortrait},
      {"rolled right 90", About(0, 0, 1, -90), kPortrait},
      {"rolled left 90", About(0, 0, 1, 90), kPortraitUpsideDown},
      {"rolled half a turn", About(0, 0, 1, 180), kLandscapeUpsideDown},
      {"rolled right, head turned",
       Compose(About(0, 1, 0, 70), About(0, 0, 1, -90)), kPortrait},
      {"looking down 30, rolled left 60",
       Compose(About(1, 0, 0, -30), About(0, 0, 1, 60)), kPortraitUpsideDown},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RotationToDeviceOrientation(c.rotation), c.want);
  }
}

}  // namespace
}  // namespace device_orientation
}  // namespace lumo
