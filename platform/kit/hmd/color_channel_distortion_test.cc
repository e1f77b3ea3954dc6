/*
 * Checks the lens mappings against points worked out by hand and by round trips. The round trips
 * send a grid of points through Distort and then DistortInverse, staying within the radius given
 * for each lens.
 */
#include "platform/kit/hmd/color_channel_distortion.h"

#include <cmath>

#include "gtest/gtest.h"

namespace lumo {
namespace {

using P2 = nacre::Point<2, float>;

TEST(IdentityDistortion, MapsEveryPointToItselfBothWays) {
  const IdentityDistortion identity;
  for (const P2& p : {P2(0.f, 0.f), P2(-1.5f, 0.25f), P2(3.f, -2.f)}) {
    EXPECT_EQ(identity.Distort(p), p);
    EXPECT_EQ(identity.DistortInverse(p), p);
  }
}

TEST(PolynomialRadialDistortion, MovesPointsAlongTheirRadius) {
  const PolynomialRadialDistortion lens(0.5f, 0.25f);
  // r = 1: scale 1 + 0.5 + 0.25.
  EXPECT_EQ(lens.Distort(P2(0.f, 1.f)), P2(0.f, 1.75f));
  // (0.6, 0.8) has r = 1 as well.
  const P2 d = lens.Distort(P2(0.6f, 0.8f));
  // 0.6 * 1.75 = 1.05 and 0.8 * 1.75 = 1.4; the tolerance absorbs the rounding of 0.6f and 0.8f.
  EXPECT_NEAR(d[0], 1.05f, 1e-6f);
  EXPECT_NEAR(d[1], 1.4f, 1e-6f);
  EXPECT_EQ(lens.Distort(P2()), P2());
  // At radius 0 DistortInverse returns early, as its final division by the radius would give NaN.
  EXPECT_EQ(lens.DistortInverse(P2()), P2());
}

TEST(PolynomialRadialDistortion, InverseUndoesDistortOverTheLensField) {
  struct Case {
    float k1;
    float k2;
    float max_tangent;  // The lens's field: r' grows with r up to here.
  };
  const Case kCases[] = {
      {0.441f, 0.156f, 1.6f},  // pincushion, as in common viewers
      {0.22f, 0.24f, 1.6f},
      {-0.2f, 0.02f, 1.f},  // barrel
      {0.f, 0.f, 2.f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "k1 " << c.k1 << " k2 " << c.k2);
    const PolynomialRadialDistortion lens(c.k1, c.k2);
    const int kSteps = 16;
    float worst = 0.f;
    for (int i = -kSteps; i <= kSteps; ++i) {
      for (int j = -kSteps; j <= kSteps; ++j) {
        const P2 p(c.max_tangent * i / kSteps, c.max_tangent * j / kSteps);
        // The grid is square but the field is a disc: with max_tangent 1.6 the corner (1.6, 1.6)
        // has radius about 2.26 and is skipped.
        if (std::hypot(p[0], p[1]) > c.max_tangent) continue;
        const P2 back = lens.DistortInverse(lens.Distort(p));
        worst = std::fmax(worst, std::fmax(std::abs(back[0] - p[0]),
                                           std::abs(back[1] - p[1])));
      }
    }
    EXPECT_LT(worst, 1e-5f);
  }
}

}  // namespace
}  // namespace lumo
