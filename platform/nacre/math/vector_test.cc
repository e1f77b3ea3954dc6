/*
 * Checks the fixed-size Vector and Point templates: construction, componentwise arithmetic, exact
 * equality, Dot, Normalize and stream output. The arithmetic and Normalize tests run tables of
 * cases in which SCOPED_TRACE names the failing row. The arithmetic inputs are fractions that
 * float holds exactly, so their results can be compared with ==, while Normalize gets a tolerance.
 */
#include "platform/nacre/math/vector.h"

#include <sstream>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using V2 = Vector<2, float>;
using P2 = Point<2, float>;

TEST(Vector, DefaultsAreZeroAndOrigin) {
  EXPECT_EQ(V2(), V2(0.f, 0.f));
  EXPECT_EQ(V2::Zero(), V2(0.f, 0.f));
  EXPECT_EQ(P2(), P2(0.f, 0.f));
  EXPECT_EQ((Vector<1, double>::Zero()), (Vector<1, double>(0.0)));
  EXPECT_EQ((Point<3, int>()), (Point<3, int>(0, 0, 0)));
}

TEST(Vector, ConvertsEachComponentToItsType) {
  const Vector<3, float> v(1, 2.5, 3.f);
  EXPECT_EQ(v[0], 1.f);
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v[2], 3.f);
}

TEST(Vector, ArithmeticIsComponentwise) {
  const V2 a(1.f, 2.f);
  const V2 b(0.5f, -4.f);
  struct Case {
    const char* what;
    V2 got;
    V2 want;
  };
  // Compound operators change their left side, so each one works on its own copy of a, which stays
  // (1, 2) for the rows built later.
  V2 accumulated = a;
  accumulated += b;
  V2 reduced = a;
  reduced -= b;
  V2 scaled = a;
  scaled *= 3.f;
  V2 divided = a;
  divided /= 2.f;
  const Case kCases[] = {
      {"+=", accumulated, V2(1.5f, -2.f)}, {"-=", reduced, V2(0.5f, 6.f)},
      {"*=", scaled, V2(3.f, 6.f)},        {"/=", divided, V2(0.5f, 1.f)},
      {"+", a + b, V2(1.5f, -2.f)},        {"-", a - b, V2(0.5f, 6.f)},
      {"unary -", -a, V2(-1.f, -2.f)},     {"v * s", a * 2.f, V2(2.f, 4.f)},
      {"s * v", 2.f * a, V2(2.f, 4.f)},    {"v / s", a / 4.f, V2(0.25f, 0.5f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Vector, EqualityIsExactInEveryComponent) {
  const V2 a(1.f, 2.f);
  EXPECT_TRUE(a == V2(1.f, 2.f));
  EXPECT_FALSE(a != V2(1.f, 2.f));
  // This value and the next are one float step above 2 and 1, so a comparison with even a tiny
  // tolerance would fail here.
  EXPECT_NE(a, V2(1.f, 2.0000002f));
  EXPECT_NE(a, V2(1.0000001f, 2.f));
  // The sign of zero does not matter, as for the numbers themselves.
  EXPECT_EQ(V2(0.f, -0.f), V2::Zero());
}

TEST(Point, MovesByVectorsAndDiffersByVectors) {
  P2 p(1.f, 2.f);
  p += V2(1.f, 1.f);
  EXPECT_EQ(p, P2(2.f, 3.f));
  p -= V2(0.5f, 3.f);
  EXPECT_EQ(p, P2(1.5f, 0.f));
  EXPECT_EQ(p + V2(1.f, 1.f), P2(2.5f, 1.f));
  EXPECT_EQ(p - V2(1.f, 1.f), P2(0.5f, -1.f));
  EXPECT_EQ(P2(4.f, 1.f) - P2(1.f, 3.f), V2(3.f, -2.f));
}

TEST(Vector, DotAndNormalize) {
  EXPECT_EQ(Dot(V2(1.f, 2.f), V2(3.f, -4.f)), -5.f);
  struct Case {
    V2 in;
    bool want_result;
    V2 want;
  };
  const Case kCases[] = {
      {V2(3.f, 4.f), true, V2(0.6f, 0.8f)},
      {V2(0.f, -2.f), true, V2(0.f, -1.f)},
      {V2(0.f, 0.f), false, V2(0.f, 0.f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.in);
    V2 v = c.in;
    EXPECT_EQ(Normalize(&v), c.want_result);
    // The length of (3, 4) is 5, which gives (0.6, 0.8); float cannot hold these exactly, hence
    // the tolerance. The zero vector has no direction: Normalize returns false and v stays (0, 0).
    EXPECT_NEAR(v[0], c.want[0], 1e-7f);
    EXPECT_NEAR(v[1], c.want[1], 1e-7f);
  }
}

TEST(Vector, PrintsItsComponents) {
  std::ostringstream out;
  out << Vector<3, int>(1, -2, 3) << ' ' << P2(0.5f, 1.f);
  EXPECT_EQ(out.str(), "(1, -2, 3) (0.5, 1)");
}

}  // namespace
}  // namespace nacre
