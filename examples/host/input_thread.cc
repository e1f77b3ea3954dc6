/*
 * Hands button presses to the app runner through a locked queue that one worker thread empties in
 * order.
 */
#include "examples/host/input_thread.h"

namespace host {

InputThread::InputThread(lumo::VrAppRunner* runner)
    : runner_(runner), thread_(&InputThread::Run, this) {}

InputThread::~InputThread() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void InputThread::Press(Button button) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    presses_.push_back(button);
  }
  wake_.notify_one();
}

void InputThread::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !presses_.empty(); });
    // An empty queue here means stopping_ is set; testing the queue, not the flag, delivers
    // remaining presses first.
    if (presses_.empty()) return;
    const Button button = presses_.front();
    presses_.pop_front();
    // Released so that Press need not wait for the runner.
    lock.unlock();
    if (button == Button::kTrigger) {
      runner_->OnTrigger();
    } else {
      runner_->OnBack();
    }
    lock.lock();
  }
}

}  // namespace host
