// The per-frame driver of one VR application.
//
//   VrAppRunner runner;
//   runner.Init(std::move(session), std::move(app), &pose_processor);
//   while (running) runner.RenderFrame();  // the render thread, per frame
//   runner.OnTrigger();                     // host input, any thread
//
// Each frame the runner begins the session's frame, dispatches the session's
// due events and tasks, reads the head pose (which the optional pose
// processor may adjust), polls the GPU profiler, has the application draw
// into the offscreen framebuffer, submits that framebuffer's colour texture
// with the pose, runs the application's after-frame step and ends the frame.
#ifndef RUNTIME_VR_APP_RUNNER_H_
#define RUNTIME_VR_APP_RUNNER_H_

#include <memory>

#include "platform/kit/session/pose_processor.h"
#include "platform/kit/session/vr_app.h"
#include "platform/kit/session/vr_session_impl.h"
#include "runtime/lifetime_event_listener.h"

namespace lumo {

// Owns the session and the application; borrows the pose processor. A quit
// request from the session's event manager is handled like the back button.
// Thread safety: RenderFrame and DispatchEvents run on the render thread, and
// so does every application operation they reach, the trigger and back
// handlers included. OnTrigger and OnBack may be called from any thread from
// which the session's GetEventManager may. Init runs once, before anything
// else; the destructor must not run while the session's event manager is
// being dispatched.
class VrAppRunner : public LifetimeEventListener {
 public:
  VrAppRunner();
  // Unregisters from the event manager, then deletes the application and
  // then the session. Trigger and back tasks still queued afterwards (in an
  // event manager that outlives the session) do nothing when they run.
  ~VrAppRunner() override;

  // Handles a quit request exactly like OnBack.
  void OnAppQuitRequest() override;

  // Takes ownership of `session` and `app` (replacing and deleting earlier
  // ones), borrows `pose_processor` (may be null; must outlive the runner),
  // runs the application's Init, hands the GPU profiler the renderer's
  // graphics manager and registers the runner as a lifetime listener of the
  // session's event manager, if it has one.
  void Init(std::unique_ptr<VrSessionImpl> session, std::unique_ptr<VrApp> app,
            PoseProcessor* pose_processor);
  // Renders one frame. REQUIRES: Init.
  void RenderFrame();
  // Runs the due events and tasks of the session's event manager, if any.
  void DispatchEvents();
  // Queues a task for now that calls the application's OnTrigger during the
  // next dispatch. Dropped if the session's event manager has expired.
  void OnTrigger();
  // As OnTrigger, for the application's OnBack.
  void OnBack();

 private:
  using AppInput = void (VrApp::*)(VrSessionImpl*);

  // Queues a task that calls `input` on the application when it runs.
  void EnqueueAppInput(AppInput input);

  std::unique_ptr<VrSessionImpl> session_;
  std::unique_ptr<VrApp> app_;
  PoseProcessor* pose_processor_ = nullptr;  // Borrowed; may be null.
  // Queued input tasks hold a weak reference to this handle; the destructor
  // drops it first, so a task that runs later finds no runner.
  std::shared_ptr<VrAppRunner* const> self_;
};

}  // namespace lumo

#endif  // RUNTIME_VR_APP_RUNNER_H_
