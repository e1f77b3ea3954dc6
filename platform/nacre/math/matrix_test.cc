/*
 * Covers matrix storage, products and inversion together with the translation, scale and rotation
 * builders. Small whole-number cases are compared exactly, whereas results that pass through
 * sines, cosines or a general inversion get a tolerance. The builders also supply the affine
 * matrix on which the inverse is tried.
 */
#include "platform/nacre/math/matrix.h"

#include <sstream>

#include "gtest/gtest.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/rotation.h"
#include "platform/nacre/math/transform_utils.h"
#include "platform/nacre/math/vector.h"

namespace nacre {
namespace {

using M3 = Matrix<3, float>;
using M4 = Matrix<4, float>;
using P2 = Point<2, float>;
using V2 = Vector<2, float>;
using P3 = Point<3, float>;
using V3 = Vector<3, float>;

// Reports the row and column of each differing element, and carries on after a mismatch.
void ExpectNear(const M4& got, const M4& want, float tolerance) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_NEAR(got(row, col), want(row, col), tolerance)
          << "at (" << row << ", " << col << ")";
    }
  }
}

TEST(Matrix, ElementsAreGivenRowByRow) {
  const M3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(m(0, 1), 2.f);
  EXPECT_EQ(m(1, 0), 4.f);
  EXPECT_EQ(m(2, 2), 9.f);
  EXPECT_EQ(M3(), M3(0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(M3::Identity(), M3(1, 0, 0, 0, 1, 0, 0, 0, 1));
  std::ostringstream out;
  out << Matrix<2, int>(1, 2, 3, 4);
  EXPECT_EQ(out.str(), "[[1, 2], [3, 4]]");
}

TEST(Matrix, ProductComposesRightToLeft) {
  const M3 a(1, 2, 0, 0, 1, 0, 0, 0, 1);
  const M3 b(2, 0, 0, 0, 3, 0, 0, 0, 1);
  // Element (0, 1) shows the order: a * b gives 1 * 0 + 2 * 3 = 6, while b * a gives 2 * 2 + 0 * 1
  // = 4.
  EXPECT_EQ(a * b, M3(2, 6, 0, 0, 3, 0, 0, 0, 1));
  EXPECT_EQ(b * a, M3(2, 4, 0, 0, 3, 0, 0, 0, 1));
  EXPECT_EQ(M3::Identity() * a, a);
}

TEST(Matrix, PointsAreHomogeneousWithoutDivisionVectorsIgnoreTranslation) {
  // The last row is not (0, 0, 1): a division by w would halve the result.
  const M3 m(2, 0, 1, 0, 3, -1, 0, 0, 2);
  // The point gives (2 + 0 + 1, 0 + 3 - 1) = (3, 2); the vector skips the last column and gives
  // (2, 3).
  EXPECT_EQ(m * P2(1.f, 1.f), P2(3.f, 2.f));
  EXPECT_EQ(m * V2(1.f, 1.f), V2(2.f, 3.f));
  const M4 t = TranslationMatrix(V3(1.f, 2.f, 3.f));
  EXPECT_EQ(t * P3(), P3(1.f, 2.f, 3.f));
  EXPECT_EQ(t * V3(1.f, 0.f, 0.f), V3(1.f, 0.f, 0.f));
}

TEST(TransformUtils, TranslationAndScaleLayout) {
  EXPECT_EQ(TranslationMatrix(V2(4.f, 5.f)), M3(1, 0, 4, 0, 1, 5, 0, 0, 1));
  EXPECT_EQ(TranslationMatrix(V3(0.032f, 0.f, 0.f)),
            M4(1, 0, 0, 0.032f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  EXPECT_EQ(ScaleMatrixH(V2(2.f, 3.f)), M3(2, 0, 0, 0, 3, 0, 0, 0, 1));
}

TEST(TransformUtils, RotationMatrixTurnsXTowardYAboutZ) {
  const V3 z(0.f, 0.f, 1.f);
  struct Case {
    float degrees;
    float cos;
    float sin;
  };
  const Case kCases[] = {{0.f, 1.f, 0.f},
                         {90.f, 0.f, 1.f},
                         {180.f, -1.f, 0.f},
                         {270.f, 0.f, -1.f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.degrees);
    const M3 m = RotationMatrixNH(Rotation<float>::FromAxisAndAngle(
        z, Angle<float>::FromDegrees(c.degrees)));
    // The first column is the image of +x, so at 90 degrees it must be (0, 1, 0), which is +y.
    const M3 want(c.cos, -c.sin, 0, c.sin, c.cos, 0, 0, 0, 1);
    // A single index walks the nine elements in row order: i = 5 is row 1, column 2.
    for (int i = 0; i < 9; ++i) {
      EXPECT_NEAR(m(i / 3, i % 3), want(i / 3, i % 3), 1e-6f);
    }
  }
}

TEST(Matrix, InverseUndoesAnAffineTransform) {
  const Rotation<float> r = Rotation<float>::FromAxisAndAngle(
      V3(1.f, 2.f, -0.5f), Angle<float>::FromDegrees(37.f));
  const M3 r3 = RotationMatrixNH(r);
  // The rightmost factor acts first, so once the rotation is multiplied in below, a point is
  // rotated, then scaled, then translated.
  M4 m =
      TranslationMatrix(V3(0.5f, -2.f, 7.f)) * ScaleMatrixH(V3(2.f, 0.5f, 3.f));
  M4 rotation = M4::Identity();
  // RotationMatrixNH yields only a 3x3 matrix, so it is copied into the upper-left block of an
  // identity, which keeps the last row and column affine.
  for (int i = 0; i < 9; ++i) rotation(i / 3, i % 3) = r3(i / 3, i % 3);
  m = m * rotation;
  const M4 inverse = Inverse(m);
  // Both orders are checked because matrix products do not commute in general.
  ExpectNear(inverse * m, M4::Identity(), 1e-5f);
  ExpectNear(m * inverse, M4::Identity(), 1e-5f);
  EXPECT_EQ(Inverse(M4::Identity()), M4::Identity());
  // A zero first pivot needs a row swap.
  EXPECT_EQ(Inverse(Matrix<2, double>(0, 1, 1, 0)),
            (Matrix<2, double>(0, 1, 1, 0)));
}

TEST(Matrix, InverseOfASingularMatrixIsZero) {
  // The second row is twice the first. Pivoting picks the 2, eliminating the other row leaves it
  // all zeros, and the next column then has no nonzero pivot.
  EXPECT_EQ(Inverse(M3(1, 2, 3, 2, 4, 6, 0, 0, 1)), M3());
  EXPECT_EQ(Inverse(M4()), M4());
}

}  // namespace
}  // namespace nacre
