/*
 * Checks with integer boxes, where arithmetic is exact, that corners are kept as given and that
 * size and max corner follow from each other.
 */
#include "platform/nacre/math/range.h"

#include <sstream>

#include "gtest/gtest.h"

namespace nacre {
namespace {

using R2i = Range<2, int>;
using P2i = Point<2, int>;
using V2i = Vector<2, int>;

TEST(Range, KeepsItsCornersAndSize) {
  const R2i r(P2i(-1, 2), P2i(3, 7));
  EXPECT_EQ(r.GetMinPoint(), P2i(-1, 2));
  EXPECT_EQ(r.GetMaxPoint(), P2i(3, 7));
  EXPECT_EQ(r.GetSize(), V2i(4, 5));
  EXPECT_EQ(R2i(), R2i(P2i(), P2i()));
}

TEST(Range, BuildWithSizePutsMaxAtMinPlusSize) {
  const R2i r = R2i::BuildWithSize(P2i(1, -2), V2i(3, 4));
  EXPECT_EQ(r, R2i(P2i(1, -2), P2i(4, 2)));
  // Each unequal box differs in one coordinate of one corner, so equality must look at both
  // corners.
  EXPECT_NE(r, R2i(P2i(1, -2), P2i(4, 3)));
  EXPECT_NE(r, R2i(P2i(0, -2), P2i(4, 2)));
  std::ostringstream out;
  out << r;
  EXPECT_EQ(out.str(), "[(1, -2), (4, 2)]");
}

}  // namespace
}  // namespace nacre
