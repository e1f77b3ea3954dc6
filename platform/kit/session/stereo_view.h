// Draws a scene once per eye of a viewer: each eye into its viewport of the
// side-by-side render target, with a projection from that eye's field of
// view and a view from the head pose and the eye's offset.
//
//   StereoSceneView view(scene_root);
//   framebuffer->Bind(renderer);               // the render target
//   view.Draw(renderer, hmd, pose);
//
// The view's own root node carries, for the scene below it, the uniforms
// "uProjectionMatrix", "uModelviewMatrix" (eye from world: the eye-from-head
// matrix times the inverse of the head orientation) and "uEyeIndex" (0 for
// the left eye, 1 for the right), which the scene's programs may read.
//
// Frames: the head pose's orientation turns head-frame vectors into the
// world frame; the head looks along its -z with +y up, as GL's eye space.
// Thread safety: the render thread only.
#ifndef PLATFORM_KIT_SESSION_STEREO_VIEW_H_
#define PLATFORM_KIT_SESSION_STEREO_VIEW_H_

#include <cstddef>

#include "display/composite_hmd.h"
#include "platform/kit/session/head_pose.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/renderer.h"
#include "platform/nacre/math/field_of_view.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/scene/node.h"

namespace lumo {

// Returns the GL projection of the frustum whose left, right, bottom and top
// sides make the angles of `fov` with the view axis (-z), each positive
// outward, clipped to distances `near` and `far` (0 < near < far).
nacre::Matrix<4, float> ProjectionFromFov(const nacre::FieldOfView<float>& fov,
                                          float near, float far);

// Returns the head-from-world transform of `pose`: the inverse of its
// orientation, as a 4x4 matrix.
nacre::Matrix<4, float> HeadFromWorld(const HeadPose& pose);

class StereoSceneView {
 public:
  // The clipping distances of the eye projections, metres.
  static constexpr float kNearMeters = 0.1f;
  static constexpr float kFarMeters = 1000.f;

  // Draws `scene` (which the view shares) below a root of its own.
  explicit StereoSceneView(const nacre::NodePtr& scene);

  // Clears the bound framebuffer (black, far depth) and draws the scene for
  // the left and then the right eye of `hmd`, seen with `pose`, each into
  // its eye viewport (GetEyeViewportBounds) with the projection of its field
  // of view (GetEyeFov).
  void Draw(const nacre::SharedPtr<nacre::Renderer>& renderer,
            const CompositeHmd& hmd, const HeadPose& pose);
  // Draws the scene once into the bound framebuffer's current viewport with
  // the given uniform values; clears nothing.
  void DrawView(const nacre::SharedPtr<nacre::Renderer>& renderer,
                const nacre::Matrix<4, float>& projection,
                const nacre::Matrix<4, float>& modelview, int eye_index);

 private:
  const nacre::NodePtr root_;
  size_t projection_index_ = 0;
  size_t modelview_index_ = 0;
  size_t eye_index_ = 0;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_STEREO_VIEW_H_
