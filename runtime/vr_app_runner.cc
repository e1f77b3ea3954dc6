/*
 * Connects one application to its session and turns each RenderFrame call into a fixed sequence of
 * events, pose, drawing and submission. Trigger, back and quit all become tasks in the session's
 * event manager and reach the application from a dispatch. Those tasks find the runner through a
 * weak handle, so they may outlive it.
 */
#include "runtime/vr_app_runner.h"

#include <cstdint>
#include <utility>

#include "platform/kit/base/clock.h"
#include "platform/nacre/gfx/gpu_profiler.h"

namespace lumo {

// The handle owns a copy of the this pointer, not the runner, so its reference count has no say in
// the runner's lifetime.
VrAppRunner::VrAppRunner()
    : self_(std::make_shared<VrAppRunner* const>(this)) {}

VrAppRunner::~VrAppRunner() {
  self_.reset();
  // A runner destroyed without Init has no session.
  if (session_ && session_->GetEventManagerImpl() != nullptr) {
    session_->GetEventManagerImpl()->RemoveEventListenerByType(
        LifetimeEventListener::StaticTypeId(), this);
  }
  // The application goes first because it was given the session's raw pointer in Init.
  app_.reset();
  session_.reset();
}

void VrAppRunner::OnAppQuitRequest() { OnBack(); }

void VrAppRunner::Init(std::unique_ptr<VrSessionImpl> session,
                       std::unique_ptr<VrApp> app,
                       PoseProcessor* pose_processor) {
  session_ = std::move(session);
  app_ = std::move(app);
  pose_processor_ = pose_processor;
  app_->Init(session_.get());
  nacre::GpuProfiler::Get()->SetGraphicsManager(
      session_->GetRenderer()->GetGraphicsManager());
  if (EventManagerImpl* event_manager = session_->GetEventManagerImpl()) {
    event_manager->AddEventListener<LifetimeEventListener>(this);
  }
}

void VrAppRunner::RenderFrame() {
  const nacre::SharedPtr<nacre::Frame>& frame = session_->GetFrame();
  frame->Begin();
  DispatchEvents();
  HeadPoseSource* pose_source = session_->GetPoseSource();
  // Stays 0 if the pose source writes no time.
  int64_t frame_time = 0;
  HeadPose pose = pose_source->GetHeadPose(&frame_time);
  if (pose_processor_ != nullptr)
    pose_processor_->ProcessPose(frame_time, &pose);
  nacre::GpuProfiler::Get()->PollGlTimerQueries();
  const nacre::SharedPtr<nacre::Renderer>& renderer = session_->GetRenderer();
  OffscreenFramebuffer* framebuffer =
      session_->GetMutableOffscreenFramebuffer();
  framebuffer->Bind(renderer);
  app_->Render(session_.get(), &pose, frame_time);
  OffscreenFramebuffer::BindDefaultFramebuffer(renderer);
  // Submits the pose the application was given to draw with, including the processor's changes.
  pose_source->SubmitFrame(
      renderer->GetResourceGlId(framebuffer->GetColorTexture().Get()), &pose);
  app_->AfterRender(session_.get());
  frame->End();
}

void VrAppRunner::DispatchEvents() {
  if (EventManagerImpl* event_manager = session_->GetEventManagerImpl()) {
    event_manager->DispatchEvents();
  }
}

void VrAppRunner::OnTrigger() { EnqueueAppInput(&VrApp::OnTrigger); }

void VrAppRunner::OnBack() { EnqueueAppInput(&VrApp::OnBack); }

void VrAppRunner::EnqueueAppInput(AppInput input) {
  std::shared_ptr<EventManager> event_manager =
      session_->GetEventManager().lock();
  if (!event_manager) return;
  std::weak_ptr<VrAppRunner* const> weak_self = self_;
  event_manager->EnqueueTask(
      [weak_self, input] {
        // Locking keeps the handle alive, not the runner it points to, so the runner must not be
        // destroyed while this task runs.
        std::shared_ptr<VrAppRunner* const> self = weak_self.lock();
        if (!self) return;
        VrAppRunner* runner = *self;
        (runner->app_.get()->*input)(runner->session_.get());
      },
      Clock::now());
}

}  // namespace lumo
