#include "platform/kit/pose/device_orientation.h"

#include <cmath>

#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/transform_utils.h"

namespace lumo {
namespace device_orientation {

DeviceOrientation RotationToDeviceOrientation(
    const nacre::Rotation<double>& rotation) {
  // The inverse of a rotation matrix is its transpose, so gravity (0, -1, 0)
  // in the device frame is minus the matrix's second row.
  const nacre::Matrix<3, double> m = nacre::RotationMatrixNH(rotation);
  const double gx = -m(1, 0);
  const double gy = -m(1, 1);
  const double gz = -m(1, 2);
  const double ax = std::abs(gx);
  const double ay = std::abs(gy);
  if (std::abs(gz) >= ax && std::abs(gz) >= ay) return kUnknown;
  if (ax > ay) return gx > 0 ? kPortrait : kPortraitUpsideDown;
  return gy < 0 ? kLandscape : kLandscapeUpsideDown;
}

}  // namespace device_orientation
}  // namespace lumo
