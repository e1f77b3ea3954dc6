// Square matrices `Matrix<N, T>`, stored row by row. A 3x3 matrix acts on 2-D
// points and vectors in homogeneous form, a 4x4 matrix on 3-D ones:
//
//   Matrix<3, float> m = TranslationMatrix(Vector<2, float>(1.f, 0.f));
//   Point<2, float> p = m * Point<2, float>(2.f, 3.f);  // (3, 3)
//
// A point is taken with w = 1 and the product is not divided by the resulting
// w, so only affine matrices give meaningful points. A vector is multiplied by
// the upper-left (N-1)x(N-1) block alone, so translations leave it unchanged.
// Thread safety: plain values; distinct objects may be used from different
// threads, one object only under outside synchronisation.
#ifndef PLATFORM_NACRE_MATH_MATRIX_H_
#define PLATFORM_NACRE_MATH_MATRIX_H_

#include <array>
#include <cmath>
#include <ostream>
#include <type_traits>
#include <utility>

#include "platform/nacre/math/vector.h"

namespace nacre {

template <int N, typename T>
class Matrix {
 public:
  static_assert(N > 0, "a matrix needs at least one row");
  static constexpr int kDimension = N;
  using ValueType = T;

  // Constructs the zero matrix.
  constexpr Matrix() : values_{} {}
  // Constructs from exactly N * N numbers in row order, each converted to T.
  template <typename... Args,
            typename = std::enable_if_t<
                math_internal::kAreNComponents<N * N, Args...>>>
  constexpr explicit Matrix(Args... row_major)
      : values_{static_cast<T>(row_major)...} {}

  static constexpr Matrix Identity() {
    Matrix m;
    for (int i = 0; i < N; ++i) m(i, i) = T(1);
    return m;
  }

  constexpr T& operator()(int row, int col) { return values_[row * N + col]; }
  constexpr const T& operator()(int row, int col) const {
    return values_[row * N + col];
  }

  // Exact, element by element.
  friend constexpr bool operator==(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < N * N; ++i) {
      if (!(a.values_[i] == b.values_[i])) return false;
    }
    return true;
  }
  friend constexpr bool operator!=(const Matrix& a, const Matrix& b) {
    return !(a == b);
  }
  // Prints the rows, "[[a, b], [c, d]]".
  friend std::ostream& operator<<(std::ostream& out, const Matrix& m) {
    out << '[';
    for (int row = 0; row < N; ++row) {
      out << (row ? ", [" : "[");
      for (int col = 0; col < N; ++col) out << (col ? ", " : "") << m(row, col);
      out << ']';
    }
    return out << ']';
  }

 private:
  std::array<T, N * N> values_;
};

template <int N, typename T>
constexpr Matrix<N, T> operator*(const Matrix<N, T>& a, const Matrix<N, T>& b) {
  Matrix<N, T> product;
  for (int row = 0; row < N; ++row) {
    for (int col = 0; col < N; ++col) {
      T sum = T(0);
      for (int k = 0; k < N; ++k) sum += a(row, k) * b(k, col);
      product(row, col) = sum;
    }
  }
  return product;
}

// Returns m applied to (p, 1), without the division by w.
template <int N, typename T>
constexpr Point<N - 1, T> operator*(const Matrix<N, T>& m,
                                    const Point<N - 1, T>& p) {
  Point<N - 1, T> result;
  for (int row = 0; row < N - 1; ++row) {
    T sum = m(row, N - 1);
    for (int col = 0; col < N - 1; ++col) sum += m(row, col) * p[col];
    result[row] = sum;
  }
  return result;
}

// Returns the upper-left (N-1)x(N-1) block of m applied to v.
template <int N, typename T>
constexpr Vector<N - 1, T> operator*(const Matrix<N, T>& m,
                                     const Vector<N - 1, T>& v) {
  Vector<N - 1, T> result;
  for (int row = 0; row < N - 1; ++row) {
    T sum = T(0);
    for (int col = 0; col < N - 1; ++col) sum += m(row, col) * v[col];
    result[row] = sum;
  }
  return result;
}

// Returns the inverse of m, or the zero matrix iff m is singular (Gauss-Jordan
// elimination with partial pivoting meets an exactly zero pivot). For a
// floating-point T.
template <int N, typename T>
Matrix<N, T> Inverse(const Matrix<N, T>& m) {
  static_assert(std::is_floating_point_v<T>, "Inverse needs floating point");
  Matrix<N, T> a = m;
  Matrix<N, T> inverse = Matrix<N, T>::Identity();
  for (int col = 0; col < N; ++col) {
    int pivot = col;
    for (int row = col + 1; row < N; ++row) {
      if (std::abs(a(row, col)) > std::abs(a(pivot, col))) pivot = row;
    }
    if (a(pivot, col) == T(0)) return Matrix<N, T>();
    for (int k = 0; k < N; ++k) {
      std::swap(a(col, k), a(pivot, k));
      std::swap(inverse(col, k), inverse(pivot, k));
    }
    const T scale = T(1) / a(col, col);
    for (int k = 0; k < N; ++k) {
      a(col, k) *= scale;
      inverse(col, k) *= scale;
    }
    for (int row = 0; row < N; ++row) {
      if (row == col) continue;
      const T factor = a(row, col);
      if (factor == T(0)) continue;
      for (int k = 0; k < N; ++k) {
        a(row, k) -= factor * a(col, k);
        inverse(row, k) -= factor * inverse(col, k);
      }
    }
  }
  return inverse;
}

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_MATRIX_H_
