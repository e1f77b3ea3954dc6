// Field-of-view helpers of the composite head-mounted display, for its own use
// (and its tests) only: conversion of a field of view between the screen's
// frame and an eye's frame, the eye-to-screen tangent matrix, tangents and
// tangent rectangles of a field of view, and the pixel rectangle a field of
// view covers on the screen.
//
// Frames: a field of view in the screen frame has its sides along the
// screen's x (right) and y (up); an eye's image may be turned on the screen
// by its HeadMountMetrics::EyeOrientation. A tangent rectangle lies on the
// plane at unit distance: min (-tan left, -tan bottom), max (tan right,
// tan top). All arithmetic is single precision; angles are radians.
//
// Thread safety: pure functions; GetScreenTanAngleFromEyeTanAngleMatrix builds
// its angle table once, safely from any thread.
#ifndef DISPLAY_INTERNAL_FOV_TRANSFORMS_H_
#define DISPLAY_INTERNAL_FOV_TRANSFORMS_H_

#include <array>

#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/range.h"
#include "platform/nacre/math/vector.h"

namespace lumo {
namespace internal {

// Four half vectors in ring order right, top, left, bottom:
// (tan right, 0), (0, tan top), (-tan left, 0), (0, -tan bottom).
using HalfVectors = std::array<nacre::Vector<2, float>, 4>;

// Returns `screen_fov` seen in the frame of an eye with `orientation`: the
// mirror first, then the quarter turns.
nacre::FieldOfView<float> EyeFovFromScreen(
    const nacre::FieldOfView<float>& screen_fov,
    HeadMountMetrics::EyeOrientation orientation);

// Returns `eye_fov` in the screen frame; undoes EyeFovFromScreen for every
// orientation 0 to 7.
nacre::FieldOfView<float> ScreenFovFromEye(
    const nacre::FieldOfView<float>& eye_fov,
    HeadMountMetrics::EyeOrientation orientation);

// Returns the homogeneous 2-D matrix that maps eye tangent coordinates to
// screen tangent coordinates: a mirror in x when orientation / 4 > 0, then a
// counter-clockwise turn by (orientation mod 4) quarter turns.
nacre::Matrix<3, float> GetScreenTanAngleFromEyeTanAngleMatrix(
    HeadMountMetrics::EyeOrientation orientation);

HalfVectors FovToHalfVectors(const nacre::FieldOfView<float>& fov);

// Returns the tangent rectangle min = h[2] + h[3], max = h[0] + h[1].
nacre::Range<2, float> HalfVectorsToRange(const HalfVectors& h);

// Returns the field of view with tangents left -h[2].x, right h[0].x,
// bottom -h[3].y and top h[1].y; the other components are not read.
nacre::FieldOfView<float> HalfVectorsToFov(const HalfVectors& h);

// Returns the pixel rectangle that `fov` covers on a screen at the viewer's
// virtual eye-to-screen distance, with the optical axis at pixel (0, 0).
nacre::Range<2, int> ComputePixelBounds(const nacre::FieldOfView<float>& fov,
                                        const HeadMountMetrics& head_mount,
                                        const DisplayMetrics& display);

// Returns the same rectangle moved to the optical axis at `lens_center`, given
// in normalised screen coordinates (the screen is the unit square, y up).
nacre::Range<2, int> ComputePixelBounds(
    const nacre::FieldOfView<float>& fov,
    const nacre::Point<2, float>& lens_center,
    const HeadMountMetrics& head_mount, const DisplayMetrics& display);

// Rounds the min corner and the size separately, halves away from zero, with
// RoundToInt; the max corner is the rounded min plus the rounded size, as
// BuildRangeWithSize adds them. Degenerate metrics (a zero eye-to-screen
// distance or zero metres per pixel) give infinite or NaN corners; they come
// out as the int range's ends or 0, never as an undefined conversion. The
// result's GetSize() never overflows.
nacre::Range<2, int> RangeFloatToInt(const nacre::Range<2, float>& range);

// Returns `value` rounded half away from zero, saturated to the int range;
// NaN gives 0.
int RoundToInt(float value);

// Returns `a` + `b` saturated to the int range.
int SaturatingAdd(int a, int b);

// Returns the range from `min` with `size`, its max corner min + size
// saturated to the int range (nacre's BuildWithSize where nothing
// overflows).
nacre::Range<2, int> BuildRangeWithSize(const nacre::Point<2, int>& min,
                                        const nacre::Vector<2, int>& size);

// Returns `screen_size` with width and height swapped iff the orientation
// turns by an odd number of quarter turns.
nacre::Vector<2, int> EyeSizeFromScreen(
    const nacre::Vector<2, int>& screen_size,
    HeadMountMetrics::EyeOrientation orientation);

}  // namespace internal
}  // namespace lumo

#endif  // DISPLAY_INTERNAL_FOV_TRANSFORMS_H_
