// Process-wide type ids for listener interfaces and class hierarchies.
// Thread safety: GetUniqueTypeId may be called from any thread.
#ifndef PLATFORM_KIT_BASE_TYPE_ID_H_
#define PLATFORM_KIT_BASE_TYPE_ID_H_

namespace lumo {

// Stands for "no type"; GetUniqueTypeId never returns it.
inline constexpr unsigned kInvalidTypeId = 0;

// Returns an id no earlier call has returned (until 2^32 - 1 ids are spent).
unsigned GetUniqueTypeId();

}  // namespace lumo

#endif  // PLATFORM_KIT_BASE_TYPE_ID_H_
