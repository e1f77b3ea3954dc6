// Shared internals of layer animations and view animations: the record of an
// animation on a layer, completion groups of transactions and view
// animation blocks, value interpolation and the open view-animation blocks.
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_INTERNAL_ANIMATIONS_H_
#define PLATFORM_UIKIT_INTERNAL_ANIMATIONS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/run_loop.h"

class CALayer;

// Counts the animations of one transaction or view animation block; runs
// its completion once it is committed and all of them have stopped.
class CompletionGroup {
 public:
  explicit CompletionGroup(std::function<void(bool finished)> completion)
      : completion_(std::move(completion)) {}
  void Add() { ++pending_; }
  // One animation stopped; `finished` is false when it was removed early.
  void Stopped(bool finished);
  // No more animations join; with none pending, the completion is posted to
  // the next run loop turn.
  void Commit();
  void set_completion(std::function<void(bool)> completion) {
    completion_ = std::move(completion);
  }
  // The timing function set for view animations inside the transaction.
  const std::shared_ptr<CAMediaTimingFunction>& timing() const {
    return timing_;
  }
  void set_timing(std::shared_ptr<CAMediaTimingFunction> timing) {
    timing_ = std::move(timing);
  }

 private:
  void FireIfDone();

  int pending_ = 0;
  bool committed_ = false;
  bool all_finished_ = true;
  std::function<void(bool)> completion_;
  std::shared_ptr<CAMediaTimingFunction> timing_;
};

// Returns the group of the innermost open transaction, or null.
std::shared_ptr<CompletionGroup> OpenTransactionGroup();
// Opens and closes a transaction level with `group`, without committing it.
void PushTransactionGroup(std::shared_ptr<CompletionGroup> group);
void PopTransactionGroup();

// One animation added to a layer.
struct AnimationRecord {
  std::shared_ptr<CAAnimation> animation;  // The layer's own copy.
  std::string key;                         // Empty: added without a key.
  double begin = 0;                        // Loop seconds.
  double duration = 0;                     // Resolved, > 0.
  double active = 0;                       // duration x repeats; may be inf.
  // Start values of basic animations without fromValue, resolved when added.
  std::map<const CAAnimation*, id> resolved_from;
  bool stopped = false;
  MainRunLoop::TaskId end_task = 0;
  std::shared_ptr<CompletionGroup> group;
};

// Interpolates between two values of one kind; other kinds switch to `to`
// at the end.
id InterpolateValues(const id& from, const id& to, double progress);
// Returns true iff the two values are equal (numbers, geometry values and
// colours by value, other objects by identity).
bool ValuesEqual(const id& a, const id& b);

// One property of a layer changed inside an open view animation block.
struct ViewAnimationChange {
  std::weak_ptr<CALayer> layer;
  std::string key_path;
  id old_value;
  id presentation_value;  // Value on screen when the change was made.
};

// An open view animation block, collecting changes.
struct ViewAnimationBlock {
  std::vector<ViewAnimationChange> changes;
};
// Returns the innermost open view animation block, or null.
ViewAnimationBlock* OpenViewAnimationBlock();
void PushViewAnimationBlock(ViewAnimationBlock* block);
void PopViewAnimationBlock();

#endif  // PLATFORM_UIKIT_INTERNAL_ANIMATIONS_H_
