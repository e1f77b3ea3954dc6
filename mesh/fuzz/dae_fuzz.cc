// Feeds arbitrary bytes to the COLLADA stream reader and writes back what it
// read, also after a failure.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mesh/collada_io.h"
#include "mesh/fuzz/write_back.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Mesh mesh;
  try {
    Import_DAE(in, &mesh);
  } catch (const std::runtime_error&) {
  } catch (const std::string&) {
  }
  WriteBack(&mesh);
  return 0;
}
