// Per-eye geometry steps of the composite head-mounted display, for its own
// use (and its tests) only: where each lens centre lies on the screen, the
// field of view an eye's half of the screen covers, and fields of view pushed
// through a lens distortion. Single precision; angles in radians.
//
// Normalised screen coordinates: the whole screen is the unit square, x to
// the right, y up from the bottom edge.
//
// Thread safety: pure functions (the distortions they call are immutable).
#ifndef DISPLAY_INTERNAL_HMD_GEOMETRY_H_
#define DISPLAY_INTERNAL_HMD_GEOMETRY_H_

#include "platform/kit/hmd/color_channel_distortion.h"
#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/vector.h"

namespace lumo {
namespace internal {

// Returns the centre of `eye`'s lens in normalised screen coordinates. The
// lens sits at the tray-to-lens distance from the edge that the vertical
// alignment names (in the eye's own frame, turned by its orientation), or at
// half height for kCenter, and at the screen-centre-to-lens distance outward
// from the screen's centre line. An unknown alignment measures from the
// screen's origin corner along no direction.
nacre::Point<2, float> ComputeLensCenterInScreen(
    EyeType eye, const HeadMountMetrics& head_mount,
    const DisplayMetrics& display);

// Returns the field of view, screen frame, that `eye`'s half of the screen
// covers from the virtual eye, with the optical axis through `lens_center`.
nacre::FieldOfView<float> ComputeDisplayFov(
    EyeType eye, const nacre::Point<2, float>& lens_center,
    const HeadMountMetrics& head_mount, const DisplayMetrics& display);

// Returns the side-by-side minimum: each side is b's where b's is smaller.
nacre::FieldOfView<float> MinFov(const nacre::FieldOfView<float>& a,
                                 const nacre::FieldOfView<float>& b);

// Returns `fov` with each edge tangent mapped through `distortion.Distort`.
nacre::FieldOfView<float> DistortFov(const nacre::FieldOfView<float>& fov,
                                     const ColorChannelDistortion& distortion);

// Returns `fov` with each edge tangent mapped through
// `distortion.DistortInverse`.
nacre::FieldOfView<float> InverseDistortFov(
    const nacre::FieldOfView<float>& fov,
    const ColorChannelDistortion& distortion);

}  // namespace internal
}  // namespace lumo

#endif  // DISPLAY_INTERNAL_HMD_GEOMETRY_H_
