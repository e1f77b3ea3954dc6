/*
 * Draws ids from one atomic counter shared process-wide.
 */
#include "platform/kit/base/type_id.h"

#include <atomic>

namespace lumo {

unsigned GetUniqueTypeId() {
  static std::atomic<unsigned> last{kInvalidTypeId};
  unsigned id;
  // When the counter wraps, the sum is 0, the invalid id, so draw again.
  do {
    id = last.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (id == kInvalidTypeId);
  return id;
}

}  // namespace lumo
