// Feeds arbitrary bytes, as an in-memory file, to the PLY reader and writes
// back what it read, also after a failure.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "mesh/fuzz/write_back.h"
#include "mesh/ply_io.h"

namespace {

// Returns the path of an in-memory file that holds `data`. The file is made
// once and overwritten by every call.
const std::string& InMemoryFile(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("ply_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::perror("in-memory file");
    std::abort();
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InMemoryFile(data, size);
  Mesh mesh;
  try {
    Import_PLY(path.c_str(), &mesh);
  } catch (const std::runtime_error&) {
  }
  WriteBack(&mesh);
  return 0;
}
