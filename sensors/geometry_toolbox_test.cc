/*
 * Pins the place and sign of each matrix element with the rate (1, 2, 3), whose distinct
 * components expose swapped entries.
 */
#include "sensors/geometry_toolbox.h"

#include <gtest/gtest.h>

namespace geometry_toolbox {
namespace {

TEST(Omega, BuildsTheQuaternionRateMatrix) {
  Eigen::Matrix<double, 4, 4> want;
  // clang-format off
  want <<  0,  3, -2, 1,
          -3,  0,  1, 2,
           2, -1,  0, 3,
          -1, -2, -3, 0;
  // clang-format on
  EXPECT_EQ(Omega(Eigen::Matrix<double, 3, 1>(1, 2, 3)), want);
}

}  // namespace
}  // namespace geometry_toolbox
