/*
 * Turns the metrics of a head mount and a display into the values needed to render for each eye:
 * fields of view, viewports, the eye offsets and the matrices of the distortion mesh.
 * MetricsChanged computes them all in one pass and stores them, and the getters only hand back
 * what it stored. ComputeDistortedPoint does work per call, applying the lens distortion of each
 * colour channel between two of the stored matrices. Fields of view go back and forth between the
 * axes of the screen and those of the eye, so each step depends on which of the two it is given.
 */
#include "display/composite_hmd.h"

#include <algorithm>

#include "display/internal/fov_transforms.h"
#include "display/internal/hmd_geometry.h"
#include "platform/nacre/math/transform_utils.h"

namespace lumo {

using nacre::FieldOfView;
using nacre::Matrix;
using nacre::Point;
using nacre::Range;
using nacre::Vector;

// MetricsChanged reads both metrics members, so it can run only once they are initialised.
CompositeHmd::CompositeHmd(const HeadMountMetrics& head_mount_metrics,
                           const DisplayMetrics& display_metrics)
    : head_mount_metrics_(head_mount_metrics),
      display_metrics_(display_metrics) {
  MetricsChanged();
}

// Recomputes every derived member from the two metrics; after a change to either, the getters
// return old values until this has run again.
void CompositeHmd::MetricsChanged() {
  const HeadMountMetrics& head_mount = head_mount_metrics_;
  const DisplayMetrics& display = display_metrics_;
  // Both field-of-view limits use the green channel's distortion.
  const ColorChannelDistortion& distortion =
      head_mount.GetColorChannelDistortion(kGreen);

  // The left eye first: the right eye's viewport starts where the left's ends.
  for (const EyeType eye : {kLeftEye, kRightEye}) {
    const Point<2, float> lens_center =
        internal::ComputeLensCenterInScreen(eye, head_mount, display);
    const FieldOfView<float> display_fov =
        internal::ComputeDisplayFov(eye, lens_center, head_mount, display);
    const HeadMountMetrics::EyeOrientation orientation =
        head_mount.GetEyeOrientation(eye);
    // The head mount's limit and the distortion apply in the eye's own axes, so the display's
    // field of view is turned into them before the two are combined.
    const FieldOfView<float> eye_display_fov =
        internal::EyeFovFromScreen(display_fov, orientation);

    // The two limits lie on opposite sides of the lens. Here the display's is distorted to meet
    // the head mount's; for the non-distorted field of view below, the head mount's is taken back
    // through the inverse instead. Each result is the smaller of the pair.
    eye_fov_[eye] =
        internal::MinFov(head_mount.GetEyeMaxFov(eye),
                         internal::DistortFov(eye_display_fov, distortion));
    eye_non_distorted_fov_[eye] = internal::MinFov(
        internal::InverseDistortFov(head_mount.GetEyeMaxFov(eye), distortion),
        eye_display_fov);

    const FieldOfView<float> screen_fov =
        internal::ScreenFovFromEye(eye_fov_[eye], orientation);
    // Only the size of these bounds is used; the position in the render target comes from the
    // origin below.
    const Range<2, int> on_screen =
        internal::ComputePixelBounds(screen_fov, head_mount, display);
    // The viewports sit side by side along the top or bottom edge at y = 0: with a left viewport
    // 900 pixels wide, the right one starts at (900, 0).
    const Point<2, int> origin =
        eye == kLeftEye
            ? Point<2, int>(0, 0)
            : Point<2, int>(eye_viewport_bounds_[kLeftEye].GetMaxPoint()[0], 0);
    eye_viewport_bounds_[eye] = internal::BuildRangeWithSize(
        origin, internal::EyeSizeFromScreen(on_screen.GetSize(), orientation));

    const Range<2, float> display_tangents =
        internal::HalfVectorsToRange(internal::FovToHalfVectors(display_fov));
    // Applied right to left: a mesh coordinate from 0 to 1 is scaled to the size of the display's
    // tangent range, moved to its minimum, then turned by the eye's orientation. For tangents from
    // -1 to 0.5, before the turn, 0 gives -1 and 1 gives 0.5.
    mesh_to_screen_tan_[eye] =
        internal::GetScreenTanAngleFromEyeTanAngleMatrix(orientation) *
        nacre::TranslationMatrix(display_tangents.GetMinPoint() -
                                 Point<2, float>()) *
        nacre::ScaleMatrixH(display_tangents.GetSize());

    const Range<2, float> eye_tangents =
        internal::HalfVectorsToRange(internal::FovToHalfVectors(screen_fov));
    const Vector<2, float> eye_tangent_size = eye_tangents.GetSize();
    // The opposite direction, so the move comes before the scaling: tangents from -1 to 1 become 0
    // to 1, and a tangent of 0 lands at 0.5.
    screen_tan_to_texture_[eye] =
        nacre::ScaleMatrixH(Vector<2, float>(1.f / eye_tangent_size[0],
                                             1.f / eye_tangent_size[1])) *
        nacre::TranslationMatrix(Point<2, float>() -
                                 eye_tangents.GetMinPoint());

    // Unlike the bounds above, these keep their position as well as their size, and the lens
    // centre found for this eye is passed in for it.
    eye_non_distorted_viewport_bounds_[eye] = internal::ComputePixelBounds(
        internal::ScreenFovFromEye(eye_non_distorted_fov_[eye], orientation),
        lens_center, head_mount, display);
  }

  // Side by side, the widths add up and the taller eye sets the height: 900x1000 and 900x980 give
  // 1800x1000.
  const Vector<2, int> left_size = eye_viewport_bounds_[kLeftEye].GetSize();
  const Vector<2, int> right_size = eye_viewport_bounds_[kRightEye].GetSize();
  // Saturated: degenerate metrics may give viewports as wide as the int range.
  recommended_render_target_size_ =
      Vector<2, int>(internal::SaturatingAdd(left_size[0], right_size[0]),
                     std::max(left_size[1], right_size[1]));
  window_bounds_ = Range<2, int>::BuildWithSize(Point<2, int>(0, 0),
                                                display.GetSizePixels());
  // These matrices take head coordinates to eye coordinates, so each shift is opposite to the
  // eye's own offset. With lenses 0.06 apart, the left eye is at x = -0.03 and the head's origin
  // is at +0.03 as seen from it.
  const float half_inter_lens = head_mount.GetInterLensDistance() * 0.5f;
  eye_from_head_matrix_[kLeftEye] =
      nacre::TranslationMatrix(Vector<3, float>(half_inter_lens, 0.f, 0.f));
  eye_from_head_matrix_[kRightEye] =
      nacre::TranslationMatrix(Vector<3, float>(-half_inter_lens, 0.f, 0.f));
}

FieldOfView<float> CompositeHmd::GetEyeFov(EyeType eye) const {
  return eye_fov_[eye];
}

Range<2, int> CompositeHmd::GetEyeViewportBounds(EyeType eye) const {
  return eye_viewport_bounds_[eye];
}

FieldOfView<float> CompositeHmd::GetEyeNonDistortedFov(EyeType eye) const {
  return eye_non_distorted_fov_[eye];
}

Range<2, int> CompositeHmd::GetEyeNonDistortedViewportBounds(
    EyeType eye) const {
  return eye_non_distorted_viewport_bounds_[eye];
}

Matrix<4, float> CompositeHmd::GetEyeFromHeadMatrix(EyeType eye) const {
  return eye_from_head_matrix_[eye];
}

Vector<2, int> CompositeHmd::GetRecommendedRenderTargetSize() const {
  return recommended_render_target_size_;
}

Range<2, int> CompositeHmd::GetWindowBounds() const { return window_bounds_; }

// Writes one texture coordinate per colour channel, so `out` must have room for an element at each
// channel's index. All three start from the same screen tangent and differ only by their channel's
// distortion. Nothing is clamped: a tangent outside the eye's field of view gives a coordinate
// outside 0 to 1.
void CompositeHmd::ComputeDistortedPoint(EyeType eye, const Point<2, float>& p,
                                         Point<2, float>* out) const {
  const Point<2, float> screen_tan = mesh_to_screen_tan_[eye] * p;
  for (const RgbColorChannel channel : {kRed, kGreen, kBlue}) {
    out[channel] =
        screen_tan_to_texture_[eye] *
        head_mount_metrics_.GetColorChannelDistortion(channel).Distort(
            screen_tan);
  }
}

}  // namespace lumo
