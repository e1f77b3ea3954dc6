// A task for tests that a poster keeps no copy of a task it has handed over:
// a copy left in a moved-from function object dies later, on the poster's
// thread, when the task may have run already.
//
//   auto state = std::make_shared<HandOverProbe::State>();
//   state->handed_over = [&loop] { return !loop.IsEmpty(); };
//   loop.PostNow(HandOverProbe(state));  // with the worker held
//   state->handed_over = nullptr;
//   EXPECT_FALSE(state->copy_outlived_hand_over);
//
// The probe is one shared pointer, copied without throwing: the size and kind
// of target that some standard libraries keep inside the function object, and
// copy on every move.
// Thread safety: copies may be made, run and destroyed on any thread; only
// those that die on the thread that made the state ask `handed_over`.
#ifndef RUNTIME_TESTING_HAND_OVER_PROBE_H_
#define RUNTIME_TESTING_HAND_OVER_PROBE_H_

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace lumo {
namespace runtime_testing {

class HandOverProbe {
 public:
  struct State {
    // Asked by each copy that dies on `poster` while it is set: returns true
    // iff the owner already holds the task. Must not need a lock the poster
    // may hold. Cleared by the test once the post has returned, before the
    // task may die on `poster` in its own right.
    std::function<bool()> handed_over;
    const std::thread::id poster = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    // Set when a copy died on `poster` after the hand-over. Poster only.
    bool copy_outlived_hand_over = false;
    bool asking = false;  // Poster only: a copy dying inside `handed_over`.
  };

  explicit HandOverProbe(std::shared_ptr<State> state)
      : state_(std::move(state)) {}
  HandOverProbe(const HandOverProbe&) = default;
  HandOverProbe(HandOverProbe&&) = default;
  HandOverProbe& operator=(const HandOverProbe&) = default;
  HandOverProbe& operator=(HandOverProbe&&) = default;
  ~HandOverProbe() {
    if (!state_ || std::this_thread::get_id() != state_->poster ||
        !state_->handed_over || state_->asking) {
      return;
    }
    state_->asking = true;
    if (state_->handed_over()) state_->copy_outlived_hand_over = true;
    state_->asking = false;
  }

  void operator()() const { state_->ran = true; }

 private:
  std::shared_ptr<State> state_;
};

static_assert(std::is_nothrow_copy_constructible<HandOverProbe>::value,
              "kept inside the function object by some standard libraries");

}  // namespace runtime_testing
}  // namespace lumo

#endif  // RUNTIME_TESTING_HAND_OVER_PROBE_H_
