// `Angle<T>`: a plane angle held in radians.
//
//   Angle<float> a = Angle<float>::FromDegrees(90.f);  // a.Radians() ~ pi / 2
//   float d = (a - Angle<float>::FromDegrees(45.f)).Degrees();
//
// Degrees convert with the factors pi / 180 and 180 / pi rounded to T, so in
// single precision a value that goes to radians and back may differ in its
// last bits (45 degrees can come back as 45.000004). Comparisons are exact,
// on the stored radians. Thread safety: plain values; distinct objects may be
// used from different threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_ANGLE_H_
#define PLATFORM_NACRE_MATH_ANGLE_H_

#include <ostream>

namespace nacre {

template <typename T>
class Angle {
 public:
  static constexpr T kRadiansPerDegree =
      static_cast<T>(3.14159265358979323846 / 180.0);
  static constexpr T kDegreesPerRadian =
      static_cast<T>(180.0 / 3.14159265358979323846);

  // Constructs the zero angle.
  constexpr Angle() = default;

  static constexpr Angle FromRadians(T radians) { return Angle(radians); }
  // Returns the angle of `degrees` * kRadiansPerDegree radians.
  static constexpr Angle FromDegrees(T degrees) {
    return Angle(degrees * kRadiansPerDegree);
  }

  constexpr T Radians() const { return radians_; }
  // Returns Radians() * kDegreesPerRadian.
  constexpr T Degrees() const { return radians_ * kDegreesPerRadian; }

  // Returns the angle of a.Radians() - b.Radians().
  friend constexpr Angle operator-(const Angle& a, const Angle& b) {
    return Angle(a.radians_ - b.radians_);
  }

  friend constexpr bool operator==(const Angle& a, const Angle& b) {
    return a.radians_ == b.radians_;
  }
  friend constexpr bool operator!=(const Angle& a, const Angle& b) {
    return !(a == b);
  }
  friend constexpr bool operator<(const Angle& a, const Angle& b) {
    return a.radians_ < b.radians_;
  }
  friend constexpr bool operator>(const Angle& a, const Angle& b) {
    return b < a;
  }
  friend constexpr bool operator<=(const Angle& a, const Angle& b) {
    return !(b < a);
  }
  friend constexpr bool operator>=(const Angle& a, const Angle& b) {
    return !(a < b);
  }
  // Prints the angle in degrees, "45deg".
  friend std::ostream& operator<<(std::ostream& out, const Angle& a) {
    return out << a.Degrees() << "deg";
  }

 private:
  constexpr explicit Angle(T radians) : radians_(radians) {}

  T radians_ = T(0);
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_ANGLE_H_
