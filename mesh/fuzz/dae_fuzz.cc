// Feeds arbitrary bytes to the COLLADA stream reader and writes back what it
// read, also after a failure. It also checks the nesting bound against the
// XML library: whatever text the bound lets through, the library's tree is
// never deeper than the scan said.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mesh/collada_io.h"
#include "mesh/fuzz/write_back.h"
#include "mesh/internal/xml_depth.h"

namespace {

// Returns the deepest element of the tree under `root`, walked without
// recursion.
size_t TreeDepth(const TiXmlNode* root) {
  size_t deepest = 0;
  size_t depth = 0;
  const TiXmlNode* node = root->FirstChild();
  while (node != nullptr) {
    if (node->ToElement() != nullptr && depth + 1 > deepest) {
      deepest = depth + 1;
    }
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      ++depth;
      continue;
    }
    while (node != root && node->NextSibling() == nullptr) {
      node = node->Parent();
      --depth;
    }
    node = node == root ? nullptr : node->NextSibling();
  }
  return deepest;
}

void CheckDepthBound(const std::string& text) {
  const size_t limit = kDaeMaxNesting;
  const size_t scanned = XmlNestingDepth(text, limit);
  if (scanned > limit) return;
  std::string padded = text;
  padded.append(3, '\0');
  TiXmlDocument doc;
  doc.Parse(padded.c_str());
  // An element that fails inside its start tag is kept in the tree without
  // having been counted as open.
  const size_t allowed = doc.Error() ? scanned + 1 : scanned;
  const size_t depth = TreeDepth(&doc);
  if (depth > allowed) {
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
