// Fixed-size vectors and points: `Vector<N, T>` is a displacement, `Point<N,
// T>` a position. A point moves by a vector, and the difference of two points
// is a vector; points cannot be added or scaled.
//
//   Point<2, float> p(1.f, 2.f);
//   p += Vector<2, float>(0.5f, 0.f);          // (1.5, 2)
//   Vector<2, float> d = p - Point<2, float>();  // (1.5, 2)
//
// Components are read and written by index (`v[0]`). Equality is exact,
// component by component. Thread safety: plain values; distinct objects may be
// used from different threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_VECTOR_H_
#define PLATFORM_NACRE_MATH_VECTOR_H_

#include <array>
#include <cmath>
#include <ostream>
#include <type_traits>

namespace nacre {
namespace math_internal {

// True iff Args are exactly N numbers: the constraint of the component-wise
// constructors, which keeps them from competing with the copy constructor.
template <int N, typename... Args>
constexpr bool kAreNComponents = sizeof...(Args) == N &&
                                 (std::is_arithmetic_v<Args> && ...);

// Storage, indexing, exact equality and printing shared by Vector and Point.
// `Derived` is the concrete type, so that a vector never compares equal to a
// point.
template <typename Derived, int N, typename T>
class Coordinates {
 public:
  static_assert(N > 0, "a coordinate tuple needs at least one component");
  static constexpr int kDimension = N;
  using ValueType = T;

  constexpr T& operator[](int i) { return values_[i]; }
  constexpr const T& operator[](int i) const { return values_[i]; }

  friend constexpr bool operator==(const Derived& a, const Derived& b) {
    for (int i = 0; i < N; ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }
  friend constexpr bool operator!=(const Derived& a, const Derived& b) {
    return !(a == b);
  }
  // Prints "(x, y, ...)".
  friend std::ostream& operator<<(std::ostream& out, const Derived& d) {
    out << '(';
    for (int i = 0; i < N; ++i) out << (i ? ", " : "") << d[i];
    return out << ')';
  }

 protected:
  constexpr Coordinates() : values_{} {}
  template <typename... Args>
  constexpr explicit Coordinates(Args... args)
      : values_{static_cast<T>(args)...} {}

 private:
  std::array<T, N> values_;
};

}  // namespace math_internal

// An N-dimensional displacement with components of type T.
template <int N, typename T>
class Vector : public math_internal::Coordinates<Vector<N, T>, N, T> {
  using Base = math_internal::Coordinates<Vector<N, T>, N, T>;

 public:
  // Constructs the zero vector.
  constexpr Vector() = default;
  // Constructs from exactly N numbers, each converted to T.
  template <typename... Args, typename = std::enable_if_t<
                                  math_internal::kAreNComponents<N, Args...>>>
  constexpr explicit Vector(Args... components) : Base(components...) {}

  static constexpr Vector Zero() { return Vector(); }

  constexpr Vector& operator+=(const Vector& v) {
    for (int i = 0; i < N; ++i) (*this)[i] += v[i];
    return *this;
  }
  constexpr Vector& operator-=(const Vector& v) {
    for (int i = 0; i < N; ++i) (*this)[i] -= v[i];
    return *this;
  }
  constexpr Vector& operator*=(T s) {
    for (int i = 0; i < N; ++i) (*this)[i] *= s;
    return *this;
  }
  constexpr Vector& operator/=(T s) {
    for (int i = 0; i < N; ++i) (*this)[i] /= s;
    return *this;
  }

  friend constexpr Vector operator+(Vector a, const Vector& b) {
    return a += b;
  }
  friend constexpr Vector operator-(Vector a, const Vector& b) {
    return a -= b;
  }
  friend constexpr Vector operator-(Vector v) { return v *= T(-1); }
  friend constexpr Vector operator*(Vector v, T s) { return v *= s; }
  friend constexpr Vector operator*(T s, Vector v) { return v *= s; }
  friend constexpr Vector operator/(Vector v, T s) { return v /= s; }
};

// An N-dimensional position with coordinates of type T.
template <int N, typename T>
class Point : public math_internal::Coordinates<Point<N, T>, N, T> {
  using Base = math_internal::Coordinates<Point<N, T>, N, T>;

 public:
  // Constructs the origin.
  constexpr Point() = default;
  // Constructs from exactly N numbers, each converted to T.
  template <typename... Args, typename = std::enable_if_t<
                                  math_internal::kAreNComponents<N, Args...>>>
  constexpr explicit Point(Args... coordinates) : Base(coordinates...) {}

  constexpr Point& operator+=(const Vector<N, T>& v) {
    for (int i = 0; i < N; ++i) (*this)[i] += v[i];
    return *this;
  }
  constexpr Point& operator-=(const Vector<N, T>& v) {
    for (int i = 0; i < N; ++i) (*this)[i] -= v[i];
    return *this;
  }

  friend constexpr Point operator+(Point p, const Vector<N, T>& v) {
    return p += v;
  }
  friend constexpr Point operator-(Point p, const Vector<N, T>& v) {
    return p -= v;
  }
  // Returns the vector that leads from `b` to `a`.
  friend constexpr Vector<N, T> operator-(const Point& a, const Point& b) {
    Vector<N, T> d;
    for (int i = 0; i < N; ++i) d[i] = a[i] - b[i];
    return d;
  }
};

// Returns the dot product of `a` and `b`.
template <int N, typename T>
constexpr T Dot(const Vector<N, T>& a, const Vector<N, T>& b) {
  T sum = T(0);
  for (int i = 0; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

// Scales `*v` to unit length and returns true; returns false and leaves `*v`
// unchanged iff its length is zero.
template <int N, typename T>
bool Normalize(Vector<N, T>* v) {
  const T length = std::sqrt(Dot(*v, *v));
  if (length == T(0)) return false;
  *v /= length;
  return true;
}

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_VECTOR_H_
