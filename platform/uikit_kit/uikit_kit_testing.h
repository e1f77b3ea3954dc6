// Test helpers for code built on the UI kit's outside services.
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_KIT_UIKIT_KIT_TESTING_H_
#define PLATFORM_UIKIT_KIT_UIKIT_KIT_TESTING_H_

namespace uikit_kit_testing {

// Resets the toolkit (uikit_testing::ResetToolkit), lowers the keyboard,
// forgets scanner requests, empties the image cache and restores the
// viewer name and the localised texts.
void ResetKit();

// Calls ResetKit when made and when destroyed; keep one per test.
class ScopedKitReset {
 public:
  ScopedKitReset() { ResetKit(); }
  ScopedKitReset(const ScopedKitReset&) = delete;
  ScopedKitReset& operator=(const ScopedKitReset&) = delete;
  ~ScopedKitReset() { ResetKit(); }
};

}  // namespace uikit_kit_testing

#endif  // PLATFORM_UIKIT_KIT_UIKIT_KIT_TESTING_H_
