// StateTable: the render capabilities a node switches on or off for itself
// and its children. A capability that was never set is inherited.
// Thread safety: set it up on one thread before it is shared.
#ifndef PLATFORM_NACRE_SCENE_STATE_TABLE_H_
#define PLATFORM_NACRE_SCENE_STATE_TABLE_H_

#include <bitset>

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class StateTable : public Referent {
 public:
  enum Capability : int {
    kBlend = 1,
    kDepthTest = 3,
    kCullFace = 9,
  };
  // Capabilities are numbered below this bound.
  static constexpr int kCapabilityCount = 16;

  StateTable() = default;

  // Sets `capability` on or off. Returns false, changing nothing, iff
  // `capability` is not below kCapabilityCount.
  bool Enable(int capability, bool enabled) {
    if (capability < 0 || capability >= kCapabilityCount) return false;
    set_[capability] = true;
    enabled_[capability] = enabled;
    return true;
  }
  // Returns true iff Enable set `capability`, on or off.
  bool IsSet(int capability) const {
    return capability >= 0 && capability < kCapabilityCount && set_[capability];
  }
  // Returns true iff `capability` was set on.
  bool IsEnabled(int capability) const {
    return IsSet(capability) && enabled_[capability];
  }

 private:
  ~StateTable() override = default;

  std::bitset<kCapabilityCount> set_;
  std::bitset<kCapabilityCount> enabled_;
};

using StateTablePtr = SharedPtr<StateTable>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_STATE_TABLE_H_
