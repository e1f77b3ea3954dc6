/*
 * Passes queued button presses to the runner one at a time, in the order they were pushed, from a
 * single worker thread.
 */
#include "examples/host/input_thread.h"

namespace host {

InputThread::InputThread(lumo::VrAppRunner* runner)
    : runner_(runner), thread_(&InputThread::Run, this) {}

InputThread::~InputThread() {
  {
    nacre::MutexLock lock(&mu_);
    stopping_ = true;
  }
  wake_.Signal();
  thread_.join();
}

void InputThread::Press(Button button) {
  {
    nacre::MutexLock lock(&mu_);
    presses_.push_back(button);
  }
  wake_.Signal();
}

void InputThread::Run() {
  nacre::MutexLock lock(&mu_);
  for (;;) {
    while (!stopping_ && presses_.empty()) wake_.Wait(&mu_);
    if (presses_.empty()) return;
    const Button button = presses_.front();
    presses_.pop_front();
    // The lock is released during the runner call, so Press can queue more meanwhile without
    // waiting for it.
    lock.Unlock();
    if (button == Button::kTrigger) {
      runner_->OnTrigger();
    } else {
      runner_->OnBack();
    }
    lock.Lock();
  }
}

}  // namespace host
