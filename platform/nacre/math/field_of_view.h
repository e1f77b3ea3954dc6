// `FieldOfView<T>`: four angles left, right, bottom and top, each measured
// outward from the optical axis (a positive left angle reaches to the left of
// the axis, a negative one stops short of it on the right).
//
//   // A 90-degree field whose optical axis sits halfway to the right edge:
//   FieldOfView<float> f = FieldOfView<float>::FromCenteredFovAndOpticalCenter(
//       Angle<float>::FromDegrees(90.f), Angle<float>::FromDegrees(90.f),
//       Point<2, float>(0.5f, 0.f));
//
// Thread safety: plain values; distinct objects may be used from different
// threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_FIELD_OF_VIEW_H_
#define PLATFORM_NACRE_MATH_FIELD_OF_VIEW_H_

#include <cmath>
#include <ostream>

#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/vector.h"

namespace nacre {

template <typename T>
class FieldOfView {
 public:
  // Constructs the field with all four angles zero.
  constexpr FieldOfView() = default;
  constexpr FieldOfView(const Angle<T>& left, const Angle<T>& right,
                        const Angle<T>& bottom, const Angle<T>& top)
      : left_(left), right_(right), bottom_(bottom), top_(top) {}

  // Returns the field whose sides have the given tangents (atan of each, no
  // change of sign).
  static FieldOfView FromTangents(const T& left, const T& right,
                                  const T& bottom, const T& top) {
    return FieldOfView(Angle<T>::FromRadians(std::atan(left)),
                       Angle<T>::FromRadians(std::atan(right)),
                       Angle<T>::FromRadians(std::atan(bottom)),
                       Angle<T>::FromRadians(std::atan(top)));
  }

  // Returns the field that a region spanning the full angles `fov_x` and
  // `fov_y` from its centre covers when seen with its optical axis at
  // `optical_center`. The centre is in units of the region's half extent,
  // measured from the region's centre: -1 is the left (bottom) edge, +1 the
  // right (top) edge.
  static FieldOfView FromCenteredFovAndOpticalCenter(
      const Angle<T>& fov_x, const Angle<T>& fov_y,
      const Point<2, T>& optical_center) {
    FieldOfView fov;
    ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(fov_x, optical_center[0],
                                                      &fov.left_, &fov.right_);
    ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(fov_y, optical_center[1],
                                                      &fov.bottom_, &fov.top_);
    return fov;
  }

  // One axis of FromCenteredFovAndOpticalCenter: with k = 1 / tan(fov / 2),
  // writes atan2(1 + center, k) to `*low` (the left or bottom side) and
  // atan2(1 - center, k) to `*high` (the right or top side).
  static void ComputeHalfAnglesForCenteredFovAndOpticalCenter1d(
      const Angle<T>& fov, T center, Angle<T>* low, Angle<T>* high) {
    const T k = T(1) / std::tan(fov.Radians() / T(2));
    *low = Angle<T>::FromRadians(std::atan2(T(1) + center, k));
    *high = Angle<T>::FromRadians(std::atan2(T(1) - center, k));
  }

  constexpr const Angle<T>& GetLeft() const { return left_; }
  constexpr const Angle<T>& GetRight() const { return right_; }
  constexpr const Angle<T>& GetBottom() const { return bottom_; }
  constexpr const Angle<T>& GetTop() const { return top_; }

  // Exact, side by side.
  friend constexpr bool operator==(const FieldOfView& a, const FieldOfView& b) {
    return a.left_ == b.left_ && a.right_ == b.right_ &&
           a.bottom_ == b.bottom_ && a.top_ == b.top_;
  }
  friend constexpr bool operator!=(const FieldOfView& a, const FieldOfView& b) {
    return !(a == b);
  }
  // Prints "(left L, right R, bottom B, top T)" in degrees.
  friend std::ostream& operator<<(std::ostream& out, const FieldOfView& f) {
    return out << "(left " << f.left_ << ", right " << f.right_ << ", bottom "
               << f.bottom_ << ", top " << f.top_ << ')';
  }

 private:
  Angle<T> left_;
  Angle<T> right_;
  Angle<T> bottom_;
  Angle<T> top_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_FIELD_OF_VIEW_H_
