// Feeds arbitrary bytes to the COLLADA stream reader and writes back what it
// read, also after a failure. It also checks the nesting bound against the
// XML library: whatever text the bound lets through, the library's tree is
// never deeper than the scan said.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "mesh/collada_io.h"
#include "mesh/fuzz/write_back.h"
#include "mesh/internal/xml_depth.h"
#include "mesh/testing/xml_tree_depth.h"

namespace {

using mesh_testing::XmlTreeDepth;

void CheckDepthBound(const std::string& text) {
  const size_t limit = kDaeMaxNesting;
  const XmlEncoding encoding = DetectXmlEncoding(text);
  const size_t scanned =
      ScanXmlNesting(text, encoding, limit, UINT64_MAX).depth;
  if (scanned > limit) return;
  bool error;
  const size_t depth = XmlTreeDepth(text, encoding, &error);
  if (depth > scanned) {
    std::fprintf(stderr, "tree depth %zu, scan %zu\n", depth, scanned);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDepthBound(text);
  std::istringstream in(text);
  Mesh mesh;
  try {
    Import_DAE(in, &mesh);
  } catch (const std::runtime_error&) {
  } catch (const std::string&) {
  }
  WriteBack(&mesh);
  return 0;
}
