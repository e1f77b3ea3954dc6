// Which way up the device is held, derived from its rotation.
//
// Frames. The world frame has +y up, so gravity points along -y. The device
// frame is the phone as it sits inside a viewer, in landscape: +x runs along
// the long side to the wearer's right, +y along the short side upward, +z out
// of the screen toward the wearer's eyes; the phone's top edge lies at -x. A
// rotation turns device-frame vectors into world-frame ones, so the identity
// is the phone upright in landscape in a viewer whose wearer looks level.
//
// Mapping. Gravity is carried into the device frame, g = inverse(rotation) *
// (0, -1, 0), and its largest component decides:
//   |g.z| >= |g.x| and |g.z| >= |g.y|   kUnknown (lying flat, face up or down)
//   otherwise, if |g.x| > |g.y|:
//     g.x > 0   kPortrait            the viewer rolled 90 degrees to the
//                                    wearer's right (right ear down): the
//                                    phone's top edge points up
//     g.x < 0   kPortraitUpsideDown  rolled 90 degrees to the left
//   otherwise:
//     g.y < 0   kLandscape           the pose inside a level viewer
//     g.y > 0   kLandscapeUpsideDown rolled half a turn
// So turning the head (yaw) never changes the orientation, looking up or down
// changes it only beyond 45 degrees (to kUnknown), and rolling crosses from
// kLandscape to kPortrait at 45 degrees.
//
// Thread safety: pure function.
#ifndef PLATFORM_KIT_POSE_DEVICE_ORIENTATION_H_
#define PLATFORM_KIT_POSE_DEVICE_ORIENTATION_H_

#include <cstdint>

#include "platform/nacre/math/rotation.h"

namespace lumo {
namespace device_orientation {

enum DeviceOrientation : int32_t {
  kUnknown = 0,
  kLandscape = 1,
  kPortrait = 2,
  kPortraitUpsideDown = 3,
  kLandscapeUpsideDown = 4,
};

// Returns the orientation of a device whose rotation is `rotation`, by the
// mapping above.
DeviceOrientation RotationToDeviceOrientation(
    const nacre::Rotation<double>& rotation);

}  // namespace device_orientation
}  // namespace lumo

#endif  // PLATFORM_KIT_POSE_DEVICE_ORIENTATION_H_
