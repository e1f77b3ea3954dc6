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

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
  void Run();

  lumo::VrAppRunner* const runner_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Button> presses_;  // Guarded by mu_.
  bool stopping_ = false;       // Guarded by mu_.
  std::thread thread_;          // Last: starts once the rest is built.
};

}  // namespace host

#endif  // EXAMPLES_HOST_INPUT_THREAD_H_
