// `Rotation<T>`: a rotation in 3-D space, held as a unit quaternion
// (x, y, z, w) with the vector part first and the scalar part last.
//
//   Rotation<float> r = Rotation<float>::FromAxisAndAngle(
//       Vector<3, float>(0.f, 0.f, 1.f), Angle<float>::FromDegrees(90.f));
//   Matrix<3, float> m = RotationMatrixNH(r);  // transform_utils.h
//
// Rotations are right-handed: a positive angle about +z turns +x toward +y.
// Thread safety: plain values; distinct objects may be used from different
// threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_ROTATION_H_
#define PLATFORM_NACRE_MATH_ROTATION_H_

#include <cmath>
#include <ostream>

#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/vector.h"

namespace nacre {

template <typename T>
class Rotation {
 public:
  // Constructs the identity rotation.
  constexpr Rotation() : quaternion_(T(0), T(0), T(0), T(1)) {}

  // Returns the rotation by `angle` about `axis`, which need not be of unit
  // length; a zero axis gives the identity.
  static Rotation FromAxisAndAngle(Vector<3, T> axis, const Angle<T>& angle) {
    if (!Normalize(&axis)) return Rotation();
    const T half = angle.Radians() / T(2);
    const T s = std::sin(half);
    return Rotation(
        Vector<4, T>(axis[0] * s, axis[1] * s, axis[2] * s, std::cos(half)));
  }

  // Returns the rotation of the quaternion (x, y, z, w) scaled to unit
  // length; a zero quaternion gives the identity.
  static Rotation FromQuaternion(Vector<4, T> quaternion) {
    if (!Normalize(&quaternion)) return Rotation();
    return Rotation(quaternion);
  }

  // Returns the unit quaternion (x, y, z, w).
  constexpr const Vector<4, T>& GetQuaternion() const { return quaternion_; }

  // Prints the quaternion.
  friend std::ostream& operator<<(std::ostream& out, const Rotation& r) {
    return out << "Rotation" << r.quaternion_;
  }

 private:
  constexpr explicit Rotation(const Vector<4, T>& unit_quaternion)
      : quaternion_(unit_quaternion) {}

  Vector<4, T> quaternion_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_ROTATION_H_
