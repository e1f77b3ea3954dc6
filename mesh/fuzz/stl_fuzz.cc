// Feeds arbitrary bytes to the STL stream reader and writes back what it
// read, also after a failure.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mesh/fuzz/write_back.h"
#include "mesh/stl_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Mesh mesh;
  try {
    Import_STL(in, &mesh);
  } catch (const std::runtime_error&) {
  }
  WriteBack(&mesh);
  return 0;
}
