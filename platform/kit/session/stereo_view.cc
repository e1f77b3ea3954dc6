/*
 * Draws one scene twice per frame, once for each eye, by changing uniforms on a private root node
 * above the shared scene. Draw clears the target, turns the head pose into a view matrix, then
 * sets each eye's viewport and calls DrawView with that eye's matrices. DrawView overwrites the
 * same three uniforms on every call, so the root holds the values of the last view drawn.
 */
#include "platform/kit/session/stereo_view.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "platform/nacre/math/rotation.h"
#include "platform/nacre/math/transform_utils.h"
#include "platform/nacre/math/vector.h"
#include "platform/nacre/scene/shader_input_registry.h"

namespace lumo {

nacre::Matrix<4, float> ProjectionFromFov(const nacre::FieldOfView<float>& fov,
                                          float near, float far) {
  // Angles are positive outward, hence the minus signs on left and bottom. With near 0.1, a left
  // tangent of 1 and a right tangent of 0.5, left is -0.1 and right 0.05, so m(0, 0) is about 1.33
  // and the off-centre term m(0, 2) about -0.33.
  const float left = -std::tan(fov.GetLeft().Radians()) * near;
  const float right = std::tan(fov.GetRight().Radians()) * near;
  const float bottom = -std::tan(fov.GetBottom().Radians()) * near;
  const float top = std::tan(fov.GetTop().Radians()) * near;
  nacre::Matrix<4, float> m;
  m(0, 0) = 2.f * near / (right - left);
  m(0, 2) = (right + left) / (right - left);
  m(1, 1) = 2.f * near / (top - bottom);
  m(1, 2) = (top + bottom) / (top - bottom);
  m(2, 2) = -(far + near) / (far - near);
  m(2, 3) = -2.f * far * near / (far - near);
  m(3, 2) = -1.f;
  return m;
}

nacre::Matrix<4, float> HeadFromWorld(const HeadPose& pose) {
  const auto& q = pose.orientation;
  const nacre::Matrix<3, float> world_from_head =
      nacre::RotationMatrixNH(nacre::Rotation<float>::FromQuaternion(
          nacre::Vector<4, float>(q[0], q[1], q[2], q[3])));
  nacre::Matrix<4, float> m = nacre::Matrix<4, float>::Identity();
  for (int row = 0; row < 3; ++row) {
    // Swapping row and column transposes the matrix, which inverts a pure rotation. No translation
    // is set, because HeadPose carries only orientation.
    for (int col = 0; col < 3; ++col) m(row, col) = world_from_head(col, row);
  }
  return m;
}

StereoSceneView::StereoSceneView(const nacre::NodePtr& scene)
    : root_(new nacre::Node) {
  root_->SetLabel("StereoView");
  const nacre::ShaderInputRegistryPtr& registry =
      nacre::ShaderInputRegistry::GetGlobalRegistry();
  const nacre::Matrix<4, float> identity = nacre::Matrix<4, float>::Identity();
  // The returned indices are kept because DrawView addresses the uniforms by index; the values
  // given here are placeholders until then.
  projection_index_ = root_->AddUniform(
      registry->Create<nacre::Uniform>("uProjectionMatrix", identity));
  modelview_index_ = root_->AddUniform(
      registry->Create<nacre::Uniform>("uModelviewMatrix", identity));
  eye_index_ =
      root_->AddUniform(registry->Create<nacre::Uniform>("uEyeIndex", 0));
  root_->AddChild(scene);
}

void StereoSceneView::Draw(const nacre::SharedPtr<nacre::Renderer>& renderer,
                           const CompositeHmd& hmd, const HeadPose& pose) {
  if (!renderer->GetGraphicsManager()->HasContext()) return;
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClearDepthf(1.f);
  // glClear honours the depth mask, so a mask left off by earlier drawing would keep the old depth
  // values.
  glDepthMask(GL_TRUE);
  // Cleared once, ahead of the loop: glClear ignores the viewport, so clearing per eye would wipe
  // the left image before the right is drawn.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const nacre::Matrix<4, float> head_from_world = HeadFromWorld(pose);
  for (EyeType eye : {kLeftEye, kRightEye}) {
    const nacre::Range<2, int> viewport = hmd.GetEyeViewportBounds(eye);
    const nacre::Vector<2, int> size = viewport.GetSize();
    glViewport(viewport.GetMinPoint()[0], viewport.GetMinPoint()[1], size[0],
               size[1]);
    DrawView(renderer,
             ProjectionFromFov(hmd.GetEyeFov(eye), kNearMeters, kFarMeters),
             hmd.GetEyeFromHeadMatrix(eye) * head_from_world,
             eye == kLeftEye ? 0 : 1);
  }
}

void StereoSceneView::DrawView(
    const nacre::SharedPtr<nacre::Renderer>& renderer,
    const nacre::Matrix<4, float>& projection,
    const nacre::Matrix<4, float>& modelview, int eye_index) {
  root_->SetUniformValue(projection_index_, projection);
  root_->SetUniformValue(modelview_index_, modelview);
  root_->SetUniformValue(eye_index_, eye_index);
  renderer->DrawScene(root_);
}

}  // namespace lumo
