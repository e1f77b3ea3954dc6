// Builders of homogeneous transform matrices: translation and scale for N-D
// points (an (N+1)x(N+1) matrix), and the 3x3 non-homogeneous matrix of a
// rotation.
//
//   Matrix<4, float> m = TranslationMatrix(Vector<3, float>(0.032f, 0.f, 0.f));
//   Matrix<3, float> s = ScaleMatrixH(Vector<2, float>(2.f, 3.f));
//
// Thread safety: pure functions.
#ifndef PLATFORM_NACRE_MATH_TRANSFORM_UTILS_H_
#define PLATFORM_NACRE_MATH_TRANSFORM_UTILS_H_

#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/rotation.h"
#include "platform/nacre/math/vector.h"

namespace nacre {

// Returns the identity with `t` in the last column.
template <int N, typename T>
constexpr Matrix<N + 1, T> TranslationMatrix(const Vector<N, T>& t) {
  Matrix<N + 1, T> m = Matrix<N + 1, T>::Identity();
  for (int i = 0; i < N; ++i) m(i, N) = t[i];
  return m;
}

// Returns the homogeneous scale by `s`: diag(s[0], ..., s[N-1], 1).
template <int N, typename T>
constexpr Matrix<N + 1, T> ScaleMatrixH(const Vector<N, T>& s) {
  Matrix<N + 1, T> m = Matrix<N + 1, T>::Identity();
  for (int i = 0; i < N; ++i) m(i, i) = s[i];
  return m;
}

// Returns the 3x3 matrix of `r`, which maps a column vector v to r applied to
// v.
template <typename T>
constexpr Matrix<3, T> RotationMatrixNH(const Rotation<T>& r) {
  const Vector<4, T>& q = r.GetQuaternion();
  const T x = q[0], y = q[1], z = q[2], w = q[3];
  return Matrix<3, T>(T(1) - T(2) * (y * y + z * z), T(2) * (x * y - z * w),
                      T(2) * (x * z + y * w), T(2) * (x * y + z * w),
                      T(1) - T(2) * (x * x + z * z), T(2) * (y * z - x * w),
                      T(2) * (x * z - y * w), T(2) * (y * z + x * w),
                      T(1) - T(2) * (x * x + y * y));
}

}  // namespace nacre

#endif  // PLATFORM_NACRE_MATH_TRANSFORM_UTILS_H_
