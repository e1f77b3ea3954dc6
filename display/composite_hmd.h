// The composite head-mounted display: a viewer's optics (HeadMountMetrics)
// joined with a phone's screen (DisplayMetrics), and everything a renderer
// needs per eye, computed once.
//
//   CompositeHmd hmd(viewer, screen);
//   nacre::Vector<2, int> target = hmd.GetRecommendedRenderTargetSize();
//   nacre::Range<2, int> left = hmd.GetEyeViewportBounds(kLeftEye);
//   nacre::FieldOfView<float> fov = hmd.GetEyeFov(kLeftEye);
//   nacre::Point<2, float> rgb[3];
//   hmd.ComputeDistortedPoint(kLeftEye, mesh_point, rgb);
//
// The render target holds both eyes side by side, the left eye's viewport at
// x = 0 and the right eye's directly to its right. Fields of view are in each
// eye's own frame, angles in radians; pixel rectangles round their min corner
// and size separately, halves away from zero.
#ifndef DISPLAY_COMPOSITE_HMD_H_
#define DISPLAY_COMPOSITE_HMD_H_

#include "platform/kit/hmd/display_metrics.h"
#include "platform/kit/hmd/head_mount_metrics.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/range.h"
#include "platform/nacre/math/vector.h"

namespace lumo {

// A viewer and a screen joined, with every per-eye value computed from them.
// Thread safety: immutable except by MetricsChanged; the const operations may
// run on any thread at once (the distortions must allow that, as the kit's
// do), but not while MetricsChanged runs.
class CompositeHmd {
 public:
  // Copies both metrics (the copy shares the viewer's distortion objects and
  // keeps them alive) and computes every per-eye value. The metrics are not
  // validated. An exception from a distortion leaves the constructor.
  CompositeHmd(const HeadMountMetrics& head_mount_metrics,
               const DisplayMetrics& display_metrics);

  // Recomputes every computed value from the stored metrics.
  void MetricsChanged();

  // Per-eye values; `eye` must be kLeftEye or kRightEye.
  //
  // Returns the field of view to render the eye with: what the eye's half of
  // the screen shows through the lens, limited to the lens's widest field.
  nacre::FieldOfView<float> GetEyeFov(EyeType eye) const;
  // Returns the eye's viewport in the render target, in pixels.
  nacre::Range<2, int> GetEyeViewportBounds(EyeType eye) const;
  // Returns the field of view for drawing without distortion correction.
  nacre::FieldOfView<float> GetEyeNonDistortedFov(EyeType eye) const;
  // Returns the on-screen pixel rectangle for drawing without distortion
  // correction, placed round the lens centre.
  nacre::Range<2, int> GetEyeNonDistortedViewportBounds(EyeType eye) const;
  // Returns the eye-from-head transform: a translation along x by +half the
  // inter-lens distance for the left eye, -half for the right.
  nacre::Matrix<4, float> GetEyeFromHeadMatrix(EyeType eye) const;

  // Returns the size that holds both eye viewports side by side: the sum of
  // their widths and the larger of their heights.
  nacre::Vector<2, int> GetRecommendedRenderTargetSize() const;
  // Returns the whole screen in pixels, min corner (0, 0).
  nacre::Range<2, int> GetWindowBounds() const;

  const HeadMountMetrics& GetHeadMountMetrics() const {
    return head_mount_metrics_;
  }
  const DisplayMetrics& GetDisplayMetrics() const { return display_metrics_; }

  // Maps `p`, a point of `eye`'s distortion mesh (the unit square over the
  // eye's half of the screen), to its normalised eye-texture position for
  // each colour channel, writing out[kRed], out[kGreen] and out[kBlue].
  // REQUIRES: `out` points to three points.
  void ComputeDistortedPoint(EyeType eye, const nacre::Point<2, float>& p,
                             nacre::Point<2, float>* out) const;

 private:
  nacre::FieldOfView<float> eye_fov_[2];
  nacre::Range<2, int> eye_viewport_bounds_[2];
  nacre::FieldOfView<float> eye_non_distorted_fov_[2];
  nacre::Range<2, int> eye_non_distorted_viewport_bounds_[2];
  nacre::Matrix<4, float> eye_from_head_matrix_[2];
  nacre::Range<2, int> window_bounds_;
  nacre::Vector<2, int> recommended_render_target_size_;
  // Normalised mesh point to screen tangent coordinates, per eye.
  nacre::Matrix<3, float> mesh_to_screen_tan_[2];
  // Screen tangent coordinates to normalised eye-texture coordinates, per eye.
  nacre::Matrix<3, float> screen_tan_to_texture_[2];
  HeadMountMetrics head_mount_metrics_;
  DisplayMetrics display_metrics_;
};

}  // namespace lumo

#endif  // DISPLAY_COMPOSITE_HMD_H_
