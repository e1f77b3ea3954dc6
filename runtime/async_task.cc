#include "runtime/async_task.h"

#include "platform/nacre/base/logging.h"

namespace lumo {

// The thread's function holds a pointer to its AsyncTask beside the copy of
// the task, as the check's text shows; clang flags the pointer as unused.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-lambda-capture"
#endif
AsyncTask<void>::AsyncTask(const std::function<void()>& task) {
  CHECK(task);
  CHECK(thread_.Run([this, task]() { task(); }));
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

AsyncTask<void>::~AsyncTask() { WaitUntilDone(); }

void AsyncTask<void>::WaitUntilDone() {
  CHECK(!thread_.IsCurrentThread());
  thread_.Join();
}

bool AsyncTask<void>::HasFinished() const { return !thread_.IsRunning(); }

void AsyncTask<void>::GetResult() { WaitUntilDone(); }

}  // namespace lumo
