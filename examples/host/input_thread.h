// The viewer's buttons, pressed on a thread of their own as a platform's
// input thread would: each press reaches the app runner's OnTrigger or
// OnBack there, which queues a task for the render thread's next frame.
//
//   InputThread input(&runner);  // declared after the runner
//   input.Press(InputThread::Button::kTrigger);
//
// Thread safety: Press may be called from any thread. The destructor
// delivers the presses still queued, then joins the thread; the runner must
// outlive it.
#ifndef EXAMPLES_HOST_INPUT_THREAD_H_
#define EXAMPLES_HOST_INPUT_THREAD_H_

#include <deque>
#include <thread>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "runtime/vr_app_runner.h"

namespace host {

class InputThread {
 public:
  enum class Button { kTrigger, kBack };

  explicit InputThread(lumo::VrAppRunner* runner);
  InputThread(const InputThread&) = delete;
  InputThread& operator=(const InputThread&) = delete;
  ~InputThread();

  // Queues a press of `button` for the input thread.
  void Press(Button button);

 private:
  void Run() EXCLUDES(mu_);

  lumo::VrAppRunner* const runner_;
  nacre::Mutex mu_;
  nacre::CondVar wake_;
  std::deque<Button> presses_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  std::thread thread_;  // Last: starts once the rest is built.
};

}  // namespace host

#endif  // EXAMPLES_HOST_INPUT_THREAD_H_
