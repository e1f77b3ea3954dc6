// The vtable slot of a virtual member function, for tests that pin the slot
// order through which hosts and other modules call the runtime's interfaces.
//
//   EXPECT_EQ(VirtualSlot(&TaskLoop::Start), 2);  // after ~TaskLoop
//
// Slots count from the vtable's address point; a virtual destructor declared
// first takes slots 0 and 1 (the complete and the deleting destructor).
// Reads the member pointer as laid out by the Itanium C++ ABI, which every
// target of the kit uses (on Arm the virtual flag sits in the adjustment
// word instead of the offset).
#ifndef RUNTIME_TESTING_VIRTUAL_SLOT_H_
#define RUNTIME_TESTING_VIRTUAL_SLOT_H_

#include <cstddef>
#include <cstring>

namespace lumo {
namespace runtime_testing {

// Returns the slot of the virtual member function `function`, or -1 if it is
// not virtual.
template <typename MemberFunction>
int VirtualSlot(MemberFunction function) {
  static_assert(sizeof(function) == 2 * sizeof(std::ptrdiff_t),
                "an Itanium C++ ABI member function pointer");
  std::ptrdiff_t words[2];
  std::memcpy(words, &function, sizeof(function));
#if defined(__arm__) || defined(__aarch64__)
  if ((words[1] & 1) == 0) return -1;
  const std::ptrdiff_t offset = words[0];
#else
  if ((words[0] & 1) == 0) return -1;
  const std::ptrdiff_t offset = words[0] - 1;
#endif
  return static_cast<int>(offset / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

}  // namespace runtime_testing
}  // namespace lumo

#endif  // RUNTIME_TESTING_VIRTUAL_SLOT_H_
