// Feeds arbitrary bytes to the STL stream reader and writes back what it read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mesh/stl_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Mesh mesh;
  try {
    Import_STL(in, &mesh);
    std::ostringstream out;
    Options options;
    Export_STL(out, &mesh, options);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
