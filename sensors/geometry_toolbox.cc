/*
 * Fills the 4x4 matrix row by row from the three rate components; the result is skew-symmetric
 * with a zero diagonal.
 */
#include "sensors/geometry_toolbox.h"

namespace geometry_toolbox {

Eigen::Matrix<double, 4, 4> Omega(const Eigen::Matrix<double, 3, 1>& w) {
  Eigen::Matrix<double, 4, 4> omega;
  // clang-format off
  omega <<     0,  w[2], -w[1], w[0],
           -w[2],     0,  w[0], w[1],
            w[1], -w[0],     0, w[2],
           -w[0], -w[1], -w[2],    0;
  // clang-format on
  return omega;
}

}  // namespace geometry_toolbox
