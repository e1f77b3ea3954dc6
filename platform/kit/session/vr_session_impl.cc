/*
 * Keeps the parts a VR session is assembled from and hands them back to the code that draws
 * frames.
 */
#include "platform/kit/session/vr_session_impl.h"

#include <utility>

namespace lumo {

void VrSessionImpl::SetPoseSource(std::unique_ptr<HeadPoseSource> pose_source) {
  // Setting a new source destroys the previous one, so pointers obtained earlier from
  // GetPoseSource dangle.
  pose_source_ = std::move(pose_source);
}

HeadPoseSource* VrSessionImpl::GetPoseSource() { return pose_source_.get(); }

void VrSessionImpl::SetRenderer(
    const nacre::SharedPtr<nacre::Renderer>& renderer) {
  renderer_ = renderer;
}

const nacre::SharedPtr<nacre::Renderer>& VrSessionImpl::GetRenderer() {
  return renderer_;
}

void VrSessionImpl::SetFrame(const nacre::SharedPtr<nacre::Frame>& frame) {
  frame_ = frame;
}

void VrSessionImpl::SetOffscreenFramebuffer(
    std::unique_ptr<OffscreenFramebuffer> framebuffer) {
  framebuffer_ = std::move(framebuffer);
}

const nacre::SharedPtr<nacre::Frame>& VrSessionImpl::GetFrame() {
  return frame_;
}

void VrSessionImpl::SetEventManager(
    std::shared_ptr<EventManagerImpl> event_manager) {
  event_manager_ = std::move(event_manager);
}

std::weak_ptr<EventManager> VrSessionImpl::GetEventManager() {
  // The shared pointer converts to a weak one of the base type; a null manager gives a reference
  // that is already expired.
  return event_manager_;
}

}  // namespace lumo
