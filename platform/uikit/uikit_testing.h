// Helpers for tests of code built on the toolkit.
// Thread safety: main thread only, with no other thread using the toolkit.
#ifndef PLATFORM_UIKIT_UIKIT_TESTING_H_
#define PLATFORM_UIKIT_UIKIT_TESTING_H_

namespace uikit_testing {

// Puts the toolkit back as a fresh process finds it: an empty main run loop
// at time 0, default platform settings, no windows, observers or recorded
// accessibility notifications, the default assertion and unrecognised-
// selector handlers, and user defaults that are read from the file again.
// An image context left open on the main thread is a fault of the code
// under test: it is written to the system log and the process aborts.
void ResetToolkit();

// Calls ResetToolkit when made and when destroyed; keep one per test.
class ScopedToolkitReset {
 public:
  ScopedToolkitReset() { ResetToolkit(); }
  ScopedToolkitReset(const ScopedToolkitReset&) = delete;
  ScopedToolkitReset& operator=(const ScopedToolkitReset&) = delete;
  ~ScopedToolkitReset() { ResetToolkit(); }
};

}  // namespace uikit_testing

#endif  // PLATFORM_UIKIT_UIKIT_TESTING_H_
