// Stand-in for the session module's VR session: it holds the pose source,
// the renderer and frame of its GL context, the offscreen framebuffer and
// the event manager, which it hands out as a weak reference.
//
//   auto session = std::make_unique<VrSessionImpl>();
//   session->SetPoseSource(std::move(pose_source));
//   session->SetRenderer(renderer);
//   session->SetFrame(frame);
//   session->SetOffscreenFramebuffer(std::make_unique<OffscreenFramebuffer>(7));
//   session->SetEventManager(std::make_shared<EventManagerImpl>());
#ifndef PLATFORM_KIT_SESSION_VR_SESSION_IMPL_H_
#define PLATFORM_KIT_SESSION_VR_SESSION_IMPL_H_

#include <memory>
#include <utility>

#include "display/composite_hmd.h"
#include "platform/kit/session/head_pose_source.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/frame.h"
#include "platform/nacre/gfx/renderer.h"
#include "runtime/event_manager.h"
#include "runtime/event_manager_impl.h"

namespace lumo {

// Thread safety: GetEventManager may be called from any thread once the
// session is set up; everything else belongs to the render thread. The
// setters are for setting the session up, before it is used.
class VrSessionImpl {
 public:
  VrSessionImpl() = default;
  VrSessionImpl(const VrSessionImpl&) = delete;
  VrSessionImpl& operator=(const VrSessionImpl&) = delete;
  virtual ~VrSessionImpl() = default;

  // Takes ownership of `pose_source`.
  virtual void SetPoseSource(std::unique_ptr<HeadPoseSource> pose_source);
  // Returns the pose source, or null when none is set.
  virtual HeadPoseSource* GetPoseSource();
  virtual void SetRenderer(const nacre::SharedPtr<nacre::Renderer>& renderer);
  virtual const nacre::SharedPtr<nacre::Renderer>& GetRenderer();
  virtual void SetFrame(const nacre::SharedPtr<nacre::Frame>& frame);
  // Takes ownership of `framebuffer`.
  virtual void SetOffscreenFramebuffer(
      std::unique_ptr<OffscreenFramebuffer> framebuffer);
  virtual const nacre::SharedPtr<nacre::Frame>& GetFrame();
  // Shares ownership of `event_manager` (may be null: no event manager).
  virtual void SetEventManager(std::shared_ptr<EventManagerImpl> event_manager);
  // Returns the event manager; expired when the session has none.
  virtual std::weak_ptr<EventManager> GetEventManager();

  // Returns the event manager, or null when the session has none.
  EventManagerImpl* GetEventManagerImpl() const { return event_manager_.get(); }
  // Shares ownership of the viewer and screen the session shows on (may be
  // null: none).
  void SetCompositeHmd(std::shared_ptr<const CompositeHmd> hmd) {
    hmd_ = std::move(hmd);
  }
  // Returns the viewer and screen, or null when the session has none.
  const CompositeHmd* GetCompositeHmd() const { return hmd_.get(); }
  // Returns the framebuffer the application draws into, or null.
  OffscreenFramebuffer* GetMutableOffscreenFramebuffer() const {
    return framebuffer_.get();
  }

 private:
  std::unique_ptr<HeadPoseSource> pose_source_;
  nacre::SharedPtr<nacre::Renderer> renderer_;
  nacre::SharedPtr<nacre::Frame> frame_;
  std::unique_ptr<OffscreenFramebuffer> framebuffer_;
  std::shared_ptr<EventManagerImpl> event_manager_;
  std::shared_ptr<const CompositeHmd> hmd_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_VR_SESSION_IMPL_H_
