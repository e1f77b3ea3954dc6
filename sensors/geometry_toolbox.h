// Small geometry helpers on Eigen fixed-size types.
// Thread safety: pure functions.
#ifndef SENSORS_GEOMETRY_TOOLBOX_H_
#define SENSORS_GEOMETRY_TOOLBOX_H_

#include <Eigen/Dense>

namespace geometry_toolbox {

// Returns the quaternion-rate matrix of the angular rate `w` for quaternions
// in the order (x, y, z, w):
//   [ -[w]x  w ]
//   [ -w^T   0 ]
// with [w]x the cross-product matrix, so that q' = 0.5 * Omega(w) * q.
Eigen::Matrix<double, 4, 4> Omega(const Eigen::Matrix<double, 3, 1>& w);

}  // namespace geometry_toolbox

#endif  // SENSORS_GEOMETRY_TOOLBOX_H_
