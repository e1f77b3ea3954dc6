// `Range<N, T>`: an axis-aligned box given by its min and max corner points.
//
//   Range<2, int> r = Range<2, int>::BuildWithSize(Point<2, int>(1, 2),
//                                                  Vector<2, int>(3, 4));
//   // r.GetMaxPoint() == (4, 6), r.GetSize() == (3, 4)
//
// The corners are stored as given; nothing orders or validates them.
// Thread safety: plain values; distinct objects may be used from different
// threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_RANGE_H_
#define PLATFORM_NACRE_MATH_RANGE_H_

#include <ostream>

#include "platform/nacre/math/vector.h"

namespace nacre {

template <int N, typename T>
class Range {
 public:
  using PointType = Point<N, T>;
  using VectorType = Vector<N, T>;

  // Constructs the box with both corners at the origin.
  constexpr Range() = default;
  constexpr Range(const PointType& min_point, const PointType& max_point)
      : min_point_(min_point), max_point_(max_point) {}

  // Returns the box from `min_point` to `min_point + size`.
  static constexpr Range BuildWithSize(const PointType& min_point,
                                       const VectorType& size) {
    return Range(min_point, min_point + size);
  }

  constexpr const PointType& GetMinPoint() const { return min_point_; }
  constexpr const PointType& GetMaxPoint() const { return max_point_; }
  // Returns max - min.
  constexpr VectorType GetSize() const { return max_point_ - min_point_; }

  // Exact, corner by corner.
  friend constexpr bool operator==(const Range& a, const Range& b) {
    return a.min_point_ == b.min_point_ && a.max_point_ == b.max_point_;
  }
  friend constexpr bool operator!=(const Range& a, const Range& b) {
    return !(a == b);
  }
  // Prints "[min, max]".
  friend std::ostream& operator<<(std::ostream& out, const Range& r) {
    return out << '[' << r.min_point_ << ", " << r.max_point_ << ']';
  }

 private:
  PointType min_point_;
  PointType max_point_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_RANGE_H_
