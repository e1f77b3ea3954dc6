// Runs one task on the kit's task loop: the task computes an image's data
// size. Exits 0 when the size is right.
#include <cstddef>
#include <cstdio>
#include <future>

#include "platform/nacre/scene/image.h"
#include "runtime/task_loop.h"

int main() {
  lumo::TaskLoop loop;
  if (!loop.Start()) return 1;
  std::promise<size_t> size;
  const int id = loop.PostNow([&size] {
    size.set_value(
        nacre::Image::ComputeDataSize(nacre::Image::kRgb888, 64, 32));
  });
  if (id == lumo::TaskLoop::kInvalidTask) return 1;
  const size_t bytes = size.get_future().get();
  if (!loop.Stop(true)) return 1;
  std::printf("a 64 x 32 RGB image takes %zu bytes\n", bytes);
  return bytes == 64 * 32 * 3 ? 0 : 1;
}
